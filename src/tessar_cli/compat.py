"""The keys that the community's top-stats tools read beyond the EI layout, derived from an EI
document of the same fight. Pure: the input document is not changed.

Every figure here is read from the document; what the analysis does not compute (shield damage,
crit damage, breakbar damage per target) is written as 0.
"""

import datetime

from .logfiles import start_time_from_name

CONDITION_IDS = frozenset({720, 721, 722, 723, 727, 736, 737, 738, 742, 791, 861, 19426, 26766, 27705})
# Might and Stability report an average stack count as their uptime, not a percentage.
STACK_COUNT_BOONS = frozenset({740, 1122})
NO_TIME = "1970-01-01 00:00:00 +00:00"


def compat(ei, log_name, tz=None):
    """A copy of the EI document `ei` with the tools' keys added and target names in their form.

    `log_name` is the log's file name, whose recorder time gives `timeEnd`; `tz` is the zone of
    that time (a tzinfo), the local zone when None.
    """
    duration = ei["durationMS"]
    players = ei["players"]
    indirect = CONDITION_IDS | {
        e["id"] for p in players for e in _phase(p.get("totalDamageDist")) if e.get("indirectDamage")}
    return _merged(ei, {
        "timeEnd": time_end(log_name, duration, tz),
        "duration": duration_text(duration),
        "recordedAccountBy": ei.get("recordedBy") or "",
        "uploadLinks": [""],
        "combatReplayMetaData": ei.get("combatReplayMetaData", {"inchToPixel": 1.0, "pollingRate": 300}),
        "skillMap": {k: _merged(v, {"autoAttack": False}, keep=True) for k, v in ei["skillMap"].items()},
        "players": [_player(p, duration, indirect) for p in players],
        "targets": [_target(t, i, players, duration) for i, t in enumerate(ei["targets"])],
    })


def time_end(log_name, duration_ms, tz=None):
    """"YYYY-MM-DD HH:MM:SS +HH:MM" of the fight's end, from the start time in the log's name."""
    start = start_time_from_name(log_name)
    if start is None:
        return NO_TIME
    try:
        # Through UTC, so a clock change during the fight shows in the end's offset.
        start = (start.replace(tzinfo=tz) if tz is not None else start).astimezone(datetime.timezone.utc)
        end = (start + datetime.timedelta(milliseconds=duration_ms)).astimezone(tz)
    except (OverflowError, ValueError, OSError):  # a name whose date the clock cannot hold
        return NO_TIME
    minutes = int(end.utcoffset().total_seconds()) // 60
    sign = "-" if minutes < 0 else "+"
    return f"{end:%Y-%m-%d %H:%M:%S} {sign}{abs(minutes) // 60:02d}:{abs(minutes) % 60:02d}"


def duration_text(ms):
    """"MMm SSs mmmms", as the tools print a fight's length."""
    return f"{ms // 60000:02d}m {ms // 1000 % 60:02d}s {ms % 1000:03d}ms"


def _merged(obj, added, keep=False):
    """A copy of `obj` with `added` (values already in `obj` win when `keep`), keys in sorted
    order like every object the module returns."""
    both = {**added, **obj} if keep else {**obj, **added}
    return dict(sorted(both.items()))


def _phase(wrapped):
    """The one fight-phase element of an EI per-phase array, or [] when the key is absent."""
    return wrapped[0] if wrapped else []


def _last(series):
    return series[-1] if series else 0


def _player(p, duration, indirect):
    condi = sum(e.get("totalDamage", 0) for e in _phase(p.get("totalDamageDist")) if e.get("indirectDamage"))
    dps_all = p["dpsAll"][0]
    power = max(dps_all["damage"] - condi, 0)
    active = _phase(p.get("activeTimes")) or 0
    scale = duration / active if active > 0 else 1.0  # no activity known: the fight is the span
    added = {
        "name": p["character_name"],
        "dpsAll": [_merged(dps_all, {"condiDamage": condi, "powerDamage": power})],
        "statsAll": [_merged(p["statsAll"][0], {"totalDmg": dps_all["damage"], "directDmg": power})],
        "buffUptimesActive": [_active_uptime(b, scale) for b in p.get("buffUptimes", [])],
    }
    if "dpsTargets" in p:
        power_series = p.get("targetPowerDamage1S", [])
        added["dpsTargets"] = [
            [_target_split(entry[0], _last(power_series[t][0]) if t < len(power_series) else 0)]
            for t, entry in enumerate(p["dpsTargets"])]
    if "damage1S" in p:
        added["powerDamage1S"] = [_power_series(p)]
    if "targetDamageDist" in p:
        extra = {"shieldDamage": 0, "critDamage": 0}
        added["targetDamageDist"] = [
            [[_merged(e, {"connectedHits": e["hits"], **extra}, keep=True) for e in _phase(per_target)]]
            for per_target in p["targetDamageDist"]]
    if "totalDamageTaken" in p:
        zeros = dict.fromkeys(("shieldDamage", "glance", "blocked", "evaded", "missed", "invulned", "interrupted"), 0)
        added["totalDamageTaken"] = [[
            _merged(e, {"connectedHits": e["hits"], **zeros, "indirectDamage": e["id"] in indirect}, keep=True)
            for e in _phase(p["totalDamageTaken"])]]
    return _merged(p, added)


def _target_split(entry, power):
    return _merged(entry, {"powerDamage": power, "condiDamage": max(entry["damage"] - power, 0), "breakbarDamage": 0})


def _power_series(p):
    """Per second: all damage minus the non-power part of the damage to each target."""
    total = p["damage1S"][0]
    per_target = zip(p.get("targetDamage1S", []), p.get("targetPowerDamage1S", []))
    condi = [0] * len(total)
    for damage, power in per_target:
        for i, (d, w) in enumerate(zip(damage[0], power[0])):
            condi[i] += d - w
    return [max(v - c, 0) for v, c in zip(total, condi)]


def _active_uptime(boon, scale):
    def scaled(data):
        uptime = data.get("uptime")
        if uptime is not None:
            uptime *= scale
            if boon["id"] not in STACK_COUNT_BOONS:
                uptime = min(uptime, 100.0)
        return _merged(data, {"uptime": uptime})
    return _merged(boon, {"buffData": [scaled(d) for d in boon["buffData"]]})


def _target(t, index, players, duration):
    profession = (t.get("profession") or "Unknown").replace(" ", "")
    replay = t.get("combatReplayData") or {}
    if "down" in replay and "dead" in replay:
        downs, deaths = len(replay["down"]), len(replay["dead"])
    else:
        stats = [p["statsTargets"][index][0] for p in players if index < len(p.get("statsTargets", []))]
        downs = sum(s.get("downed", 0) for s in stats)
        deaths = sum(s.get("killed", 0) for s in stats)
    defenses = _merged(_phase(t.get("defenses")) or {}, {"downCount": downs, "deadCount": deaths})
    absent_only = {"rotation": [], "firstAware": 0, "lastAware": duration}
    return _merged(_merged(t, absent_only, keep=True), {
        "name": f"{profession} pl-{t.get('instanceID', 0)}",
        "defenses": [defenses],
    })
