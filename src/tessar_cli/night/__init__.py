"""The night summary: many fights' Reports reduced to per-account totals and rates, leaderboards
and per-fight facts (`summary`), each fight counted once (`dedupe`), and that summary written out in
several formats (`formats`, `html`)."""

from .dedupe import content_hash, one_per_fight
from .summary import (DEFAULT_TOP, FIGURES, GENERATION_BOONS, STACKED_BOONS, account_name, fight_record,
                      night_summary, read_fight, summarize)

__all__ = ["DEFAULT_TOP", "FIGURES", "GENERATION_BOONS", "STACKED_BOONS", "account_name", "content_hash",
           "fight_record", "night_summary", "one_per_fight", "read_fight", "summarize"]
