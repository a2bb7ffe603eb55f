"""The tools' keys of the target objects, and the placeholder target of a fight without enemy
players: the tools index every player's per-target arrays and stop at the first that is empty."""

from .shared import defaults, phase

# A player's per-target statistics with the skill damage, as the EI document writes them.
SKILL_STATS_TARGET_KEYS = ("totalDmg", "killed", "downed", "connectedDamageCount", "connectedDmg",
                           "againstDownedCount", "interrupts", "downContribution")


def add_to_target(t, index, players, duration):
    replay = t.get("combatReplayData") or {}
    if "down" in replay and "dead" in replay:
        downs, deaths = len(replay["down"]), len(replay["dead"])
    else:
        stats = [p["statsTargets"][index][0] for p in players if index < len(p.get("statsTargets", []))]
        downs = sum(s.get("downed", 0) for s in stats)
        deaths = sum(s.get("killed", 0) for s in stats)
    defenses = dict(phase(t.get("defenses")) or {}, downCount=downs, deadCount=deaths)
    defaults(t, {"rotation": [], "firstAware": 0, "lastAware": duration})
    profession = (t.get("profession") or "Unknown").replace(" ", "")
    t.update(name=f"{profession} pl-{t.get('instanceID', 0)}", defenses=[defenses])


def placeholder_target(players):
    """A target marked fake with zero figures; its series are as long as the players' series."""
    first = next((p for p in players if "damage1S" in p), {})
    return {"buffs": [], "damage1S": [_zero_series(first)], "dpsAll": [{"damage": 0, "dps": 0}],
            "enemyPlayer": False, "id": 0, "isFake": True, "name": "", "powerDamage1S": [_zero_series(first)],
            "profession": None, "teamID": 0, "totalDamageDist": [[]]}


def add_placeholder_entries(p):
    """Adds the placeholder target's zero entry to each of the player's per-target arrays."""
    stats_keys = SKILL_STATS_TARGET_KEYS if "targetDamageDist" in p else SKILL_STATS_TARGET_KEYS[:1]
    zero = {
        "statsTargets": [dict.fromkeys(stats_keys, 0)],
        "dpsTargets": [{"damage": 0, "dps": 0}],
        "targetDamageDist": [[]],
        "targetDamage1S": [_zero_series(p)],
        "targetPowerDamage1S": [_zero_series(p)],
        "damageModifiersTarget": [],
        "incomingDamageModifiersTarget": [],
    }
    for key, entry in zero.items():
        if key in p:
            p[key] = [entry]


def _zero_series(p):
    return [0] * len(phase(p.get("damage1S")))
