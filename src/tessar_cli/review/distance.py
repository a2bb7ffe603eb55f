"""Distance to the commander, from the replay's 300 ms positions (game units on the map's plane).

For every squad player: over every sample at which both it and the commander are on the map and
not dead, the median and 90th percentile of the distance between them and how many samples lay
within 600, 1200 and 2400 units. For every death of a squad player: the distance to the commander
when the down that led to it began, in three ranges, and whether the commander was dead then.

A night's median and percentile pool every sample of the night; each fight keeps them as a
histogram (fine bins near the tag, coarser far away) from which `distance_view` reads them.
"""

from itertools import chain

import numpy as np

from .common import account_name
from .status import dead_at, deaths, replay_tracks

RADII = (600, 1200, 2400)  # the "within" counts
ON_TAG, NEAR = 600, 5000  # a death up to 600 units away is on the tag, up to 5000 near, beyond away
RANGES = ("on tag", "near", "away")
# Upper edges of the histogram bins, each bin holding distances above the previous edge up to its
# own: 50-unit steps to 2500 (the night's median and percentile are read to within them there),
# then coarser; the last bin holds everything beyond 20000. The radii are edges, so the pooled
# "within" counts are exact.
EDGES = np.concatenate([np.arange(50, 2501, 50), np.arange(2750, 5001, 250), np.arange(6000, 10001, 1000),
                        [15000, 20000, np.inf]])
assert all(r in EDGES for r in RADII)


def commander_position(report):
    """The squad's commander, by position in `players`: the squad player with a commander tag, and of
    several the one with the most replay samples (then the first); None without one."""
    tagged = [i for i, p in enumerate(report["players"]) if p["in_squad"] and p["commander"]]
    if not tagged:
        return None
    tracks = replay_tracks(report)
    return max(tagged, key=lambda i: (len(tracks[i]["samples"]) if tracks else 0, -i))


def range_of(distance):
    return RANGES[0] if distance <= ON_TAG else RANGES[1] if distance <= NEAR else RANGES[2]


class _Track:
    """A track as arrays, with the mask of its samples at which the player was not dead."""

    def __init__(self, track, counted_deaths, log_end):
        count = len(track["samples"])
        samples = np.fromiter(chain.from_iterable(track["samples"]), dtype=np.float64, count=3 * count).reshape(-1, 3)
        self.t, self.x, self.y = samples[:, 0].astype(np.int64), samples[:, 1], samples[:, 2]
        self.track = track
        self.deaths, self.dead_from = deaths(track, counted_deaths, log_end)
        alive = np.ones(len(self.t), dtype=bool)
        for start, end in track["dead_intervals"]:
            alive &= (self.t < start) | (self.t > end)
        if self.dead_from is not None:
            alive &= self.t < self.dead_from
        self.alive = alive

    def at(self, time_ms):
        """The position at `time_ms`, between samples as the replay draws it, held before the first
        and after the last."""
        return np.interp(time_ms, self.t, self.x), np.interp(time_ms, self.t, self.y)


def fight_distance(report, squad):
    """Per squad player and per death, the distance to the commander; None without a commander or
    without the replay (the Report parsed without `replay`)."""
    lead = commander_position(report)
    tracks = replay_tracks(report)
    if lead is None or tracks is None:
        return None
    players = report["players"]
    poll = report["replay"]["poll_ms"]
    log_end = report["encounter"]["duration_ms"]
    arrays = {i: _Track(tracks[i], players[i]["deaths"], log_end) for i in squad}
    tag = arrays[lead]
    # Every track is sampled on multiples of the same interval: the commander's samples by index.
    first = tag.t[0] // poll if len(tag.t) else 0
    out_players, out_deaths = [], []
    for i in squad:
        if i == lead:
            continue
        track = arrays[i]
        index = track.t // poll - first
        shared = (index >= 0) & (index < len(tag.t)) & track.alive
        shared[shared] &= tag.alive[index[shared]]
        at = index[shared]
        d = np.hypot(track.x[shared] - tag.x[at], track.y[shared] - tag.y[at])
        d = np.sort(d[np.isfinite(d)])  # a corrupt position is no distance
        if len(d):
            out_players.append({"account": account_name(players[i]), "samples": len(d),
                                "median": _percentile(d, 0.5), "p90": _percentile(d, 0.9),
                                "within": np.searchsorted(d, RADII, side="right").tolist(),
                                "histogram": _histogram(d)})
        for death in track.deaths:
            out_deaths.append(_death(account_name(players[i]), death, track, tag))
    out_deaths.sort(key=lambda d: (d["time_ms"] is None, d["time_ms"] or 0, d["account"]))
    return {"players": out_players, "deaths": out_deaths}


def _percentile(ordered, q):
    """The `q` quantile of sorted distances, linear between the two samples around it."""
    at = q * (len(ordered) - 1)
    low = int(at)
    high = min(low + 1, len(ordered) - 1)
    return round(float(ordered[low] + (ordered[high] - ordered[low]) * (at - low)), 1)


def _histogram(ordered):
    """Counts per bin of sorted distances, without the empty bins at the end."""
    at_most = np.concatenate(([0], np.searchsorted(ordered, EDGES[:-1], side="right"), [len(ordered)]))
    counts = at_most[1:] - at_most[:-1]
    return counts[:np.flatnonzero(counts)[-1] + 1].tolist()


def _death(account, death, track, tag):
    out = {"account": account, "time_ms": death.time_ms, "distance": None, "range": None, "commander_dead": None}
    if death.time_ms is None or not len(track.t) or not len(tag.t):
        return out
    moment = death.down_ms
    commander_dead = dead_at(tag.track, tag.dead_from, moment)
    # A commander who left the map has no position; a dead one lies where he fell.
    if not commander_dead and not tag.t[0] <= moment <= tag.t[-1]:
        return {**out, "commander_dead": False}
    (x, y), (cx, cy) = track.at(moment), tag.at(moment)
    distance = round(float(np.hypot(x - cx, y - cy)), 1)
    return {**out, "distance": distance, "range": range_of(distance), "commander_dead": commander_dead}


def combine_distance(fight_distances):
    """The night's figures per account (samples, histogram and within counts summed, and its deaths
    counted by range) and every death, with the position of its fight in the night's list."""
    players, deaths_out = {}, []
    for fight, distance in enumerate(fight_distances):
        if distance is None:
            continue
        for p in distance["players"]:
            into = _night_player(players, p["account"])
            into["samples"] += p["samples"]
            into["within"] = [a + b for a, b in zip(into["within"], p["within"])]
            for k, n in enumerate(p["histogram"]):
                into["histogram"][k] += n
        for death in distance["deaths"]:
            deaths_out.append({"fight": fight, **death})
            _night_player(players, death["account"])["deaths"].append(death)
    return [dict(p, histogram=np.trim_zeros(np.array(p["histogram"]), "b").tolist())
            for _, p in sorted(players.items())], deaths_out


def _night_player(players, account):
    return players.setdefault(account, {"account": account, "samples": 0, "within": [0] * len(RADII),
                                        "histogram": [0] * len(EDGES), "deaths": []})


def quantile(histogram, q):
    """The `q` quantile of the distances a histogram counts, linear within the bin that holds it;
    the lower edge of the last, open bin."""
    counts = np.asarray(histogram, dtype=np.float64)
    total = counts.sum()
    if not total:
        return None
    cumulative = np.cumsum(counts)
    k = int(np.searchsorted(cumulative, q * total, side="left"))
    low = 0.0 if k == 0 else float(EDGES[k - 1])
    high = float(EDGES[k])
    if not np.isfinite(high):
        return low
    before = cumulative[k - 1] if k else 0.0
    return round(float(low + (high - low) * (q * total - before) / counts[k]), 1)


def distance_view(player):
    """The figures a player's distance sums show: samples, median and 90th percentile (exact in a
    fight, from the histogram over a night), the shares within each radius and, over a night, its
    deaths by range."""
    samples = player["samples"]
    exact = "median" in player
    view = {"account": player["account"], "samples": samples,
            "median": player["median"] if exact else quantile(player["histogram"], 0.5),
            "p90": player["p90"] if exact else quantile(player["histogram"], 0.9)}
    view.update({f"within_{r}": n / samples if samples else None for r, n in zip(RADII, player["within"])})
    if "deaths" in player:
        view["deaths"] = death_counts(player["deaths"])
    return view


def death_counts(deaths_list):
    """How many deaths fell in each range, how many had no distance, and how many came after the
    commander had died."""
    counts = dict.fromkeys(RANGES, 0)
    counts["unknown"] = 0
    for death in deaths_list:
        counts[death["range"] or "unknown"] += 1
    counts["commander_dead"] = sum(1 for d in deaths_list if d["commander_dead"])
    return counts
