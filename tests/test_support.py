"""Crowd control, stun breaks, cleanses, strips, resurrects and healing, on small built logs.

Every log has the same cast: the recording player ME and an ally on the red team, an enemy player
FOE on the blue team, a non-player PET (a turret or a pet) owned by ME through its master
instance id, and a friendly non-player NPC. Instance ids: ME 1, ALLY 2, FOE 3, PET 4, NPC 5.
"""

import pytest

import tessar
from builder import SC, Log

ME, ALLY, FOE, PET, NPC = 0x100, 0x101, 0x300, 0x400, 0x500
RED, BLUE = 697, 432
CLASSIC, NEW = "20260430", "20260501"

BURNING, BLEEDING, MIGHT, STABILITY, RESURRECT = 737, 736, 740, 1122, 1066

NO_HEALING = "healing extension not present in this log"


def fight(events, build=CLASSIC, pet_team=RED, prelude=()):
    """The cast above; `prelude` events come right after the team changes, `events` between the
    fight's start at 1000 ms and its end at 3500 ms."""
    log = Log(build=build)
    log.player(ME, character="Me", account=":Me.1234")
    log.player(ALLY, character="Ally", account=":Ally.1234")
    log.player(FOE, character="Foe", account=":Foe.1234")
    log.npc(PET, name="Turret")
    log.npc(NPC, name="Guard")
    log.event(time=1000, src_agent=ME, is_statechange=SC.POV)
    for addr, team, instance in ((ME, RED, 1), (ALLY, RED, 2), (FOE, BLUE, 3), (PET, pet_team, 4)):
        # The team change also tells the instance-id history who holds which id.
        if team is None:
            log.event(time=1000, src_agent=addr, src_instance_id=instance, is_statechange=SC.HEALTH_UPDATE)
        else:
            log.event(time=1000, src_agent=addr, value=team, src_instance_id=instance, is_statechange=SC.TEAM_CHANGE)
    log.event(time=1000, src_agent=NPC, src_instance_id=5, is_statechange=SC.HEALTH_UPDATE)
    for fields in (*prelude, *events):
        log.event(**fields)
    log.event(time=3500, src_agent=ME, is_statechange=SC.HEALTH_UPDATE)
    return log


def players(log):
    report = tessar.parse_bytes(log.to_bytes())
    return {p["character"]: p for p in report["players"]}, report.get("warnings", [])


# ---- crowd control ---------------------------------------------------------------------------

def cc_event(src, dst, value, buff=0, **extra):
    return {**dict(time=1500, src_agent=src, dst_agent=dst, value=value, buff=buff, iff=1, result=12), **extra}


@pytest.mark.parametrize("build, total, duration", [
    (CLASSIC, 2, 400),   # the buff-1 control of 250 ms is not a landed control in classic logs
    (NEW, 3, 650),       # the new encoding counts it
])
def test_crowd_control_by_encoding(build, total, duration):
    log = fight(build=build, events=[
        cc_event(ME, FOE, 400),
        cc_event(ME, FOE, 250, buff=1),
        cc_event(ME, FOE, -30),                        # counts, adds no duration
        cc_event(ME, ALLY, 900),                       # knocking down an ally is no control
        cc_event(FOE, ME, 700),                        # received, not applied
        dict(cc_event(ME, FOE, 100), is_statechange=SC.HEALTH_UPDATE),  # a state change is no hit
    ])
    by_name, _ = players(log)
    assert by_name["Me"]["cc"]["applied_total"] == total
    assert by_name["Me"]["cc"]["applied_duration_ms"] == duration
    assert by_name["Ally"]["cc"]["applied_total"] == 0


@pytest.mark.parametrize("pet_team, iff, credited", [
    (RED, 1, True),     # on the recording player's team: the owner's control
    (BLUE, 1, False),   # another team's summon is never ours
    (None, 1, False),   # with a known reference team the turret must carry that team
    (RED, 0, False),    # a control on a friend (iff 0) is never credited
])
def test_turret_crowd_control_goes_to_its_owner_under_the_team_test(pet_team, iff, credited):
    log = fight(pet_team=pet_team, events=[cc_event(PET, FOE, 1200, src_master_instance_id=1, iff=iff)])
    cc = players(log)[0]["Me"]["cc"]
    assert (cc["applied_total"], cc["applied_duration_ms"]) == ((1, 1200) if credited else (0, 0))


def test_stun_breaks_count_every_break_and_sum_non_negative_durations():
    log = fight(events=[
        dict(time=1500, src_agent=ME, value=1500, is_statechange=SC.STUN_BREAK),
        dict(time=1600, src_agent=ME, value=0, is_statechange=SC.STUN_BREAK),
        dict(time=1700, src_agent=ME, value=-200, is_statechange=SC.STUN_BREAK),
        dict(time=1800, src_agent=FOE, value=800, is_statechange=SC.STUN_BREAK),
    ])
    by_name, _ = players(log)
    assert by_name["Me"]["cc"]["stun_breaks"] == 3
    assert by_name["Me"]["cc"]["removed_stun_duration_ms"] == 1500
    assert by_name["Ally"]["cc"]["stun_breaks"] == 0


# ---- cleanses, strips, resurrects ------------------------------------------------------------

def removal(build, kind, lost_by, removed_by, skill_id, value=0):
    """A removal of every stack ("all") or of one stack ("single") in the log's own encoding."""
    if build == NEW:
        sc = SC.BUFF_REMOVE_ALL if kind == "all" else SC.BUFF_REMOVE_SINGLE
        return dict(time=2000, src_agent=lost_by, dst_agent=removed_by, skill_id=skill_id, value=value,
                    is_buff_remove=2 if kind == "single" else 0, is_statechange=sc)
    return dict(time=2000, src_agent=lost_by, dst_agent=removed_by, skill_id=skill_id, value=value,
                buff=1, is_buff_remove=1 if kind == "all" else 2)


@pytest.mark.parametrize("build", [CLASSIC, NEW])
def test_cleanses_strips_and_single_stack_removals(build):
    other = NEW if build == CLASSIC else CLASSIC
    log = fight(build=build, events=[
        removal(build, "all", ALLY, ME, BURNING),               # cleanse of an ally
        removal(build, "all", ME, ME, BURNING),                 # self cleanse
        removal(build, "single", ALLY, ME, BLEEDING),           # one stack: nothing
        removal(build, "all", PET, ME, BURNING),                # a minion is no ally
        removal(build, "all", ALLY, PET, BLEEDING),             # removed by a minion: credits nobody
        removal(build, "all", FOE, ME, MIGHT, value=2000),      # strip of 2000 ms
        removal(build, "all", FOE, ME, STABILITY, value=-50),   # strip, negative duration adds 0
        removal(build, "single", FOE, ME, MIGHT, value=900),    # one stack: no strip
        removal(build, "all", ALLY, ME, MIGHT, value=700),      # an ally's boon: no strip
        removal(other, "all", FOE, ME, MIGHT, value=5000),      # the other encoding's form is ignored
        removal(other, "all", ALLY, ME, BURNING),
        dict(removal(CLASSIC, "all", ALLY, ME, BURNING), is_buff_remove=3),  # manual removal
    ])
    by_name, _ = players(log)
    assert by_name["Me"]["support"] == {
        "cleanses": 1, "cleanses_self": 1, "resurrects": 0, "strips": 2, "strips_duration_ms": 2000,
    }
    assert by_name["Ally"]["support"]["cleanses"] == 0


@pytest.mark.parametrize("build, expected", [
    (CLASSIC, 2),  # activations 1 (normal) and 2 (quickened) are cast starts; 3 to 5 end or cancel
    (NEW, 1),      # only the cast-start state change counts
])
def test_resurrects_count_cast_starts(build, expected):
    log = fight(build=build, events=[
        *(dict(time=2000 + a, src_agent=ME, skill_id=RESURRECT, is_activation=a) for a in (1, 2, 3, 4, 5)),
        dict(time=2100, src_agent=ME, skill_id=RESURRECT, is_statechange=SC.CAST_START),
        dict(time=2200, src_agent=ME, skill_id=RESURRECT + 1, is_statechange=SC.CAST_START),
        dict(time=2300, src_agent=ME, skill_id=RESURRECT + 1, is_activation=1),
    ])
    by_name, _ = players(log)
    assert by_name["Me"]["support"]["resurrects"] == expected
    assert by_name["Ally"]["support"]["resurrects"] == 0


# ---- healing -----------------------------------------------------------------------------------

SIGNATURE = 0x9C9B3C99


def signature(version=1, pad=0):
    return dict(time=1000, src_agent=(version << 32) | SIGNATURE, pad=pad, is_statechange=SC.EXTENSION)


def heal(healer_id, target_id, amount, *, hot=False, barrier=False, mark=0, master=0, iff=0, skill_id=5000,
         kind=SC.EXTENSION_COMBAT):
    """An add-on heal record naming both ends by instance id. A heal over time (`hot`) carries its
    amount in buff_damage; `mark` is the is_offcycle byte (downed bit 0x20, non-primary 64 to 127)."""
    fields = dict(time=2000, src_instance_id=healer_id, dst_instance_id=target_id, src_master_instance_id=master,
                  skill_id=skill_id, iff=iff, is_shields=1 if barrier else 0, is_offcycle=mark,
                  pad=SIGNATURE, is_statechange=kind)
    if hot:
        fields.update(buff=1, buff_damage=-amount)
    else:
        fields.update(value=-amount)
    return fields


def test_healing_totals_attribution_and_downed_flag():
    log = fight(prelude=[signature()], events=[
        heal(1, 1, 500),                      # self
        heal(1, 2, 300, kind=SC.EXTENSION),   # ally, from the other record kind
        heal(1, 5, 200),                      # a non-player friend still counts towards allies
        heal(1, 2, 100, mark=0x20),           # onto a downed ally
        heal(1, 2, 40, mark=1),               # direct heal: low bits 1 also mean downed
        heal(1, 2, 50, hot=True, mark=1),     # heal over time: only the 0x20 bit means downed
        heal(4, 2, 70, master=1),             # the turret's heal is its owner's
        heal(4, 1, 80, master=2, mark=0x20),  # ... and a master resolving to the ally credits the ally
        heal(1, 2, 150, barrier=True),        # barrier
        heal(1, 3, 999, iff=1),               # healing an enemy is ignored
        # Not an add-on record. Ordinary events feed the instance-id history, so it names its agents.
        dict(heal(1, 2, 999, kind=SC.HEALTH_UPDATE), src_agent=ME, dst_agent=ALLY),
        dict(heal(1, 2, 0), value=999),       # a positive value is no heal
        dict(heal(1, 2, 999, hot=True), value=1),  # a heal over time must have value 0
        heal(9, 2, 999),                      # unknown healer instance
        heal(1, 9, 999),                      # unknown target instance
    ])
    by_name, warnings = players(log)
    assert by_name["Me"]["healing"] == {
        "healing_out_total": 500 + 300 + 200 + 100 + 40 + 50 + 70,
        "healing_out_self": 500,
        "healing_out_allies": 300 + 200 + 100 + 40 + 50 + 70,
        "barrier_out": 150,
        "downed_healing_out": 100 + 40,
    }
    assert by_name["Ally"]["healing"] == {
        "healing_out_total": 80, "healing_out_self": 0, "healing_out_allies": 80, "barrier_out": 0,
        "downed_healing_out": 80,
    }
    assert NO_HEALING not in warnings


def test_healing_keeps_only_primary_records_where_a_healer_has_them():
    # Deduplication is per healer and separately for healing and barrier. is_offcycle 64 to 127
    # is non-primary; 128 and above is negative as a signed byte, hence primary.
    log = fight(prelude=[signature()], events=[
        heal(2, 1, 400),                         # ally: primary heal
        heal(2, 1, 999, mark=64),                # ... so its non-primary heal goes
        heal(2, 1, 6, mark=128),                 # primary too
        heal(2, 1, 80, barrier=True, mark=100),  # ally's barrier has no primary: kept
        heal(1, 2, 30, mark=64),                 # me: only non-primary heals, all kept
        heal(1, 2, 20, mark=127),
        heal(1, 2, 10, barrier=True),            # my barrier: the primary one stays,
        heal(1, 2, 5, barrier=True, mark=70),    # the non-primary one goes
    ])
    by_name, _ = players(log)
    assert by_name["Ally"]["healing"]["healing_out_total"] == 406
    assert by_name["Ally"]["healing"]["barrier_out"] == 80
    assert by_name["Me"]["healing"]["healing_out_total"] == 50
    assert by_name["Me"]["healing"]["barrier_out"] == 10


@pytest.mark.parametrize("prelude, present", [
    ([signature(version=1)], True),
    ([signature(version=2)], True),
    ([signature(version=0x01000002)], True),  # only the low 24 bits of the upper half are the version
    ([signature(version=3)], False),
    ([signature(pad=SIGNATURE)], False),      # a heal record is not the announcement
    ([], False),
])
def test_healing_block_and_warning_follow_the_add_on_announcement(prelude, present):
    log = fight(prelude=prelude, events=[heal(1, 2, 300)])
    by_name, warnings = players(log)
    for player in by_name.values():
        assert ("healing" in player) == present
    if present:
        assert by_name["Ally"]["healing"] == dict.fromkeys(by_name["Ally"]["healing"], 0)
        assert by_name["Me"]["healing"]["healing_out_total"] == 300
        assert NO_HEALING not in warnings
    else:
        assert warnings == [NO_HEALING]
