"""Roles and fair rankings.

Each squad player of each fight is a support, a strip player or a damage player, by the rules
below (README shows them): a support meets at least one support rule; otherwise a strip player
meets the strip rule; everyone else plays damage. Every measure is per second of the player's own
time in the fight, so a late arrival is judged by what he did while there.

Over a night an account plays the role it played for most of its fight time, and is ranked only
among the accounts of that role, by rates per second of its time in fight, and only when that
time is at least a share (`min_share`) of the night's fight time. Equal rates share a rank.
"""

from dataclasses import dataclass
from typing import Callable, Optional

from .common import BOONS, STACKED_BOONS, account_name, boon_entries, window_s

ROLES = ("support", "strip", "damage")  # also the order that breaks a tie of time between roles
DEFAULT_MIN_SHARE = 0.5
PARTY_BOONS = tuple(b for b in BOONS if b not in STACKED_BOONS)


@dataclass(frozen=True)
class Rule:
    role: str
    measure: str
    unit: str
    at_least: float
    # (Report player, its seconds in the fight, the fight window in seconds) -> the measure, or
    # None when the fight does not record it
    read: Callable[[dict, float, float], Optional[float]]


def _party_generation(boons):
    """What a player gave its subgroup mates of `boons`, summed, as a share of its own time: the
    Report's group generation is a share of the whole fight window."""
    def read(player, seconds, window):
        entries = boon_entries(player)
        return sum(entries[b]["generation"]["group_pct"] for b in boons) * window / seconds
    return read


# The one place that decides roles; README's table of roles shows these same rules.
ROLE_RULES = (
    Rule("support", "cleanses of allies", "per second", 0.2, lambda p, s, w: p["support"]["cleanses"] / s),
    Rule("support", "healing of allies (healing add-on)", "per second", 300,
         lambda p, s, w: p["healing"]["healing_out_allies"] / s if "healing" in p else None),
    Rule("support", "party generation of " + ", ".join(b.lower() for b in PARTY_BOONS) + ", summed",
         "percent of the time in fight", 60, _party_generation(PARTY_BOONS)),
    Rule("support", "party generation of stability", "average stacks", 0.5, _party_generation(("Stability",))),
    Rule("strip", "boon strips of enemies", "per second", 0.1, lambda p, s, w: p["support"]["strips"] / s),
)

# The figures of the night summary ranked within each role.
ROLE_FIGURES = {
    "support": ("cleanses", "healing", "barrier", "resurrects", "stun_breaks"),
    "strip": ("strips", "down_contribution_strips", "cc"),
    "damage": ("damage", "down_contribution", "downs", "kills"),
}


def role_of(player, seconds, window):
    """The role of a Report player who was `seconds` in a fight whose window is `window` seconds."""
    for rule in ROLE_RULES:
        value = rule.read(player, max(1.0, seconds), window)
        if value is not None and value >= rule.at_least:
            return rule.role
    return ROLES[-1]


def fight_roles(report, squad, presence):
    """{account: role} of the squad's players in one fight."""
    players = report["players"]
    return {account_name(players[i]): role_of(players[i], presence[i], window_s(report)) for i in squad}


def night_roles(fights):
    """{account: role} over a night: the role of most of the account's fight time. `fights` are
    (fight duration in seconds, {account: role})."""
    time = {}
    for seconds, roles in fights:
        for account, role in roles.items():
            time.setdefault(account, dict.fromkeys(ROLES, 0.0))[role] += seconds
    return {account: max(ROLES, key=lambda r: (spent[r], -ROLES.index(r))) for account, spent in sorted(time.items())}


def role_boards(accounts, roles, night_s, labels, top, min_share):
    """Per role: the accounts ranked within it (those with at least `min_share` of the night's
    `night_s`), the accounts of the role left out for too little time, and one board per figure.
    `accounts` are the night summary's account rows; `labels` its figures' labels by key."""
    needed = min_share * night_s
    out = []
    for role in ROLES:
        members = [a for a in accounts if roles.get(a["account"]) == role]
        ranked = [a for a in members if a["time_s"] >= needed]
        boards = []
        for key in ROLE_FIGURES[role]:
            rows = sorted((a for a in ranked if (a["rates"][key] or 0) > 0),
                          key=lambda a: (-a["rates"][key], a["account"]))
            boards.append({"key": key, "label": labels[key], "entries": _with_ranks(rows, key, top)})
        out.append({"role": role, "accounts": len(members), "ranked": len(ranked),
                    "unranked": [a["account"] for a in members if a["time_s"] < needed], "boards": boards})
    return out


def ranking_rule(min_share):
    return (f"each account among those of its role, when in fight for at least {min_share:.0%} of the night, "
            "by its rate per second of its own time in fight; equal rates share a rank")


def _with_ranks(rows, key, top):
    """The first `top` ranks, with every account that ties the last one kept."""
    entries, rank = [], 0
    for n, row in enumerate(rows):
        rate = row["rates"][key]
        if not entries or rate != entries[-1]["rate"]:
            rank = n + 1
            if rank > top:
                break
        entries.append({"rank": rank, "account": row["account"], "rate": rate, "total": row["totals"][key]})
    for entry in entries:
        entry["tied"] = sum(1 for e in entries if e["rank"] == entry["rank"]) > 1
    return entries
