"""The night summary: many fights' Reports reduced to per-account totals and rates, leaderboards
and per-fight facts (`summary`), and that summary written out in several formats (`formats`,
`html`)."""

from .summary import (DEFAULT_TOP, FIGURES, GENERATION_BOONS, STACKED_BOONS, account_name, fight_record,
                      night_summary, read_fight, summarize)

__all__ = ["DEFAULT_TOP", "FIGURES", "GENERATION_BOONS", "STACKED_BOONS", "account_name", "fight_record",
           "night_summary", "read_fight", "summarize"]
