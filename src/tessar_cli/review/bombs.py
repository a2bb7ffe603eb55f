"""The bombs: the enemy's pushes that hurt the squad most, and how fast the squad fell and finished.

The squad's incoming damage is summed per second (what every squad player took, from any source),
and every run of three consecutive seconds is a window; the worst windows that do not overlap
are the fight's bombs, each with its time, its damage, the squad's downs that began in it and the
share of the squad's players on the map who carried Stability at its start. Beside them: the time
to the squad's first down and first death, and how many of the enemy's downs the squad finished.
"""

import numpy as np

from .status import deaths, down_starts, replay_tracks
from .timelines import value_at

WINDOW_S = 3
WORST = 5


def fight_bombs(report, squad, timelines):
    """The fight's worst windows (None without the players' damage series, which come with the EI
    timelines), the squad's first down and death (None without the replay) and the enemy players'
    downs and the squad's kills of them (None without the per-target blocks)."""
    players = report["players"]
    tracks = replay_tracks(report)
    downs = sorted(t for i in squad for t in down_starts(tracks[i])) if tracks else None
    log_end = report["encounter"]["duration_ms"]
    died = sorted(d.time_ms for i in squad for d in deaths(tracks[i], players[i]["deaths"], log_end)[0]
                  if d.time_ms is not None) if tracks else None
    windows = None
    if timelines is not None and all(timelines[i]["damage_taken"] is not None for i in squad):
        per_second = _incoming(timelines, squad)
        windows = []
        for start in _worst_windows(per_second):
            start_ms = start * 1000
            windows.append({
                "time_ms": start_ms,
                "damage": int(per_second[start:start + WINDOW_S].sum()),
                "downs": None if downs is None else sum(1 for t in downs if start_ms < t <= start_ms + WINDOW_S * 1000),
                "stability": _stability_share(timelines, squad, start_ms)})
    enemy_downs, squad_kills = _finishing(report, squad)
    return {"windows": windows,
            "first_down_ms": downs[0] if downs else None,
            "first_death_ms": died[0] if died else None,
            "enemy_downs": enemy_downs, "squad_kills": squad_kills}


def _finishing(report, squad):
    """The downs of enemy players by anyone on the squad's side and the squad's kills of enemy
    players, from the per-target blocks; (None, None) without them. Kills of guards and other
    creatures are no finished downs."""
    players = report["players"]
    if not all("per_target" in p for p in players):
        return None, None
    enemy_players = {e["id"] for e in report["enemies"] if e["is_player"]}

    def count(who, field):
        return sum(t[field] for p in who for t in p["per_target"] if t["enemy_id"] in enemy_players)
    return count(players, "downed"), count([players[i] for i in squad], "killed")


def _incoming(timelines, squad):
    """The squad's damage taken per second: element j holds what came in after second j up to
    second j + 1. The module's series are running sums whose first bucket holds only the log's
    first moment; it is counted with the first second."""
    length = max((len(timelines[i]["damage_taken"]) for i in squad), default=0)
    total = np.zeros(length, dtype=np.int64)
    for i in squad:
        series = np.asarray(timelines[i]["damage_taken"], dtype=np.int64)
        total[:len(series)] += np.diff(series, prepend=0)
    if len(total) > 1:
        total[1] += total[0]
        total = total[1:]
    return total


def _worst_windows(per_second):
    """The starts of the worst windows that do not overlap, worst first (the earlier of equals);
    windows without damage are none. A fight shorter than a window is one window."""
    if not len(per_second):
        return []
    sums = np.convolve(per_second, np.ones(WINDOW_S, dtype=np.int64), mode="valid") if len(per_second) >= WINDOW_S \
        else np.array([per_second.sum()])
    picked = []
    for start in sorted(range(len(sums)), key=lambda s: (-sums[s], s)):
        if sums[start] <= 0 or len(picked) == WORST:
            break
        if all(abs(start - other) >= WINDOW_S for other in picked):
            picked.append(start)
    return picked


def _stability_share(timelines, squad, time_ms):
    """The share of the squad's players on the map at `time_ms` who carried Stability then; None
    when no player was there or the Stability states are missing."""
    present = [i for i in squad if timelines[i]["start_ms"] <= time_ms <= timelines[i]["end_ms"]]
    if not present or any(timelines[i]["stability"] is None for i in present):
        return None
    return sum(1 for i in present if value_at(timelines[i]["stability"], time_ms) > 0) / len(present)


def kill_share(bombs):
    """The enemy players' downs the squad turned into kills, as a share of those downs; a kill of an
    enemy downed before the recording began has no down in it, so the share stops at 1."""
    if not bombs["enemy_downs"] or bombs["squad_kills"] is None:
        return None
    return min(1.0, bombs["squad_kills"] / bombs["enemy_downs"])
