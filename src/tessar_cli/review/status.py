"""Downs and deaths of a player from its replay track: when each death happened and when the down
that led to it began.

A dead interval still open when the recording stops is closed at the log's last event: the player
stayed dead to the end, past it too (the tracks' samples run on to the next poll). When the Report
counts more deaths than the track has dead intervals, the last down that ended after every
recorded death is taken as the one that led to the missing death, dead from its end on; deaths
that still have no place are kept without a time.
"""

from dataclasses import dataclass
from typing import Optional


@dataclass(frozen=True)
class Death:
    time_ms: Optional[int]  # when it died; None for a death the track does not place
    down_ms: Optional[int]  # when the down that led to it began (its death time without one)


def replay_tracks(report):
    """The replay track of each player, by position in `players`, or None when the Report has no
    replay or its tracks do not line up with its players."""
    replay = report.get("replay")
    players = report["players"]
    if replay is None or len(replay["tracks"]) < len(players):
        return None
    tracks = replay["tracks"][:len(players)]
    if any(not t["is_squad"] or t["name"] != p["character"] for t, p in zip(tracks, players)):
        return None
    return tracks


def deaths(track, counted, log_end):
    """The `counted` deaths of a player with this track (`counted` from the Report's `deaths`), in
    time order, and the time from which it stayed dead to the end (None when it did not);
    `log_end` is the time of the log's last event (the encounter's `duration_ms`)."""
    downs = track["down_intervals"]
    dead = track["dead_intervals"]
    down_before = {end: start for start, end in downs}  # a death closes the down it ends
    out = [Death(start, down_before.get(start, start)) for start, _ in dead]
    dead_from = next((start for start, end in dead if end >= log_end), None)
    if counted > len(dead):
        last = max((start for start, _ in dead), default=-1)
        open_downs = [(start, end) for start, end in downs if end > last]
        if open_downs:
            start, end = max(open_downs, key=lambda d: d[1])
            out.append(Death(end, start))
            dead_from = end
        out += [Death(None, None)] * (counted - len(out))
    return out, dead_from


def dead_at(track, dead_from, time_ms):
    """Whether the player was dead at `time_ms`."""
    return (dead_from is not None and time_ms >= dead_from) or any(
        start <= time_ms <= end for start, end in track["dead_intervals"])


def down_starts(track):
    return [start for start, _ in track["down_intervals"]]
