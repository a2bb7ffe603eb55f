"""The tools' keys of the player objects, from what the EI document holds for each player."""

from .shared import account, defaults, phase, seconds

# Might and Stability report an average stack count as their uptime, not a percentage.
STACK_COUNT_BOONS = frozenset({740, 1122})
RESURRECT = 1066

# Figures the tools read that the module does not report in the form they need: totals it does
# not split by target, durations of removals it only counts, and facts it does not keep. They are
# written as 0; README's compat section says why for each.
UNKNOWN_PER_TARGET = dict.fromkeys((
    "connectedDirectDamageCount", "critableDirectDamageCount", "criticalRate", "criticalDmg", "flankingRate",
    "glanceRate", "missed", "evaded", "blocked", "invulned", "againstDownedDamage", "appliedCrowdControl",
    "appliedCrowdControlDuration", "appliedCrowdControlDownContribution"), 0)
UNKNOWN_STATS = {"distToCom": 0, "swapCount": 0}
UNKNOWN_DEFENSES = {"downedDamageTaken": 0, "downedDamageTakenCount": 0, "conditionCleanses": 0}
UNKNOWN_SUPPORT = {"condiCleanseTime": 0, "condiCleanseTimeSelf": 0, "boonStripDownContribution": 0,
                   "boonStripDownContributionTime": 0}
TAKEN_ZEROS = dict.fromkeys(("shieldDamage", "glance", "blocked", "evaded", "missed", "invulned", "interrupted"), 0)
TARGET_DIST_ZEROS = {"shieldDamage": 0, "critDamage": 0}


def add_to_player(p, duration, indirect, ally_count):
    """Adds the tools' keys to the player object `p`; `indirect` is the set of skills whose damage is
    not direct (`indirect_skills`), `ally_count` the number of players."""
    p["account"] = account(p["account"])
    p["name"] = p["character_name"]
    dps_all = p["dpsAll"][0]
    condi = sum(e["totalDamage"] for e in phase(p.get("totalDamageDist")) if e["id"] in indirect)
    direct = max(dps_all["damage"] - condi, 0)
    dps_all.update(condiDamage=condi, powerDamage=direct)
    p["statsAll"][0].update(totalDmg=dps_all["damage"], directDmg=direct, **UNKNOWN_STATS)
    for entry, direct_dmg in zip(p["statsTargets"], _direct_per_target(p, indirect)):
        entry[0].update(directDmg=direct_dmg, **UNKNOWN_PER_TARGET)

    defenses, support = p["defenses"][0], p["support"][0]
    defenses.update(damageTakenCount=defenses["powerDamageTakenCount"] + defenses["conditionDamageTakenCount"],
                    stunBreak=support["stunBreak"], **UNKNOWN_DEFENSES)
    resurrecting = sum(cast["duration"] for entry in p.get("rotation", []) if entry["id"] == RESURRECT
                       for cast in entry["skills"])
    support.update(resurrectTime=seconds(resurrecting), **UNKNOWN_SUPPORT)

    active = p["activeTimes"][0] if p.get("activeTimes") else 0
    scale = duration / active if active > 0 else 1.0  # no activity known: the fight is the span
    p["buffUptimesActive"] = [_active_uptime(b, scale) for b in p.get("buffUptimes", [])]
    if "dpsTargets" in p:
        power_series = p.get("targetPowerDamage1S", [])
        for t, entry in enumerate(p["dpsTargets"]):
            power = _last(power_series[t][0]) if t < len(power_series) else 0
            entry[0].update(powerDamage=power, condiDamage=max(entry[0]["damage"] - power, 0), breakbarDamage=0)
    if "damage1S" in p:
        p["powerDamage1S"] = [_power_series(p)]
    for per_target in p.get("targetDamageDist", []):
        for e in phase(per_target):
            defaults(e, {"connectedHits": e["hits"], **TARGET_DIST_ZEROS})
    for e in phase(p.get("totalDamageTaken")):
        defaults(e, {"connectedHits": e["hits"], **TAKEN_ZEROS, "indirectDamage": e["id"] in indirect})
    # Healing per ally and skill is not split that finely by the module: one empty list per ally.
    for block, key in (("extHealingStats", "alliedHealingDist"), ("extBarrierStats", "alliedBarrierDist")):
        if block in p:
            p[block][key] = [[[]] for _ in range(ally_count)]


def used_extensions(players, recorder):
    """The healing extension, when the log carries its records, with the players it recorded: those
    with healing or barrier of their own, and the recorder, whose client ran it."""
    if not any("extHealingStats" in p for p in players):
        return []
    running = [p["character_name"] for p in players
               if _outgoing(p, "extHealingStats", "outgoingHealing", "healing")
               or _outgoing(p, "extBarrierStats", "outgoingBarrier", "barrier")
               or (recorder and account(p["account"]) == recorder)]
    return [{"name": "Healing Stats", "runningExtension": running}]


def _outgoing(p, block, key, figure):
    entries = p.get(block, {}).get(key)
    return bool(entries) and entries[0][figure] > 0


def _last(series):
    return series[-1] if series else 0


def _direct_per_target(p, indirect):
    """Per target, the damage of the player's (and its minions') direct skills."""
    per_target = p.get("targetDamageDist")
    if per_target is None:
        return [0] * len(p["statsTargets"])
    return [sum(e["totalDamage"] for e in phase(skills) if e["id"] not in indirect) for skills in per_target]


def _power_series(p):
    """Per second: all damage minus the non-power part of the damage to each target."""
    total = p["damage1S"][0]
    condi = [0] * len(total)
    for damage, power in zip(p.get("targetDamage1S", []), p.get("targetPowerDamage1S", [])):
        damage, power = damage[0], power[0]
        # The series add up, so equal totals mean equal series: most targets need no walk.
        if damage and damage[-1] != power[-1]:
            for i, (d, w) in enumerate(zip(damage, power)):
                condi[i] += d - w
    return [max(v - c, 0) for v, c in zip(total, condi)]


def _active_uptime(boon, scale):
    """A `buffUptimes` entry with the uptimes over the player's active time (without its state series,
    which the active uptimes would only repeat)."""
    def scaled(data):
        uptime = data.get("uptime")
        if uptime is not None:
            uptime *= scale
            if boon["id"] not in STACK_COUNT_BOONS:
                uptime = min(uptime, 100.0)
        return {**data, "uptime": uptime}
    return {"buffData": [scaled(d) for d in boon["buffData"]], "id": boon["id"]}
