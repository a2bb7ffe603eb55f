"""Downs, kills, downs taken and deaths, and the contribution windows before every down: who did
what to the victim between its last full health (less a 2 s lead) and the down."""

import pytest

import tessar
from builder import SC, Log
from reallogs import real_log

A, B = 0x100, 0x200        # our players; A records
E, E2 = 0x300, 0x310       # enemy players
PET = 0x400                # A's pet, on our team, in no actor list
STRANGER = 0x500           # a world NPC on no team, in no actor list
OURS, THEIRS = 1, 2
IID = {A: 10, B: 11, E: 20, E2: 21, PET: 30}
START = 1000               # log start: the time of the first event


def fight(*events, build="20260430"):
    """Two squad players, two enemy players, A's pet and a stranger; every agent is seen under its
    instance id at the log start. `events` are written in the order given."""
    log = Log(build=build)
    log.player(A, character="Alpha", account=":Alpha.1000")
    log.player(B, character="Bravo", account=":Bravo.1000")
    log.player(E, character="Echo", account=":Echo.2000")
    log.player(E2, character="Eagle", account=":Eagle.2000")
    log.npc(PET, name="Pet")
    log.npc(STRANGER, name="Stranger")
    log.event(time=START, is_statechange=SC.POV, src_agent=A)
    for addr, team in ((A, OURS), (B, OURS), (PET, OURS), (E, THEIRS), (E2, THEIRS)):
        log.event(time=START, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=team)
    for addr, iid in IID.items():
        log.event(time=START, is_statechange=SC.ENTER_COMBAT, src_agent=addr, src_instance_id=iid)
    for fields in events:
        log.event(**fields)
    return log


def hit(time, src, dst, amount, **fields):
    return dict(time=time, src_agent=src, dst_agent=dst, value=amount, iff=1,
                src_instance_id=IID.get(src, 0), dst_instance_id=IID.get(dst, 0)) | fields


def down(time, src, dst, result=9):
    return hit(time, src, dst, 0, result=result)


def health(time, agent, hundredths):
    return dict(time=time, is_statechange=SC.HEALTH_UPDATE, src_agent=agent, dst_agent=hundredths)


def players(log, **flags):
    report = tessar.parse_bytes(log.to_bytes(), **flags)
    return {p["character"]: p for p in report["players"]}


def contribution(damage=0, cc=0, strips=0, movement_impairing=0):
    return dict(damage=damage, cc=cc, strips=strips, movement_impairing=movement_impairing)


# --- counting downs, kills, downs taken and deaths -----------------------------------------------

def test_downs_kills_downs_taken_and_deaths():
    p = players(fight(
        down(2000, A, E),
        down(2100, A, E, result=8),
        # The pet's killing blow is its master's.
        hit(2200, PET, E2, 0, result=8, src_master_instance_id=IID[A]),
        # Enemies downing enemies count for nobody.
        down(2300, E2, E),
        # Going down counts whoever caused it.
        down(2400, E, B),
        down(2500, STRANGER, B),
        dict(time=2600, is_statechange=SC.CHANGE_DEAD, src_agent=B),
        # An enemy's death is not ours to count.
        dict(time=2600, is_statechange=SC.CHANGE_DEAD, src_agent=E),
    ))
    counts = lambda q: (q["downs_dealt"], q["kills_dealt"], q["downs_taken"], q["deaths"])
    assert counts(p["Alpha"]) == (1, 2, 0, 0)
    assert counts(p["Bravo"]) == (0, 0, 2, 1)
    assert set(p) == {"Alpha", "Bravo"}


@pytest.mark.parametrize("fields", [
    dict(is_buff_remove=1, skill_id=740),   # all stacks removed: `result` counts the nine stacks
    dict(is_buff_remove=2, skill_id=740),
    dict(is_activation=3, skill_id=5508),   # a cast's end
], ids=["removal of all stacks", "removal of one stack", "cast"])
def test_only_strikes_down_or_kill(fields):
    """The down and killing-blow codes mean nothing on other combat records: a buff removal of nine
    stacks (seen on squad players of a real fight) is no down."""
    p = players(fight(*(hit(2000 + result, src, dst, 0, result=result) | fields
                        for result in (8, 9) for src, dst in ((A, E), (B, B), (E, A)))))
    counts = lambda q: (q["downs_dealt"], q["kills_dealt"], q["downs_taken"], q["downed_by"])
    assert counts(p["Alpha"]) == counts(p["Bravo"]) == (0, 0, 0, contribution())


# --- window bounds -------------------------------------------------------------------------------

@pytest.mark.parametrize("full_at_25000, expected", [
    # Windows: [8000, 15000]; empty (floor 17100 > 16000); [23000, 30000].
    (True, 10 + 100 + 10_000_000),
    # Without the refill the third window reaches back to the floor 16000 + 2100 = 18100.
    (False, 10 + 100 + 100_000 + 1_000_000 + 10_000_000),
])
def test_windows_follow_full_health_and_the_floor_after_a_down(full_at_25000, expected):
    events = [
        health(10000, E, 10000),
        hit(7999, A, E, 1),
        hit(15000, A, E, 100),
        down(15000, A, E),
        hit(15001, A, E, 1000),
        hit(8000, A, E, 10),           # written out of time order; still inside the first window
        health(15500, E, 10000),
        hit(15800, A, E, 10_000),      # before the second down, but inside the floor
        down(16000, A, E),
        hit(20000, A, E, 100_000),
        hit(22999, A, E, 1_000_000),
        hit(23000, A, E, 10_000_000),
        down(30000, A, E),
        hit(31000, A, E2, 5),          # E2 never goes down: its per-target record gets 0
    ]
    if full_at_25000:
        events.append(health(25000, E, 10000))
    p = players(fight(*events), skill_damage=True)
    assert p["Alpha"]["downs_dealt"] == 3
    assert p["Alpha"]["downs_contribution"] == contribution(damage=expected)
    assert [(t["enemy_id"], t["connected_hits"], t["downs_contribution_damage"])
            for t in p["Alpha"]["per_target"]] == [(E, 8, expected), (E2, 1, 0)]


@pytest.mark.parametrize("sample, expected", [
    (None, 1 + 100),                # no sample: the window starts at the log start (1000)
    ((4000, 5000), 1 + 100),        # 50 % never counts as full health
    ((4000, 9899), 1 + 100),        # 98.99 % is short of full
    ((4000, 9900), 100),            # 99 %: the window starts at 2000
    ((4000, 15000), 100),           # 150 % reads as 100 %
    ((4000, 25000), 1 + 100),       # above 200 % the sample is dropped
    ((2000, 10000), 1 + 100),       # the lead would reach back to 0; the log start bounds it
])
def test_window_start_from_the_health_samples_and_the_log_start(sample, expected):
    events = [hit(START, A, E2, 1), hit(5000, A, E2, 100), down(6000, A, E2),
              hit(500, A, E2, 10, src_instance_id=0)]  # before the log start, written late
    if sample is not None:
        events.append(health(sample[0], E2, sample[1]))
    assert players(fight(*events))["Alpha"]["downs_contribution"] == contribution(damage=expected)


# --- what counts inside a window -----------------------------------------------------------------

CLASSIC, NEW = "20260430", "20260501"


def strip(skill_id, result=0, **fields):
    base = dict(time=5000, src_agent=E, dst_agent=A, skill_id=skill_id, result=result,
                dst_instance_id=IID[A], is_buff_remove=1)
    return base | fields


def impair(iid, amount=250, shields=1):
    return dict(time=5000, src_agent=E, is_buff_remove=2, is_shields=shields,
                overstack_value=(iid << 16) | amount)


@pytest.mark.parametrize("build, event, expected", [
    (CLASSIC, hit(5000, A, E, 40), contribution(damage=40)),
    (CLASSIC, hit(5000, A, E, 0, buff=1, buff_damage=30), contribution(damage=30)),
    (CLASSIC, hit(5000, A, E, -5), contribution()),
    (CLASSIC, hit(5000, A, E, 40, result=10), contribution()),
    (CLASSIC, hit(5000, A, E, 40, result=12), contribution(cc=1)),
    (CLASSIC, hit(5000, A, E, 40, result=12, buff=1), contribution()),
    (NEW, hit(5000, A, E, 40, result=12, buff=1), contribution(cc=1)),
    (CLASSIC, hit(5000, A, E2, 40), contribution()),                      # another victim
    (CLASSIC, strip(1122, result=0), contribution()),                     # Stability ran out
    (CLASSIC, strip(1122, result=1), contribution()),
    (CLASSIC, strip(1122, result=2), contribution(strips=1)),
    (CLASSIC, strip(740), contribution(strips=1)),                        # Might
    (CLASSIC, strip(736), contribution()),                                # Bleeding is no boon
    (NEW, strip(1122, result=2, is_buff_remove=0, is_statechange=SC.BUFF_REMOVE_ALL),
     contribution(strips=1)),
    (CLASSIC, strip(740, dst_agent=E2, dst_instance_id=IID[E2]), contribution()),  # same side
    (CLASSIC, impair(IID[A]), contribution(movement_impairing=250)),
    (CLASSIC, impair(IID[A], shields=0), contribution()),
    (CLASSIC, impair(IID[E2]), contribution()),                           # same side as the victim
])
def test_what_counts_inside_the_window(build, event, expected):
    # The down itself is a hit of 0 by A.
    p = players(fight(event, down(6000, A, E), build=build))
    assert p["Alpha"]["downs_contribution"] == expected
    assert p["Bravo"]["downs_contribution"] == contribution()


def test_pets_count_for_their_master_and_stale_instance_ids_for_nobody():
    p = players(fight(
        hit(5000, PET, E, 1000, src_master_instance_id=IID[A]),
        # B does not damage E, but its crowd control still gives it a per-target record.
        hit(5100, B, E, 0, result=12),
        # Id 77 is B's until A takes it at 5900; A's record at 5800 claiming 77 is written after
        # that and so cannot speak for A.
        dict(time=START, is_statechange=SC.ENTER_COMBAT, src_agent=B, src_instance_id=77),
        dict(time=5900, is_statechange=SC.ENTER_COMBAT, src_agent=A, src_instance_id=77),
        hit(5800, A, E, 100_000, src_instance_id=77),
        hit(5950, A, E, 1),
        down(6000, A, E),
    ), skill_damage=True)
    assert p["Alpha"]["downs_contribution"] == contribution(damage=1001)
    assert p["Bravo"]["downs_contribution"] == contribution(cc=1)
    targets = lambda q: [(t["enemy_id"], t["downs_contribution_damage"]) for t in q["per_target"]]
    assert targets(p["Alpha"]) == [(E, 1001)]
    assert targets(p["Bravo"]) == [(E, 0)]


def test_downed_by_sums_everyone_not_on_the_victims_side():
    p = players(fight(
        health(2000, A, 10000),
        hit(3000, E, A, 100),
        hit(3100, E, A, 0, result=12),
        hit(3200, B, A, 7),                     # an ally: not in downed_by
        hit(3300, STRANGER, A, 20),             # on no side, but not ours either
        dict(time=3400, src_agent=A, dst_agent=E2, skill_id=740, is_buff_remove=1,
             dst_instance_id=IID[E2]),          # E2 strips A's Might
        dict(time=3500, src_agent=A, is_buff_remove=2, is_shields=1,
             overstack_value=(IID[E] << 16) | 300),
        down(4000, E, A),
        hit(4500, E, A, 5000),                  # after the down
    ))
    assert p["Alpha"]["downed_by"] == contribution(damage=120, cc=1, strips=1, movement_impairing=300)
    assert p["Alpha"]["downs_taken"] == 1
    assert p["Bravo"]["downed_by"] == contribution()
    assert p["Bravo"]["downs_contribution"] == contribution()


def test_down_contribution_per_skill_in_the_ei_distribution(tmp_path):
    """The EI damage distribution splits the contribution by the skill that dealt it: a pet's skill
    for its master, nothing for damage outside every down window."""
    log = fight(
        health(2000, E, 10000),
        hit(3000, A, E, 100, skill_id=5),
        hit(3100, A, E, 50, skill_id=6),
        hit(3200, PET, E, 30, skill_id=7, src_master_instance_id=IID[A]),
        hit(3300, A, E, 20, skill_id=5),
        down(4000, A, E) | dict(skill_id=5),
        hit(5000, A, E, 1000, skill_id=6),     # after the down
        hit(3000, A, E2, 400, skill_id=9),     # E2 never goes down
        hit(3400, B, E, 70, skill_id=5),
    )
    path = tmp_path / "fight.evtc"
    path.write_bytes(log.to_bytes())
    doc = tessar.parse_file_ei(str(path), skill_damage=True)
    per_skill = [{e["id"]: e["downContribution"] for e in p["totalDamageDist"][0] if "downContribution" in e}
                 for p in doc["players"]]
    assert per_skill == [{5: 120, 6: 50, 7: 30}, {5: 70}]
    assert [p["statsAll"][0]["downContribution"] for p in doc["players"]] == [200, 70]


# --- real logs -----------------------------------------------------------------------------------

@pytest.mark.parametrize("name", ["wvw-20260430.zevtc", "wvw-20211112.zevtc"])
def test_real_log_window_damage_reaches_per_target(name):
    report = tessar.parse_file(str(real_log(name)), skill_damage=True)
    for p in report["players"]:
        keys = [t["enemy_id"] for t in p["per_target"]]
        assert keys == sorted(set(keys))
        assert sum(t["downs_contribution_damage"] for t in p["per_target"]) == p["downs_contribution"]["damage"]


@pytest.mark.parametrize("name", ["wvw-20260430.zevtc", "wvw-20211112.zevtc"])
def test_real_log_down_contribution_per_skill_adds_up(name):
    doc = tessar.parse_file_ei(str(real_log(name)), skill_damage=True)
    for p in doc["players"]:
        per_skill = [e.get("downContribution", 0) for e in p["totalDamageDist"][0]]
        assert sum(per_skill) == p["statsAll"][0]["downContribution"]
    if name == "wvw-20260430.zevtc":
        assert sum(p["statsAll"][0]["downContribution"] for p in doc["players"]) == 148700
