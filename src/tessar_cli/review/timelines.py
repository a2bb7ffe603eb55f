"""What the review needs over time that only the EI document carries: each player's first and last
activity, its Stability stacks as a step series and its damage taken per second. The native Report
has uptimes over the whole fight but no boon states at a moment, and per-second damage only with
the large per-target series beside it."""

from bisect import bisect_right

STABILITY_ID = 1122


def player_timelines(document):
    """One dict per player of an EI document (`tessar.parse_file_ei(path, timeseries=True)`), in the
    order of its `players`, which is the order of the same log's Report. Without `timeseries` the
    Stability states and damage series are None."""
    out = []
    for player in document["players"]:
        replay = player.get("combatReplayData", {})
        stability = next((b.get("states") for b in player.get("buffUptimes", ()) if b["id"] == STABILITY_ID), None)
        taken = player.get("damageTaken1S")
        out.append({"start_ms": replay.get("start", 0), "end_ms": replay.get("end", 0), "stability": stability,
                    "damage_taken": taken[0] if taken else None})
    return out


def value_at(states, time_ms):
    """The value of a step series of [time, value] points at `time_ms`: that of the last point at or
    before it, 0 before the first."""
    i = bisect_right([t for t, _ in states], time_ms)
    return states[i - 1][1] if i else 0
