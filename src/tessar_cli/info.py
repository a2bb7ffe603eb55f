"""`tessar info`: the facts of one fight that a person reads at a glance."""

from collections import Counter

from .logfiles import fight_start
from .night.summary import WVW_ENCOUNTER_ID


def info_lines(report, log_name):
    enc = report["encounter"]
    players = report["players"]
    squad = sum(p["in_squad"] for p in players)
    outside = len(players) - squad
    teams = Counter(e["team"] for e in report["enemies"] if e["is_player"])
    others = sum(not e["is_player"] for e in report["enemies"])
    enemies = f"{_count(sum(teams.values()), 'player')} ({', '.join(f'{n} {t}' for t, n in teams.most_common())})"
    if others:
        enemies += f" and {_count(others, 'non-player actor')}"
    start = fight_start(enc.get("start_unix"), log_name)
    clock = "local time" if "start_unix" in enc else "recorder's local time"
    kind = ("WvW fight" if enc["encounter_id"] == WVW_ENCOUNTER_ID
            else f"not a WvW fight (encounter id {enc['encounter_id']}: a raid, strike or other log)")
    rows = [
        ("kind", kind),
        ("map", enc["map"]),
        ("start", f"{start:%Y-%m-%d %H:%M:%S} ({clock})" if start else None),
        ("duration", _minutes(enc["duration_ms"])),
        ("squad", _count(squad, "player") + (f" (and {outside} not in the squad)" if outside else "")),
        ("enemies", enemies),
        ("recorded by", enc["recorded_by"] or "unknown"),
        ("build", enc["build"]),
    ]
    return [f"{key:<12}{value}" for key, value in rows if value is not None]


def _minutes(ms):
    minutes, ms = divmod(ms, 60000)
    return f"{minutes}m {ms / 1000:04.1f}s" if minutes else f"{ms / 1000:.1f}s"


def _count(n, noun):
    return f"{n} {noun}" + ("" if n == 1 else "s")
