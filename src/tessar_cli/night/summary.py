"""The night summary: the fights of a raid night reduced to per-account totals and rates,
leaderboards and per-fight facts, as plain data (dicts, lists, numbers and text) that JSON holds.

From a notebook:

    import tessar
    from tessar_cli.night import summarize
    summary = summarize([tessar.parse_file(p) for p in paths], sources=paths)
    summary["leaderboards"][0]   # {"key": "damage", "label": "Damage", "entries": [...]}

The `tessar summary` command does the same in parallel: each worker reduces the log it parsed to
its `fight_record` (a few kilobytes; `read_fight`), and `night_summary` combines the records. Each
record carries the fight's review (`tessar_cli.review`), which needs more of the log than a default
Report: `read_fight` parses it as the review asks, `summarize` shows what its Reports allow.

Only the squad's players count (the Report's `in_squad`). An account's time in fight is the sum of
the durations of the fights it was in; every rate is a total over that time, in seconds (at least
1, as the module's own rates). Healing and barrier exist only in logs recorded with the healing
add-on, so their totals cover those fights and their rates the time in them. Boon generation is the
Report's squad generation (what the player gave the other squad members, averaged over them) of
each fight, weighted by the fight's duration.
"""

from collections import Counter
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional

import tessar

from .. import review
from ..logfiles import start_time_from_name
from ..review import BOONS, STACKED_BOONS, account_name

DEFAULT_TOP = 5


@dataclass(frozen=True)
class Figure:
    key: str
    label: str
    read: Callable[[dict], Optional[int]]  # the figure of one Report player; None when not recorded
    amount: bool = False  # damage, healing or barrier, whose rate people read (dps); else a count


def _healing(field):
    return lambda p: p["healing"][field] if "healing" in p else None


FIGURES = (
    Figure("damage", "Damage", lambda p: p["damage"]["total"], amount=True),
    Figure("down_contribution", "Down contribution", lambda p: p["downs_contribution"]["damage"], amount=True),
    Figure("down_contribution_cc", "Down contribution, cc", lambda p: p["downs_contribution"]["cc"]),
    Figure("down_contribution_strips", "Down contribution, strips", lambda p: p["downs_contribution"]["strips"]),
    Figure("downs", "Downs", lambda p: p["downs_dealt"]),
    Figure("kills", "Kills", lambda p: p["kills_dealt"]),
    Figure("deaths", "Deaths", lambda p: p["deaths"]),
    Figure("downs_taken", "Downs taken", lambda p: p["downs_taken"]),
    Figure("damage_taken", "Damage taken", lambda p: p["damage_taken"], amount=True),
    Figure("cc", "Crowd control", lambda p: p["cc"]["applied_total"]),
    Figure("stun_breaks", "Stun breaks", lambda p: p["cc"]["stun_breaks"]),
    Figure("strips", "Strips", lambda p: p["support"]["strips"]),
    # Conditions removed from allies and from oneself: both keep the squad alive.
    Figure("cleanses", "Cleanses", lambda p: p["support"]["cleanses"] + p["support"]["cleanses_self"]),
    Figure("resurrects", "Resurrects", lambda p: p["support"]["resurrects"]),
    # Healing of others: self-healing would rank whoever took the most damage.
    Figure("healing", "Healing", _healing("healing_out_allies"), amount=True),
    Figure("barrier", "Barrier", _healing("barrier_out"), amount=True),
)
HEALING_FIGURES = frozenset({"healing", "barrier"})

GENERATION_BOONS = BOONS  # the boons whose squad generation the night shows


def read_fight(path):
    """The fight record of the log at `path`, with the whole review: the Report with the blocks the
    review reads, and the players' timelines of the log's EI document."""
    timelines = review.player_timelines(tessar.parse_file_ei(path, **review.EI_FLAGS))
    return fight_record(tessar.parse_file(path, **review.REPORT_FLAGS), path, timelines)


def fight_record(report, source="", timelines=None):
    """What the night summary needs of one fight's Report; `source` is the log's path or name (its
    file name may carry the recorder's local start time); `timelines` as `review.fight_review` takes."""
    enc = report["encounter"]
    squad = [p for p in report["players"] if p["in_squad"]]
    start = start_time_from_name(Path(source).name) if source else None
    enemies = Counter((e["team"], e.get("elite_spec") or e.get("profession", ""))
                      for e in report["enemies"] if e["is_player"])
    timeline = report["timeline"]
    return {
        "source": str(source),
        "log": Path(source).name if source else "",
        "map": enc["map"],
        "start": start.isoformat(sep=" ") if start else None,
        "duration_ms": enc["duration_ms"],
        "squad_size": len(squad),
        "enemy_players": sum(enemies.values()),
        "enemies": [{"team": team, "profession": prof, "count": n}
                    for (team, prof), n in sorted(enemies.items(), key=lambda kv: (kv[0][0], -kv[1], kv[0][1]))],
        "squad_damage": sum(p["damage"]["total"] for p in squad),
        "squad_downs": sum(p["downs_dealt"] for p in squad),
        "squad_kills": sum(p["kills_dealt"] for p in squad),
        "squad_deaths": sum(p["deaths"] for p in squad),
        "healing_addon": bool(report["players"]) and "healing" in report["players"][0],
        "squad_damage_series": {"resolution_ms": timeline["resolution_ms"],
                                "values": timeline["per_second"]["squad_damage"]},
        "players": [_player_record(p) for p in squad],
        "review": review.fight_review(report, timelines),
    }


def _player_record(player):
    figures = {}
    for figure in FIGURES:
        value = figure.read(player)
        if value is not None:
            figures[figure.key] = value
    generation = {b["name"]: b["generation"]["squad_pct"] for b in player["boons"] if b["name"] in GENERATION_BOONS}
    return {"account": account_name(player), "character": player["character"], "profession": player["profession"],
            "elite_spec": player["elite_spec"], "figures": figures, "generation": generation}


def summarize(reports, sources=None, top=DEFAULT_TOP, min_share=review.DEFAULT_MIN_SHARE):
    """The night summary of Reports (from `tessar.parse_file`); `sources` are their logs' paths or
    names, in the same order, for the fights' names and start times."""
    reports = list(reports)
    sources = list(sources) if sources is not None else [""] * len(reports)
    if len(sources) != len(reports):
        raise ValueError(f"{len(reports)} reports but {len(sources)} sources")
    return night_summary([fight_record(r, s) for r, s in zip(reports, sources)], top=top, min_share=min_share)


def night_summary(records, failures=(), top=DEFAULT_TOP, min_share=review.DEFAULT_MIN_SHARE):
    """Combine `fight_record`s; `failures` are (log path, error text) of logs that could not be read;
    `min_share` the share of the night's fight time an account needs to be ranked within its role."""
    if top < 1:
        raise ValueError(f"top must be at least 1, got {top}")
    records = sorted(records, key=lambda r: (r["start"] or "", r["log"], r["source"]))
    accounts = {}
    for record in records:
        seconds = record["duration_ms"] / 1000
        present = set()
        for player in record["players"]:
            account = accounts.setdefault(player["account"], _Account(player["account"]))
            account.add(player, seconds, first_in_fight=player["account"] not in present,
                        healing=record["healing_addon"])
            present.add(player["account"])
    rows = [a.row() for a in sorted(accounts.values(), key=lambda a: a.name)]
    return {
        "logs": len(records),
        "healing_logs": sum(r["healing_addon"] for r in records),
        "time_s": sum(r["duration_ms"] for r in records) / 1000,
        "failed": [{"source": str(path), "error": error} for path, error in failures],
        "top": top,
        "figures": [{"key": f.key, "label": f.label, "amount": f.amount} for f in FIGURES],
        "boons": list(GENERATION_BOONS),
        "leaderboards": _leaderboards(rows, top),
        "accounts": rows,
        "fights": [{k: v for k, v in r.items() if k not in ("players", "review")} for r in records],
        "review": review.night_review(records, rows, {f.key: f.label for f in FIGURES}, top, min_share),
    }


class _Account:
    def __init__(self, name):
        self.name = name
        self.characters = {}  # character -> (profession, elite spec), in order of appearance
        self.fights = 0
        self.seconds = self.healing_seconds = 0.0
        self.totals = dict.fromkeys((f.key for f in FIGURES), 0)
        self.boon_seconds = dict.fromkeys(GENERATION_BOONS, 0.0)  # generation × fight seconds

    def add(self, player, seconds, first_in_fight, healing):
        self.characters.setdefault(player["character"], (player["profession"], player["elite_spec"]))
        if first_in_fight:  # a character swap within one fight is one fight and one duration
            self.fights += 1
            self.seconds += seconds
            self.healing_seconds += seconds if healing else 0.0
        for key, value in player["figures"].items():
            self.totals[key] += value
        for boon, value in player["generation"].items():
            self.boon_seconds[boon] += value * seconds

    def row(self):
        def rate(key):
            seconds = self.healing_seconds if key in HEALING_FIGURES else self.seconds
            return self.totals[key] / max(1.0, seconds)

        recorded = {key for key in self.totals if key not in HEALING_FIGURES or self.healing_seconds}
        return {
            "account": self.name,
            "characters": [{"character": c, "profession": p, "elite_spec": e} for c, (p, e) in self.characters.items()],
            "fights": self.fights,
            "time_s": self.seconds,
            "healing_time_s": self.healing_seconds,
            # Healing unknown (no fight with the add-on) is None, not 0.
            "totals": {key: value if key in recorded else None for key, value in self.totals.items()},
            "rates": {key: rate(key) if key in recorded else None for key in self.totals},
            "generation": {b: s / self.seconds if self.seconds else 0.0 for b, s in self.boon_seconds.items()},
        }


def _leaderboards(rows, top):
    """Top `top` accounts per figure by total and per boon by generation; accounts with nothing to
    show are left out; ties go to the account name, in alphabetical order."""
    boards = []
    for figure in FIGURES:
        ranked = _ranked(rows, lambda r: r["totals"][figure.key], top)
        boards.append({"key": figure.key, "label": figure.label, "kind": "amount" if figure.amount else "count",
                       "entries": [{"account": r["account"], "value": r["totals"][figure.key],
                                    "rate": r["rates"][figure.key]} for r in ranked]})
    for boon in GENERATION_BOONS:
        ranked = _ranked(rows, lambda r: r["generation"][boon], top)
        boards.append({"key": "generation_" + boon.lower(), "label": f"{boon} generation",
                       "kind": "stacks" if boon in STACKED_BOONS else "percent",
                       "entries": [{"account": r["account"], "value": r["generation"][boon]} for r in ranked]})
    return boards


def _ranked(rows, value, top):
    return sorted((r for r in rows if (value(r) or 0) > 0), key=lambda r: (-value(r), r["account"]))[:top]
