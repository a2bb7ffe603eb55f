"""Allies outside the squad: the players on the squad's side whose `in_squad` is false. They are
listed apart with their own few figures and never ranked with the squad."""

from .common import account_name

FIELDS = ("damage", "downs", "kills", "deaths")


def _figures(player):
    return {"damage": player["damage"]["total"], "downs": player["downs_dealt"], "kills": player["kills_dealt"],
            "deaths": player["deaths"]}


def fight_allies(report):
    return [{"account": account_name(p), "character": p["character"], "profession": p["profession"],
             "elite_spec": p["elite_spec"], **_figures(p)} for p in report["players"] if not p["in_squad"]]


def combine_allies(fights):
    """Per account over a night, by name: the characters it played, its fights, time in them and
    summed figures. `fights` are (fight duration in seconds, that fight's allies)."""
    accounts = {}
    for seconds, allies in fights:
        seen = set()
        for ally in allies:
            into = accounts.setdefault(ally["account"], {"account": ally["account"], "characters": [], "fights": 0,
                                                         "time_s": 0.0, **dict.fromkeys(FIELDS, 0)})
            spec = f"{ally['character']} ({ally['elite_spec'] or ally['profession']})"
            if spec not in into["characters"]:
                into["characters"].append(spec)
            if ally["account"] not in seen:
                seen.add(ally["account"])
                into["fights"] += 1
                into["time_s"] += seconds
            for field in FIELDS:
                into[field] += ally[field]
    return [accounts[a] for a in sorted(accounts)]
