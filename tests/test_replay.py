"""The native replay: tracks resampled on the 300 ms clock, their down and dead spans, the bounds."""

import math
import struct

import pytest

import tessar
from builder import SC, Log
from reallogs import all_real_logs

GREEN, RED = 2767, 707
ME, MATE, FOE, NPC = 0x10, 0x11, 0x20, 0x30


def position(time, addr, x, y, z=0.0):
    """A position event: x and y are the two halves of dst_agent, z the bits of value."""
    xy = struct.unpack("<Q", struct.pack("<ff", x, y))[0]
    return dict(time=time, is_statechange=SC.POSITION, src_agent=addr, dst_agent=xy,
                value=struct.unpack("<i", struct.pack("<f", z))[0])


def fight(events=(), start=0, mate_from=None):
    """ME records (green) beside MATE; FOE is a red enemy player and NPC an enemy creature. The log
    starts at `start` with the team changes (MATE's at `mate_from` when given, so its activity
    starts there); `events` follow in the given order."""
    log = Log()
    log.player(ME, character="Me", account=":Me.1")
    log.player(MATE, character="Mate", account=":Mate.2")
    log.player(FOE, character="Foe", account=":Foe.3", profession=2)
    log.npc(NPC, name="Guard")
    for addr, team in ((ME, GREEN), (MATE, GREEN), (FOE, RED), (NPC, RED)):
        time = mate_from if addr == MATE and mate_from is not None else start
        log.event(time=time, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=team)
    log.event(time=start, is_statechange=SC.POV, src_agent=ME)
    for e in events:
        log.event(**e)
    return log


def replay(log):
    return tessar.parse_bytes(log.to_bytes(), replay=True)["replay"]


def xs(track):
    return [(t, x) for t, x, _ in track["samples"]]


# An actor's activity starts with the earliest event it is the source of (ms after the log start,
# which the team changes at 0 set); the first sample is the first multiple of 300 from there.
@pytest.mark.parametrize("mate_from, events, expected", [
    # interpolation between two raw samples, ending with the first tick at or after the last one
    (0, [position(0, MATE, 0, 0), position(1000, MATE, 100, 0)],
     [(0, 0), (300, 30), (600, 60), (900, 90), (1200, 100)]),
    # a single raw sample holds its position from the activity start on
    (0, [position(1000, MATE, 7, 0)], [(0, 7), (300, 7), (600, 7), (900, 7), (1200, 7)]),
    # activity from 1000 ms: first sample at 1200 ms
    (1000, [position(1100, MATE, 5, 0), position(1700, MATE, 11, 0)], [(1200, 6), (1500, 9), (1800, 11)]),
    # activity from 900 ms, a multiple of 300: the first sample is at 900 ms
    (900, [position(900, MATE, 1, 0), position(950, MATE, 2, 0)], [(900, 1), (1200, 2)]),
    # raw samples out of order are sorted by time; equal times keep their order
    (0, [position(600, MATE, 60, 0), position(0, MATE, 0, 0), position(600, MATE, 99, 0)],
     [(0, 0), (300, 30), (600, 99)]),
    # a position timed an hour after the log's last event is corrupt: the track ends with the fight
    (0, [position(0, MATE, 0, 0), position(3_600_000, MATE, 50, 0), position(600, MATE, 6, 0)],
     [(0, 0), (300, 3), (600, 6)]),
])
def test_sampling(mate_from, events, expected):
    tracks = replay(fight(events, mate_from=mate_from))["tracks"]
    assert xs(tracks[1]) == [(t, pytest.approx(x, abs=1e-5)) for t, x in expected]


def test_interpolation_is_in_32_bit_floats():
    events = [position(0, MATE, 0.1, 1e8), position(900, MATE, 0.7, 1e8 + 64)]
    (t, x, y) = replay(fight(events))["tracks"][1]["samples"][1]
    w = struct.unpack("<f", struct.pack("<f", 300 / 900))[0]
    as_f32 = lambda v: struct.unpack("<f", struct.pack("<f", v))[0]
    x0, x1 = as_f32(0.1), as_f32(0.7)
    assert t == 300
    assert x == as_f32(x0 + as_f32(w * as_f32(x1 - x0)))
    assert y == as_f32(1e8 + as_f32(w * 64.0))


def test_times_are_relative_to_the_log_start():
    tracks = replay(fight([position(50_700, MATE, 3, 4)], start=50_000, mate_from=50_600))["tracks"]
    assert tracks[1]["samples"] == [[600, 3.0, 4.0], [900, 3.0, 4.0]]


def test_tracks_players_then_enemy_players_with_their_spans():
    events = [
        dict(time=10, is_statechange=SC.MARKER, src_agent=ME, value=8, buff=1),  # ME tags up
        position(0, NPC, 1, 1),
        dict(time=5000, is_statechange=SC.CHANGE_DOWN, src_agent=FOE),
        dict(time=8000, is_statechange=SC.CHANGE_DEAD, src_agent=FOE),
        dict(time=20000, is_statechange=SC.CHANGE_UP, src_agent=FOE),
        dict(time=30000, is_statechange=SC.CHANGE_DOWN, src_agent=FOE),
        dict(time=40000, is_statechange=SC.HEALTH_UPDATE, src_agent=NPC),  # the log's last event
    ]
    r = replay(fight(events))
    assert r["poll_ms"] == 300
    assert [(t["name"], t["team"], t["is_squad"], t["commander"]) for t in r["tracks"]] == [
        ("Me", "green", True, True), ("Mate", "green", True, False), ("Foe", "red", False, False)]
    foe = r["tracks"][2]
    # No position: no samples, but the spans are there; the down at 30 s closes at the log's end.
    assert foe["samples"] == []
    assert foe["down_intervals"] == [[5000, 8000], [30000, 40000]]
    assert foe["dead_intervals"] == [[8000, 20000]]
    # The creature's position is not part of any track, so there are no bounds.
    assert r["bounds"] == {"max_x": 0.0, "max_y": 0.0, "min_x": 0.0, "min_y": 0.0}


@pytest.mark.parametrize("points, bounds", [
    ([(ME, 10.5, -3.0)], (10.5, -3.0, 10.5, -3.0)),
    ([(ME, 1.0, 2.0), (FOE, -4.0, 8.0)], (-4.0, 2.0, 1.0, 8.0)),
    # a NaN coordinate is passed over
    ([(ME, math.nan, 2.0), (FOE, -4.0, math.nan)], (-4.0, 2.0, -4.0, 2.0)),
    # only NaN: no finite extent
    ([(ME, math.nan, math.nan)], (0.0, 0.0, 0.0, 0.0)),
])
def test_bounds(points, bounds):
    r = replay(fight([position(0, addr, x, y) for addr, x, y in points]))
    assert [r["bounds"][k] for k in ("min_x", "min_y", "max_x", "max_y")] == list(bounds)


def test_samples_with_nan_are_null():
    assert replay(fight([position(0, ME, math.nan, 1.0)]))["tracks"][0]["samples"] == [[0, None, 1.0]]


def test_replay_only_with_its_flag():
    data = fight([position(0, ME, 1, 1)]).to_bytes()
    assert "replay" not in tessar.parse_bytes(data)
    assert list(tessar.parse_bytes(data, replay=True)["replay"]) == ["bounds", "poll_ms", "tracks"]


@pytest.mark.parametrize("path", all_real_logs()[1:], ids=lambda p: p.name)
def test_real_logs_samples_ascend_on_the_clock(path):
    r = tessar.parse_file(str(path), replay=True)["replay"]
    for track in r["tracks"]:
        times = [s[0] for s in track["samples"]]
        assert times == sorted(set(times))
        assert all(t % 300 == 0 for t in times[1:])


@pytest.mark.parametrize("path", all_real_logs()[1:], ids=lambda p: p.name)
def test_real_logs_every_counted_down_and_death_has_its_span(path):
    """The figures a replay shows agree with the Report's counts. A log may hold a down state change
    that no downing strike goes with (a down the Report does not count), never the other way round."""
    report = tessar.parse_file(str(path), replay=True)
    ei_players = tessar.parse_file_ei(str(path))["players"]
    for player, track, ei_player in zip(report["players"], report["replay"]["tracks"], ei_players):
        assert len(track["down_intervals"]) >= player["downs_taken"]
        assert len(track["dead_intervals"]) == player["deaths"]
        spans = ei_player["combatReplayData"]
        assert (spans["down"], spans["dead"]) == (track["down_intervals"], track["dead_intervals"])
        assert all(start <= end <= report["encounter"]["duration_ms"]
                   for start, end in track["down_intervals"] + track["dead_intervals"])
