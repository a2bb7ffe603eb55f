"""The squad timeline, the players' per-second series and dps_targets, and the cast rotation with
its aftercast summary, on built logs whose expected numbers are worked out beside the events."""

import pytest

import tessar
from builder import SC, Log
from reallogs import all_real_logs

RED, BLUE = 697, 432
ME, ME_ALT, ALLY = 0x100, 0x102, 0x101      # ME_ALT is a second agent of ME's account
FOE, FOE2 = 0x200, 0x201                    # enemy players on the blue team
PET, CRITTER = 0x300, 0x400                 # ME's pet (red team) and an agent nobody lists
START = 10_000                              # log start; event times below are relative to it
ME_INSTANCE = 7

BLEEDING = 736                              # a condition
STRIKE, OTHER = 5000, 5001
DODGE, RESURRECT = 23275, 1066
CLASSIC, NEW = "20260430", "20260501"


def fight(events, length=2000, build=CLASSIC):
    """ME records on the red team with ALLY; FOE2 and FOE are blue (FOE2 listed first, so enemy
    order and enemy id order differ). `events` take times relative to START; the log ends at
    START + length."""
    log = Log(build=build)
    log.player(ME, character="Me", account=":Me.1000")
    log.player(ALLY, character="Ally", account=":Ally.1001")
    log.player(ME_ALT, character="Me", account=":Me.1000")
    log.player(FOE2, character="Foe2", account=":Foe2.2001")
    log.player(FOE, character="Foe", account=":Foe.2000")
    log.npc(PET, name="Pet")
    log.npc(CRITTER, name="Critter")
    log.event(time=START, src_agent=ME, src_instance_id=ME_INSTANCE, is_statechange=SC.POV)
    for addr, team in ((ME, RED), (ALLY, RED), (ME_ALT, RED), (PET, RED), (FOE, BLUE), (FOE2, BLUE)):
        log.event(time=START, src_agent=addr, value=team, is_statechange=SC.TEAM_CHANGE)
    for fields in events:
        log.event(**{**fields, "time": START + fields["time"]})
    log.event(time=START + length, src_agent=ME, is_statechange=SC.HEALTH_UPDATE)
    return log


def parse(log, **flags):
    return tessar.parse_bytes(log.to_bytes(), **flags)


def player(report, character):
    return next(p for p in report["players"] if p["character"] == character)


def hit(t, amount, src=ME, dst=FOE, skill=STRIKE, **extra):
    return dict(time=t, src_agent=src, dst_agent=dst, value=amount, skill_id=skill, iff=1, **extra)


def tick(t, amount, src=ME, dst=FOE, skill=BLEEDING):
    return dict(time=t, src_agent=src, dst_agent=dst, buff=1, buff_damage=amount, skill_id=skill, iff=1)


# --- bucket rules: the timeline counts whole seconds, the series round up ---------------------------

# Amounts are powers of ten so each bucket's sum shows which hits fell into it. The hit at -500
# comes after the first event but is older: it belongs to bucket 0 of both.
EDGE_HITS = [(0, 1), (999, 10), (1000, 100), (1001, 1000), (1999, 10_000), (2000, 100_000), (-500, 2)]


@pytest.mark.parametrize("length, extra, timeline, series", [
    # 2000 ms: 3 timeline buckets (0..999, 1000..1999, 2000..2999) and 3 series buckets (0,
    # 1..1000, 1001..2000). Two late hits logged before the last event: +2500 is still in timeline
    # bucket 2 but past the series' last bucket; +3000 is past both.
    (2000, [(2500, 1_000_000), (3000, 7_000_000)], [13, 11_100, 1_100_000], [3, 113, 111_113]),
    # 2001 ms: still 3 timeline buckets, but 4 series buckets; +2001 is timeline bucket 2 and
    # series bucket 3.
    (2001, [(2001, 1_000_000)], [13, 11_100, 1_100_000], [3, 113, 111_113, 1_111_113]),
])
def test_bucket_edges_of_timeline_and_series(length, extra, timeline, series):
    report = parse(fight([hit(t, a) for t, a in EDGE_HITS + extra], length=length), timeseries=True)
    assert report["timeline"]["resolution_ms"] == 1000
    assert report["timeline"]["per_second"]["squad_damage"] == timeline
    assert player(report, "Me")["per_second"]["damage"] == series


@pytest.mark.parametrize("build, cc", [(CLASSIC, [0, 1, 0]), (NEW, [0, 2, 0])])
def test_timeline_downs_and_crowd_control(build, cc):
    events = [
        hit(1500, 500, result=9),              # ME downs FOE: damage and a down
        hit(1600, 0, src=FOE2, result=9),      # an enemy downs another enemy: still a down
        hit(1700, 0, src=FOE, dst=ALLY, result=9),  # a squad member downed: not in the timeline
        hit(1100, 300, result=12),             # direct crowd control: counted, its amount is not damage
        hit(1200, 0, result=12, buff=1),       # crowd control on a buff event: new encoding only
        hit(1300, 0, src=FOE, dst=ME, result=12),   # crowd control on us: not ours
        hit(500, 70, result=10),               # a channel tick (result 10) is no damage
    ]
    per_second = parse(fight(events, build=build))["timeline"]["per_second"]
    assert per_second == {"squad_damage": [0, 500, 0], "cc_applied": cc, "downs": [0, 2, 0]}


# --- the players' series --------------------------------------------------------------------------

def test_series_split_by_target_and_power():
    # 2000 ms fight, series buckets 0, 1..1000, 1001..2000.
    events = [
        tick(500, 200, dst=FOE2),              # condition to FOE2: damage, not power
        hit(1500, 300, dst=FOE),               # power to FOE
        hit(200, 50, src=FOE, dst=ME),         # taken, power
        tick(300, 20, src=FOE, dst=ME),        # taken, condition
        hit(400, 7, src=ALLY, dst=ME_ALT),     # from an ally, to ME's second agent: taken, power
        hit(1200, 3, src=ME, dst=ME),          # from itself: taken, power
    ]
    report = parse(fight(events), timeseries=True)
    me = player(report, "Me")
    assert me["per_second"] == {
        "damage": [0, 200, 500],
        "damage_taken": [0, 77, 80],
        "power_damage_taken": [0, 57, 60],
        "per_target": [  # ascending enemy id, whatever the order of first damage or of the enemy list
            {"enemy_id": FOE, "damage": [0, 0, 300], "power_damage": [0, 0, 300]},
            {"enemy_id": FOE2, "damage": [0, 200, 200], "power_damage": [0, 0, 0]},
        ],
    }
    assert me["dps_targets"] == [
        {"enemy_id": FOE, "damage": 300, "dps": 150.0},
        {"enemy_id": FOE2, "damage": 200, "dps": 100.0},
    ]
    # ALLY hit only a squad member: zeros, no targets, and no dps_targets key at all.
    ally = player(report, "Ally")
    assert ally["per_second"] == {"damage": [0, 0, 0], "damage_taken": [0, 0, 0],
                                  "power_damage_taken": [0, 0, 0], "per_target": []}
    assert "dps_targets" not in ally
    assert "per_second" not in player(parse(fight(events)), "Me")


@pytest.mark.parametrize("length, damage, dps", [
    (500, [0, 300], 300.0),     # divides by 1.0 s, not 0.5 s
    (0, [300], 300.0),          # one event time: one bucket
    (3000, [0, 300, 300, 300], 100.0),
])
def test_short_fights_and_dps(length, damage, dps):
    report = parse(fight([hit(0 if length == 0 else 100, 300)], length=length), timeseries=True)
    me = player(report, "Me")
    assert me["per_second"]["damage"] == damage
    assert me["dps_targets"] == [{"enemy_id": FOE, "damage": 300, "dps": dps}]


def test_minion_hits_count_for_their_master():
    # The pet (red team, master instance = ME's) hits FOE and an agent nobody lists; both count
    # for ME, the second under the agent's own address. What the pet takes is not ME's.
    pet = dict(src_agent=PET, src_master_instance_id=ME_INSTANCE, iff=1)
    events = [
        dict(time=300, dst_agent=FOE, value=40, skill_id=STRIKE, **pet),
        dict(time=1300, dst_agent=CRITTER, buff=1, buff_damage=9, skill_id=BLEEDING, **pet),
        hit(800, 60, src=FOE, dst=PET),
    ]
    report = parse(fight(events), timeseries=True)
    me = player(report, "Me")
    assert me["per_second"]["damage"] == [0, 40, 49]
    assert me["per_second"]["damage_taken"] == [0, 0, 0]
    assert me["per_second"]["per_target"] == [
        {"enemy_id": FOE, "damage": [0, 40, 40], "power_damage": [0, 40, 40]},
        {"enemy_id": CRITTER, "damage": [0, 0, 9], "power_damage": [0, 0, 0]},
    ]
    assert [t["damage"] for t in me["dps_targets"]] == [40, 9]
    assert report["timeline"]["per_second"]["squad_damage"] == [40, 9, 0]


# --- rotation -------------------------------------------------------------------------------------

def act(t, kind, skill=STRIKE, value=0, scaled=0, src=ME):
    """An activation: kind 1/2 start a cast (2 under quickness), 3 to 6 end one. The encoding is
    filled in by `encode`."""
    return dict(time=t, src_agent=src, skill_id=skill, value=value, buff_damage=scaled, is_activation=kind)


def encode(event, build):
    if build == NEW:
        return {**event, "is_statechange": SC.CAST_END if event["is_activation"] >= 3 else SC.CAST_START}
    return event


NO_AFTERCAST = (0, 0, 0, 0)

# (events, fight length, {skill: [(cast_time_ms, duration_ms, time_gained_ms, quickness)]},
#  aftercast as (saved_count, saved_ms, wasted_count, wasted_ms))
ROTATION_CASES = {
    "unfinished cut by the log end": (
        [act(1800, 1, value=1000)], 2000, {STRIKE: [(1800, 200, 0, 0.0)]}, NO_AFTERCAST),
    "unfinished under quickness": (
        [act(0, 2, value=600)], 2000, {STRIKE: [(0, 600, 0, 1.0)]}, NO_AFTERCAST),
    "unfinished dodge lasts 750 ms": (
        [act(100, 1, DODGE)], 2000, {DODGE: [(100, 750, 0, 0.0)]}, NO_AFTERCAST),
    "unfinished dodge cut by the log end": (
        [act(1500, 1, DODGE)], 2000, {DODGE: [(1500, 500, 0, 0.0)]}, NO_AFTERCAST),
    # The first STRIKE start is unfinished (another start follows) and is cut to 10 ms after the
    # next cast of any skill: 100 -> 410. The second is cut by OTHER at 500: 400 -> 510. OTHER
    # expected 500 ms, ended after 300: 200 ms saved.
    "two starts in a row, trimmed to the next cast": (
        [act(100, 1, value=1000), act(400, 1, value=1000), act(500, 1, OTHER, value=500),
         act(800, 3, OTHER, value=300)],
        3000, {STRIKE: [(100, 310, 0, 0.0), (400, 110, 0, 0.0)], OTHER: [(500, 300, 200, 0.0)]},
        (1, 200, 0, 0)),
    # The end's value is within 10 ms of the measured 500: it is the duration and its scaled value
    # 765 gives r = 1.5; time gained = round(1000 / 1.5) - 510 = 157.
    "end value 10 ms off the elapsed time is trusted": (
        [act(0, 1, value=1000), act(500, 3, value=510, scaled=765)], 2000,
        {STRIKE: [(0, 510, 157, 1.0)]}, (1, 157, 0, 0)),
    # 11 ms off: the measured 500 ms is used, the scaled value ignored.
    "end value 11 ms off the elapsed time is not": (
        [act(0, 1, value=1000), act(500, 3, value=511, scaled=765)], 2000,
        {STRIKE: [(0, 500, 500, 0.0)]}, (1, 500, 0, 0)),
    # r = scaled / duration; saved time = round(expected / r) - duration, at least 0.
    "quickness r=1.5": (
        [act(0, 1, value=1000), act(1000, 3, value=1000, scaled=1500)], 2000,
        {STRIKE: [(0, 1000, 0, 1.0)]}, (1, 0, 0, 0)),
    "slow r=0.7": (
        [act(0, 1, value=1000), act(1000, 3, value=1000, scaled=700)], 2000,
        {STRIKE: [(0, 1000, 429, -0.5)]}, (1, 429, 0, 0)),
    "slow r=0.4 clamps": (
        [act(0, 1, value=1000), act(1000, 3, value=1000, scaled=400)], 2000,
        {STRIKE: [(0, 1000, 1500, -1.0)]}, (1, 1500, 0, 0)),
    # r = 2: 1001 / 2 = 500.5 rounds to the even 500, so nothing is saved.
    "time gained rounds half to even": (
        [act(0, 1, value=1001), act(500, 3, value=500, scaled=1000)], 2000,
        {STRIKE: [(0, 500, 0, 1.0)]}, (1, 0, 0, 0)),
    "cancelled cast": (
        [act(100, 1, value=2000), act(900, 4, value=800)], 2000,
        {STRIKE: [(100, 800, -800, 0.0)]}, (0, 0, 1, 800)),
    "reset cast": (
        [act(100, 1, value=2000), act(900, 5, value=800)], 2000,
        {STRIKE: [(100, 800, 0, 0.0)]}, NO_AFTERCAST),
    "resurrect ended early is not saved": (
        [act(0, 1, RESURRECT, value=3000), act(2000, 3, RESURRECT, value=2000)], 2500,
        {RESURRECT: [(0, 2000, 0, 0.0)]}, NO_AFTERCAST),
    # An end at 300 of an 800 ms cast began at -500: kept (slow, r = 0.5, 800 saved) but not in
    # the aftercast. An end at 1500 of an 800 ms cast would have begun inside the log: dropped.
    "orphan ends": (
        [act(300, 3, value=800, scaled=400), act(1500, 3, OTHER, value=800)], 2000,
        {STRIKE: [(-500, 800, 800, -0.833)]}, NO_AFTERCAST),
    "a 1 ms cast is dropped": (
        [act(100, 1, value=500), act(101, 3, value=1)], 2000, {}, NO_AFTERCAST),
    # A start on one agent of the account and its end on the other make one cast; the pet's
    # activations are not ME's.
    "agents of one account pair up, minions are ignored": (
        [act(100, 1, value=1000), act(700, 6, value=600, src=ME_ALT), act(200, 1, OTHER, value=400, src=PET)],
        2000, {STRIKE: [(100, 600, 400, 0.0)]}, (1, 400, 0, 0)),
}


@pytest.mark.parametrize("build", [CLASSIC, NEW])
@pytest.mark.parametrize("events, length, rotation, aftercast", ROTATION_CASES.values(), ids=list(ROTATION_CASES))
def test_rotation(build, events, length, rotation, aftercast):
    me = player(parse(fight([encode(e, build) for e in events], length=length, build=build), rotation=True), "Me")
    got = {s["skill_id"]: [(c["cast_time_ms"], c["duration_ms"], c["time_gained_ms"], c["quickness"])
                           for c in s["casts"]] for s in me["rotation"]}
    assert got == rotation
    assert [s["skill_id"] for s in me["rotation"]] == sorted(rotation)
    a = me["aftercast"]
    assert (a["saved_count"], a["saved_ms"], a["wasted_count"], a["wasted_ms"]) == aftercast


@pytest.mark.parametrize("build, event", [
    (CLASSIC, {**act(100, 1, value=500), "is_statechange": SC.CAST_START}),   # a state change
    (NEW, act(100, 1, value=500)),                                            # the old form
])
def test_activations_of_the_other_encoding_are_ignored(build, event):
    me = player(parse(fight([event], build=build), rotation=True), "Me")
    assert me["rotation"] == []


def test_rotation_block_only_with_its_flag_and_casts_carry_four_keys():
    log = fight([act(0, 1, value=1000), act(1000, 4, value=1000)])
    assert "rotation" not in player(parse(log), "Me")
    me = player(parse(log, rotation=True), "Me")
    assert me["rotation"] == [{"skill_id": STRIKE, "casts": [
        {"cast_time_ms": 0, "duration_ms": 1000, "quickness": 0.0, "time_gained_ms": -1000}]}]
    assert player(parse(log), "Me")["aftercast"]["wasted_ms"] == 1000  # computed without the flag too


# --- real logs: series, timeline and damage totals agree ------------------------------------------

@pytest.mark.parametrize("path", [p for p in all_real_logs() if "revision0" not in p.name], ids=lambda p: p.name)
def test_real_logs_series_add_up(path):
    # These logs are in time order, so no hit falls past the last bucket and every total matches.
    report = tessar.parse_file(str(path), timeseries=True, rotation=True)
    duration = report["encounter"]["duration_ms"]
    assert all(len(s) == duration // 1000 + 1 for s in report["timeline"]["per_second"].values())
    assert sum(report["timeline"]["per_second"]["squad_damage"]) == sum(p["damage"]["total"] for p in report["players"])
    for p in report["players"]:
        ps = p["per_second"]
        damage = ps["damage"]
        assert len(damage) == -(-duration // 1000) + 1
        assert all(a <= b for a, b in zip(damage, damage[1:]))
        assert damage[-1] == p["damage"]["total"]
        assert sum(t["damage"] for t in p.get("dps_targets", [])) == damage[-1]
        assert [t["enemy_id"] for t in ps["per_target"]] == sorted(t["enemy_id"] for t in ps["per_target"])
        for skill in p["rotation"]:
            starts = [c["cast_time_ms"] for c in skill["casts"]]
            assert starts == sorted(starts)
