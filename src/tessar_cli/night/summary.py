"""The night summary: the fights of a raid night reduced to per-account totals and rates,
leaderboards and per-fight facts, as plain data (dicts, lists, numbers and text) that JSON holds.

From a notebook:

    import tessar
    from tessar_cli.night import summarize
    summary = summarize([tessar.parse_file(p, skill_damage=True) for p in paths], sources=paths)
    summary["leaderboards"][0]   # {"key": "damage", "label": "Damage", "entries": [...]}

The `tessar summary` command does the same in parallel: each worker reduces the log it parsed to
its `fight_record` (a few kilobytes; `read_fight`), and `night_summary` combines the records. Each
record carries the fight's review (`tessar_cli.review`), which needs more of the log than a default
Report: `read_fight` parses it as the review asks, `summarize` shows what its Reports allow.

Only WvW fights count unless asked otherwise: the recorder writes raid and strike logs to the same
folder, and those are named apart. Each fight counts once (see `dedupe`). Only the squad's players
count (the Report's `in_squad`). An account's time in fight is the sum of the durations of the
fights it was in; every rate is a total over that time, in seconds (at least 1, as the module's own
rates). Downs and kills are those of enemy players, read from the Report's per-enemy records (parse
with `skill_damage=True`); all kills, guards and lords included, are a figure of their own. A
figure a Report does not carry (healing and barrier without the healing add-on; enemy-player
downs and kills without the per-enemy records) is unknown there, so its totals cover the fights
that carry it and its rates the time in them. Boon generation is the Report's squad generation
(what the player gave the other squad members, averaged over them) of each fight, weighted by the
fight's duration.
"""

from collections import Counter
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional

import tessar

from .. import review
from ..logfiles import fight_start
from ..review import BOONS, STACKED_BOONS, account_name
from .dedupe import content_hash, one_per_fight

DEFAULT_TOP = 5
WVW_ENCOUNTER_ID = 1  # the log header's encounter id of every WvW recording


@dataclass(frozen=True)
class Figure:
    key: str
    label: str
    # The figure of one Report player (with the enemy-player downs and kills added, see
    # `_player_record`); None when its Report does not carry it.
    read: Callable[[dict], Optional[int]]
    amount: bool = False  # damage, healing or barrier, whose rate people read (dps); else a count
    board: bool = True  # has a leaderboard; else only a column


def _healing(field):
    return lambda p: p["healing"][field] if "healing" in p else None


FIGURES = (
    Figure("damage", "Damage", lambda p: p["damage"]["total"], amount=True),
    Figure("down_contribution", "Down contribution", lambda p: p["downs_contribution"]["damage"], amount=True),
    Figure("down_contribution_cc", "Down contribution, cc", lambda p: p["downs_contribution"]["cc"]),
    Figure("down_contribution_strips", "Down contribution, strips", lambda p: p["downs_contribution"]["strips"]),
    # A fight is told by the enemy players it downed and killed; guards, lords and other
    # non-players killed are in all kills.
    Figure("downs", "Downs", lambda p: p["enemy_player_downs"]),
    Figure("kills", "Kills", lambda p: p["enemy_player_kills"]),
    Figure("all_kills", "All kills", lambda p: p["kills_dealt"], board=False),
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

GENERATION_BOONS = BOONS  # the boons whose squad generation the night shows


def read_fight(path, with_report=False):
    """The fight record of the log at `path`, as the summary's workers and the watch read a log:
    the Report with the blocks the figures and the review read (its per-enemy records tell enemy
    players' downs and kills), and the players' timelines of the log's EI document. With
    `with_report`, (record, Report), for a caller that keeps the Report too."""
    timelines = review.player_timelines(tessar.parse_file_ei(path, **review.EI_FLAGS))
    report = tessar.parse_file(path, **review.REPORT_FLAGS)
    record = fight_record(report, path, content_hash(path), timelines)
    return (record, report) if with_report else record


def fight_record(report, source="", content_hash=None, timelines=None):
    """What the night summary needs of one fight's Report; `source` is the log's path or name (its
    file name may carry the recorder's local start time), `content_hash` the `content_hash` of its
    file and `timelines` as `review.fight_review` takes. The Report should be parsed with
    `skill_damage=True`: without its per-enemy records, the enemy-player downs and kills are
    unknown."""
    enc = report["encounter"]
    squad = [p for p in report["players"] if p["in_squad"]]
    log = Path(source).name if source else ""
    start = fight_start(enc.get("start_unix"), log)
    enemies = Counter((e["team"], e.get("elite_spec") or e.get("profession", ""))
                      for e in report["enemies"] if e["is_player"])
    enemy_players = {e["id"] for e in report["enemies"] if e["is_player"]}
    players = [_player_record(p, enemy_players) for p in squad]
    timeline = report["timeline"]
    return {
        "source": str(source),
        "log": log,
        "content_hash": content_hash,
        "encounter_id": enc["encounter_id"],
        "is_wvw": enc["encounter_id"] == WVW_ENCOUNTER_ID,
        "map": enc["map"],
        "start_unix": enc.get("start_unix"),
        "start": start.isoformat(sep=" ") if start else None,
        "duration_ms": enc["duration_ms"],
        "squad_size": len(squad),
        "enemy_players": sum(enemies.values()),
        "enemies": [{"team": team, "profession": prof, "count": n}
                    for (team, prof), n in sorted(enemies.items(), key=lambda kv: (kv[0][0], -kv[1], kv[0][1]))],
        "squad_damage": sum(p["damage"]["total"] for p in squad),
        "squad_downs": _squad_sum(players, "downs"),
        "squad_kills": _squad_sum(players, "kills"),
        "squad_all_kills": sum(p["kills_dealt"] for p in squad),
        "squad_deaths": sum(p["deaths"] for p in squad),
        "healing_addon": bool(report["players"]) and "healing" in report["players"][0],
        "squad_damage_series": {"resolution_ms": timeline["resolution_ms"],
                                "values": timeline["per_second"]["squad_damage"]},
        "players": players,
        "review": review.fight_review(report, timelines),
    }


def _squad_sum(players, key):
    """The squad's total of a figure; None when the Report does not carry it."""
    values = [p["figures"].get(key) for p in players]
    return None if None in values else sum(values)


def _player_record(player, enemy_players):
    # The per-enemy records (skill_damage) tell enemy players' downs and kills from the others'.
    targets = player.get("per_target")

    def against_players(field):
        return None if targets is None else sum(t[field] for t in targets if t["enemy_id"] in enemy_players)

    player = dict(player, enemy_player_downs=against_players("downed"), enemy_player_kills=against_players("killed"))
    figures = {}
    for figure in FIGURES:
        value = figure.read(player)
        if value is not None:
            figures[figure.key] = value
    generation = {b["name"]: b["generation"]["squad_pct"] for b in player["boons"] if b["name"] in GENERATION_BOONS}
    return {"account": account_name(player), "character": player["character"], "profession": player["profession"],
            "elite_spec": player["elite_spec"], "figures": figures, "generation": generation}


def summarize(reports, sources=None, top=DEFAULT_TOP, include_pve=False, min_share=review.DEFAULT_MIN_SHARE):
    """The night summary of Reports (from `tessar.parse_file(path, skill_damage=True)`); `sources`
    are their logs' paths or names, in the same order, for the fights' names and start times, and
    (when they are files) for telling copies of one log apart."""
    reports = list(reports)
    sources = list(sources) if sources is not None else [""] * len(reports)
    if len(sources) != len(reports):
        raise ValueError(f"{len(reports)} reports but {len(sources)} sources")
    records = [fight_record(r, s, content_hash(s) if s and Path(s).is_file() else None)
               for r, s in zip(reports, sources)]
    return night_summary(records, top=top, include_pve=include_pve, min_share=min_share)


def night_summary(records, failures=(), top=DEFAULT_TOP, include_pve=False, min_share=review.DEFAULT_MIN_SHARE):
    """Combine `fight_record`s; `failures` are (log path, error text) of logs that could not be read.
    Logs that are no WvW fight are left out unless `include_pve`, and each fight counts once; the
    summary names the logs left out (`not_wvw`, `set_aside`). `min_share` is the share of the
    night's fight time an account needs to be ranked within its role."""
    if top < 1:
        raise ValueError(f"top must be at least 1, got {top}")
    records = list(records)
    not_wvw = [] if include_pve else [r for r in records if not r["is_wvw"]]
    records, set_aside = one_per_fight(r for r in records if include_pve or r["is_wvw"])
    records.sort(key=lambda r: (r["start"] or "", r["log"], r["source"]))
    accounts = {}
    for record in records:
        seconds = record["duration_ms"] / 1000
        present = set()
        for player in record["players"]:
            account = accounts.setdefault(player["account"], _Account(player["account"]))
            account.add(player, seconds, first_in_fight=player["account"] not in present)
            present.add(player["account"])
    rows = [a.row() for a in sorted(accounts.values(), key=lambda a: a.name)]
    return {
        "logs": len(records),
        "healing_logs": sum(r["healing_addon"] for r in records),
        "time_s": sum(r["duration_ms"] for r in records) / 1000,
        "failed": [{"source": str(path), "error": error} for path, error in failures],
        "not_wvw": [{"source": r["source"], "log": r["log"], "encounter_id": r["encounter_id"]}
                    for r in sorted(not_wvw, key=lambda r: r["source"])],
        "set_aside": sorted(set_aside, key=lambda e: e["source"]),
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
        self.seconds = 0.0
        self.totals = dict.fromkeys((f.key for f in FIGURES), 0)
        self.recorded_seconds = dict.fromkeys(self.totals, 0.0)  # time in the fights that carry each figure
        self.boon_seconds = dict.fromkeys(GENERATION_BOONS, 0.0)  # generation × fight seconds

    def add(self, player, seconds, first_in_fight):
        self.characters.setdefault(player["character"], (player["profession"], player["elite_spec"]))
        if first_in_fight:  # a character swap within one fight is one fight and one duration
            self.fights += 1
            self.seconds += seconds
            for key in player["figures"]:
                self.recorded_seconds[key] += seconds
        for key, value in player["figures"].items():
            self.totals[key] += value
        for boon, value in player["generation"].items():
            self.boon_seconds[boon] += value * seconds

    def row(self):
        # A figure no fight of the account carried is unknown (None), not 0.
        recorded = {key for key in self.totals if self.recorded_seconds[key]}
        return {
            "account": self.name,
            "characters": [{"character": c, "profession": p, "elite_spec": e} for c, (p, e) in self.characters.items()],
            "fights": self.fights,
            "time_s": self.seconds,
            "healing_time_s": self.recorded_seconds["healing"],
            "totals": {key: value if key in recorded else None for key, value in self.totals.items()},
            "rates": {key: self.totals[key] / max(1.0, self.recorded_seconds[key]) if key in recorded else None
                      for key in self.totals},
            "generation": {b: s / self.seconds if self.seconds else 0.0 for b, s in self.boon_seconds.items()},
        }


def _leaderboards(rows, top):
    """Top `top` accounts per figure by total and per boon by generation; accounts with nothing to
    show are left out; ties go to the account name, in alphabetical order."""
    boards = []
    for figure in (f for f in FIGURES if f.board):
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
