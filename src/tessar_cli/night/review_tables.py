"""The commander's review as tables that every format shows alike: each a title, a note saying
what it counts, a header and rows of plain values, and a kind per column that says how a value
reads as text (`cell`). The role boards are shown like the leaderboards (`rank_text`,
`role_entry_value`)."""

from dataclasses import dataclass

from ..review import BOONS, STACKED_BOONS
from .words import duration, number


@dataclass
class Table:
    key: str
    title: str
    note: str
    header: list
    kinds: list  # per column: text, int, seconds, clock, share, stacks or distance
    rows: list


def cell(kind, value):
    """A value as shown in text formats."""
    if value is None:
        return "-"
    if kind == "text":
        return str(value)
    if kind == "seconds":
        return duration(value)
    if kind == "clock":
        return duration(value / 1000)
    if kind == "share":
        return f"{value:.0%}"
    if kind == "stacks":
        return f"{value:.2f}"
    if kind == "distance":
        return f"{value:,.0f}"
    return number(value)


def boon_kind(boon):
    return "stacks" if boon in STACKED_BOONS else "share"


# Column headings of the boons, short enough for a terminal.
SHORT = {"Stability": "Stab", "Aegis": "Aegis", "Protection": "Prot", "Resistance": "Resist", "Resolution": "Resol",
         "Quickness": "Quick", "Alacrity": "Alac", "Might": "Might", "Fury": "Fury", "Vigor": "Vigor"}


def fight_label(fight):
    return fight["start"] or fight["log"]


def review_tables(summary):
    review = summary["review"]
    labels = [fight_label(f) for f in summary["fights"]]
    return [t for t in (_parties(review), _members(review), _generators(review), _fight_parties(review, labels),
                        _distance(review), _deaths(review, labels), _bombs(review, labels),
                        _fight_review(review, labels), _enemy_teams(review), _teams_met(review, labels),
                        _allies(review)) if t.rows]


def _parties(review):
    return Table("parties", "Parties",
                 "Each squad subgroup over the night: its members, the sum of their times in fight, and per boon "
                 "the share of that time its members carried it (average stacks for Might and Stability).",
                 ["Party", "Members", "Member time", *(SHORT[b] for b in BOONS)],
                 ["int", "int", "seconds", *map(boon_kind, BOONS)],
                 [[p["subgroup"], len(p["members"]), p["time_s"], *(b["uptime"] for b in p["boons"])]
                  for p in review["parties"]])


def _members(review):
    return Table("party_members", "Party members", "Each party's members and their time in its fights.",
                 ["Party", "Account", "Time"], ["int", "text", "seconds"],
                 [[p["subgroup"], m["account"], m["time_s"]] for p in review["parties"] for m in p["members"]])


def _generators(review):
    return Table("party_generators", "Who gave each party its boons",
                 "Per party and boon over the night: the member who gave the party most of it, and how much of the "
                 "party's uptime that was (in the uptime's unit).",
                 ["Party", "Boon", "Uptime", "Most from", "Gave"], ["int", "text", "text", "text", "text"],
                 [[p["subgroup"], b["boon"], cell(boon_kind(b["boon"]), b["uptime"]), b["top"],
                   cell(boon_kind(b["boon"]), b["top_given"])]
                  for p in review["parties"] for b in p["boons"] if b["top"]])


def _fight_parties(review, labels):
    return Table("fight_parties", "Parties per fight", "The same uptimes, fight by fight.",
                 ["Fight", "Party", "Members", *(SHORT[b] for b in BOONS)],
                 ["text", "int", "int", *map(boon_kind, BOONS)],
                 [[label, p["subgroup"], len(p["members"]), *(b["uptime"] for b in p["boons"])]
                  for label, f in zip(labels, review["fights"]) for p in f["parties"]])


def _distance(review):
    distance = review["distance"]
    without = len(distance["without_commander"])
    note = ("From the replay's positions every 300 ms, while both the player and the commander were alive: "
            "the median and 90th percentile distance in game units (over the night read to within 50 units up "
            "to 2,500) and the share of that time within 600, 1200 and 2400 units; deaths by the distance to "
            "the commander when the down that led to them began: on the tag up to 600, near up to 5000, away "
            "beyond.")
    if without:
        note += f" {without} fight{'s' if without != 1 else ''} had no commander tag and count for none of this."
    return Table("distance", "Distance to the commander", note,
                 ["Account", "Samples", "Median", "90th pct", "<= 600", "<= 1200", "<= 2400", "Deaths tag/near/away",
                  "Cmdr dead"],
                 ["text", "int", "distance", "distance", "share", "share", "share", "text", "int"],
                 [[p["account"], p["samples"], p["median"], p["p90"], p["within_600"], p["within_1200"],
                   p["within_2400"], _deaths_text(p["deaths"]), p["deaths"]["commander_dead"]]
                  for p in distance["players"]])


def _deaths_text(counts):
    text = f"{counts['on tag']}/{counts['near']}/{counts['away']}"
    return text + f" +{counts['unknown']} unknown" if counts["unknown"] else text


def _deaths(review, labels):
    return Table("deaths", "Deaths and the commander",
                 "Every death of a squad player in a fight with a commander: when it died, its distance to the "
                 "commander when its down began, and whether the commander was dead then.",
                 ["Fight", "Time", "Account", "Distance", "Range", "Commander dead"],
                 ["text", "clock", "text", "distance", "text", "text"],
                 [[labels[d["fight"]], d["time_ms"], d["account"], d["distance"], d["range"],
                   None if d["commander_dead"] is None else ("yes" if d["commander_dead"] else "no")]
                  for d in review["distance"]["deaths"]])


def _bombs(review, labels):
    return Table("bombs", "Bombs: the worst three seconds of the night",
                 "The squad's damage taken in three seconds, its downs that began in them and the share of its "
                 "players on the map who carried Stability when they began.",
                 ["Fight", "Time", "Damage", "Downs", "Stability"], ["text", "clock", "int", "int", "share"],
                 [[labels[w["fight"]], w["time_ms"], w["damage"], w["downs"], w["stability"]]
                  for w in review["bombs"]["worst"]])


def _fight_review(review, labels):
    rows = []
    for label, fight in zip(labels, review["fights"]):
        bombs = fight["bombs"]
        worst = (bombs["windows"] or [None])[0]
        finished = None if bombs["squad_kills"] is None else \
            f"{bombs['squad_kills']} of {bombs['enemy_downs']} ({cell('share', bombs['kill_share'])})"
        bomb = worst and (f"{cell('clock', worst['time_ms'])}, {number(worst['damage'])}, "
                          f"stability {cell('share', worst['stability'])}")
        rows.append([label, fight["commander"] or "no commander tag", bombs["first_down_ms"], bombs["first_death_ms"],
                     finished, bomb])
    return Table("fight_review", "Each fight for the commander",
                 "The commander; the time to the squad's first down and first death; the enemy players' downs the "
                 "squad turned into kills; the fight's worst three seconds (when, damage, stability).",
                 ["Fight", "Commander", "First down", "First death", "Finished", "Worst bomb"],
                 ["text", "text", "clock", "clock", "text", "text"], rows)


def _enemy_teams(review):
    return Table("enemy_teams", "The enemy's make-up",
                 "Per enemy team: the fights its players fought the squad in, those players summed over the "
                 "fights, their specialisations, and the squad's damage to, downs of and kills of them.",
                 ["Team", "Fights", "Players", "Specialisations", "Damage", "Downs", "Kills"],
                 ["text", "int", "int", "text", "int", "int", "int"],
                 [[t["team"], t["fights"], t["players"],
                   ", ".join(f"{n} {elite or prof}" for prof, elite, n in t["specs"]), t["damage"], t["downs"],
                   t["kills"]] for t in review["enemies"]["teams"]])


def _teams_met(review, labels):
    return Table("teams_met", "Fights by the teams met", "The night's fights grouped by the enemy teams they met.",
                 ["Teams", "Fights", "Which"], ["text", "int", "text"],
                 [[" + ".join(g["teams"]) or "no enemy players", len(g["fights"]),
                   "; ".join(labels[i] for i in g["fights"])] for g in review["enemies"]["groups"]])


def _allies(review):
    return Table("allies", "Allies outside the squad",
                 "Players on the squad's side but not in the squad: listed apart and ranked nowhere.",
                 ["Account", "Characters", "Fights", "Time", "Damage", "Downs", "Kills", "Deaths"],
                 ["text", "text", "int", "seconds", "int", "int", "int", "int"],
                 [[a["account"], ", ".join(a["characters"]), a["fights"], a["time_s"], a["damage"], a["downs"],
                   a["kills"], a["deaths"]] for a in review["allies"]])


def role_rules_text(review):
    """The rules that give each player a role, one line each."""
    lines = [f"{r['role']}: {r['measure']} at least {r['at_least']:g} {r['unit']}" for r in review["role_rules"]]
    return lines + ["damage: everyone else"]


def role_entry_value(entry, key, amount):
    """A role board entry as shown: an amount's rate per second, a count's per minute, with the total."""
    if amount.get(key):
        return f"{number(entry['rate'])}/s ({number(entry['total'])})"
    per_minute = entry["rate"] * 60
    return f"{per_minute:.1f}/min ({number(entry['total'])})" if per_minute >= 1 else \
        f"{per_minute:.2f}/min ({number(entry['total'])})"


def rank_text(entry):
    return f"={entry['rank']}" if entry["tied"] else str(entry["rank"])
