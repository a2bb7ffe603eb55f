"""Boons: the buff events of both encodings, the stack simulation behind uptime and generation,
capacities, the Regeneration order, the remaining-duration correction and the boons block.

The cast: ME and ALLY in subgroup 1, MATE in subgroup 2 (all red, ME records), FOE a blue player
and PET a red turret whose master instance id names ME. Instance ids: ME 1, ALLY 2, MATE 3, FOE 4,
PET 5. Healing power: ME 0, ALLY 1000, MATE 500. Every fight starts at 0 ms and ends at `end`
with a last event of ME, so the boon window is [0, end].

Uptime: presence_pct = 100 x (ms with a stack) / end, avg_stacks = (stack x ms) / end. Generation
of a source P: self_pct from what P's stacks on P ticked, group_pct averaged over P's subgroup
mates, squad_pct over every other squad member; k x ms / end with k = 100 for duration boons and
1 for Might and Stability. Wasted figures likewise, rounded to three decimals.
"""

import pytest

import tessar
from builder import SC, Log, name_buffer
from reallogs import all_real_logs

ME, ALLY, MATE, FOE, PET = 0x100, 0x101, 0x102, 0x300, 0x400
RED, BLUE = 697, 432
CLASSIC, NEW = "20260430", "20260501"

MIGHT, FURY, REGENERATION, SWIFTNESS, PROTECTION, STABILITY = 740, 725, 718, 719, 717, 1122
TABLE = [(740, "Might"), (725, "Fury"), (718, "Regeneration"), (726, "Vigor"), (719, "Swiftness"),
         (717, "Protection"), (743, "Aegis"), (873, "Resolution"), (1122, "Stability"),
         (1187, "Quickness"), (26980, "Resistance"), (30328, "Alacrity")]
NAME = dict(TABLE)

UNKNOWN_REMAINING = 2147483647
BUFF_WARNING = "no buff events found in this post-2026-05-01 log (build {}); boon/support metrics will read zero"

SQUAD = (  # address, character, subgroup, healing power, instance id
    (ME, "Me", 1, 0, 1),
    (ALLY, "Ally", 1, 1000, 2),
    (MATE, "Mate", 2, 500, 3),
)


def fight(events, end, build=CLASSIC, squad=SQUAD, prelude=()):
    log = Log(build=build)
    for addr, character, subgroup, power, _ in squad:
        log.agent(addr, 1, 0, name_buffer(character, f":{character}.1234", subgroup), attributes=(0, 0, power, 0, 0, 0))
    log.player(FOE, character="Foe", account=":Foe.1234")
    log.npc(PET, name="Turret")
    log.event(time=0, src_agent=ME, is_statechange=SC.POV)
    for addr, _, _, _, instance in squad:
        log.event(time=0, src_agent=addr, value=RED, src_instance_id=instance, is_statechange=SC.TEAM_CHANGE)
    log.event(time=0, src_agent=FOE, value=BLUE, src_instance_id=4, is_statechange=SC.TEAM_CHANGE)
    log.event(time=0, src_agent=PET, value=RED, src_instance_id=5, is_statechange=SC.TEAM_CHANGE)
    for fields in (*prelude, *events):
        log.event(**fields)
    log.event(time=end, src_agent=ME, is_statechange=SC.HEALTH_UPDATE)
    return log


def boons(log):
    """{character: {boon name: entry}} and the warnings."""
    report = tessar.parse_bytes(log.to_bytes())
    return {p["character"]: {b["name"]: b for b in p["boons"]} for p in report["players"]}, report["warnings"]


def uptime(entry):
    return entry["presence_pct"], entry.get("avg_stacks")


# ---- the events, in either encoding ------------------------------------------------------------

def apply(t, src, dst, buff, duration, build=CLASSIC, active=False, **extra):
    if build == NEW:
        fields = dict(is_statechange=SC.BUFF_APPLY)
    else:
        fields = dict(buff=1)
    return {**fields, **dict(time=t, src_agent=src, dst_agent=dst, skill_id=buff, value=duration,
                             is_shields=int(active)), **extra}


def extend(t, src, dst, buff, added, now_left, build=CLASSIC):
    fields = dict(is_statechange=SC.BUFF_EXTEND) if build == NEW else dict(buff=1, is_offcycle=1)
    return {**fields, **dict(time=t, src_agent=src, dst_agent=dst, skill_id=buff, value=added,
                             overstack_value=now_left)}


def remove_single(t, target, remover, buff, remaining, build=CLASSIC, **extra):
    """The carrier is the source agent of a removal, the remover its destination."""
    fields = dict(is_statechange=SC.BUFF_REMOVE_SINGLE) if build == NEW else dict(buff=1)
    return {**fields, **dict(time=t, src_agent=target, dst_agent=remover, skill_id=buff, value=remaining,
                             is_buff_remove=2, iff=1), **extra}


def remove_all(t, target, remover, buff, build=CLASSIC):
    fields = dict(is_statechange=SC.BUFF_REMOVE_ALL) if build == NEW else dict(buff=1)
    return {**fields, **dict(time=t, src_agent=target, dst_agent=remover, skill_id=buff, is_buff_remove=1, iff=1)}


def capacity(buff, max_stacks):
    return dict(time=0, skill_id=buff, src_master_instance_id=max_stacks, is_statechange=SC.BUFF_INFO)


# ---- the stack simulation, seen through uptime --------------------------------------------------

# Three 1000 ms applications at 0, 100 and 200. Duration stacks queue behind the ticking front:
# (0,1) (100,2) (200,3) (1000,2) (2000,1) (3000,0). Intensity stacks all tick:
# (0,1) (100,2) (200,3) (1000,2) (1100,1) (1200,0). Different window ends probe the steps.
@pytest.mark.parametrize("buff, end, presence, avg", [
    (SWIFTNESS, 5000, 60.0, None),              # stacks until 3000 of 5000
    (SWIFTNESS, 2500, 100.0, None),
    (MIGHT, 5000, 24.0, 0.6),                   # 1200 ms present; 100 + 200 + 2400 + 200 + 100 = 3000
    (MIGHT, 1050, 100.0, 2800 / 1050),          # 100 + 200 + 3 x 800 + 2 x 50
    (MIGHT, 150, 100.0, (100 + 2 * 50) / 150),  # the third application lies beyond the window
])
def test_three_applications_by_stacking_mode(buff, end, presence, avg):
    events = [apply(t, ME, ME, buff, 1000) for t in (0, 100, 200)]
    got, _ = boons(fight(events, end))
    assert uptime(got["Me"][NAME[buff]]) == pytest.approx((presence, avg))


@pytest.mark.parametrize("buff", [SWIFTNESS, MIGHT])
@pytest.mark.parametrize("reported, removed", [
    (515, True), (501, True), (529, True),  # the stack has 515 ms left at 485 ms; 14 ms of slack
    (500, False), (530, False),
])
def test_single_removal_matches_the_remaining_time_within_14_ms(buff, reported, removed):
    events = [apply(0, ME, ME, buff, 1000), remove_single(485, ME, FOE, buff, reported)]
    me = boons(fight(events, 3000))[0]["Me"][NAME[buff]]
    k = 1 if buff == MIGHT else 100
    if removed:
        # The 515 ms it had left are waste of its applier, rounded to three decimals.
        assert me["presence_pct"] == pytest.approx(485 / 30)
        assert me["generation"]["self_pct"] == pytest.approx(k * 485 / 3000)
        assert me["generation"]["self_wasted"] == round(k * 515 / 3000, 3)
    else:
        assert me["presence_pct"] == pytest.approx(1000 / 30)
        assert "self_wasted" not in me["generation"]


@pytest.mark.parametrize("buff", [SWIFTNESS, MIGHT])
def test_a_stack_ending_at_an_events_time_is_gone_before_the_event(buff):
    # At 1000 the stack has run out, so the extension finds no stack and starts one of 500 ms
    # (until 1500); had the stack still been there, it would have been stretched to 1300.
    events = [apply(0, ME, ME, buff, 1000), extend(1000, ALLY, ME, buff, 300, 500)]
    me = boons(fight(events, 2000))[0]["Me"][NAME[buff]]
    assert me["presence_pct"] == pytest.approx(75.0)


def test_might_at_capacity_replaces_the_stack_closest_to_expiry():
    # ALLY fills ME with 25 stacks: one of 3000 ms, 24 of 8000 ms. ME's own 26th at 1000 ms
    # replaces the short one, whose last 2000 ms are ALLY's waste. 25 stacks until 8000, then ME's
    # alone until 9000: 25 x 8000 + 1000 = 201000 stack-ms over 10000.
    events = [apply(0, ALLY, ME, MIGHT, 3000)]
    events += [apply(0, ALLY, ME, MIGHT, 8000) for _ in range(24)]
    events += [apply(1000, ME, ME, MIGHT, 8000)]
    got, _ = boons(fight(events, 10000))
    assert uptime(got["Me"]["Might"]) == pytest.approx((90.0, 20.1))
    assert got["Me"]["Might"]["generation"] == pytest.approx({"self_pct": 0.8, "group_pct": 0.0, "squad_pct": 0.0})
    # ALLY gave ME 1000 + 24 x 8000 ms; ME is ALLY's only subgroup mate, MATE got nothing.
    assert got["Ally"]["Might"]["generation"] == pytest.approx({
        "self_pct": 0.0, "group_pct": 19.3, "squad_pct": 9.65, "group_wasted": 0.2, "squad_wasted": 0.1})


@pytest.mark.parametrize("build", [CLASSIC, NEW])
@pytest.mark.parametrize("buff, first, presence, me_self, ally_group", [
    # A stack of ME's at 0 for 1000 ms; at 500 ALLY adds 1000 ms with 1500 ms left afterwards:
    # the running stack grows to end at 2000 and stays ME's.
    (SWIFTNESS, True, 50.0, 50.0, 0.0),
    (MIGHT, True, 50.0, 0.5, 0.0),
    # No stack to extend: the extension starts one with its 1500 ms left, credited to ALLY.
    (SWIFTNESS, False, 37.5, 0.0, 37.5),
    (MIGHT, False, 37.5, 0.0, 0.375),
])
def test_extensions(build, buff, first, presence, me_self, ally_group):
    events = [apply(0, ME, ME, buff, 1000, build)] if first else []
    events.append(extend(500, ALLY, ME, buff, 1000, 1500, build))
    got, _ = boons(fight(events, 4000, build))
    assert got["Me"][NAME[buff]]["presence_pct"] == pytest.approx(presence)
    assert got["Me"][NAME[buff]]["generation"]["self_pct"] == pytest.approx(me_self)
    assert got["Ally"][NAME[buff]]["generation"]["group_pct"] == pytest.approx(ally_group)


@pytest.mark.parametrize("buff, me_self, ally_group", [
    # Regeneration: ALLY's stack (healing power 1000) goes ahead of ME's (0) as soon as it
    # arrives: ME ticks 0-1000 and 3000-4000, ALLY 1000-3000.
    (REGENERATION, 50.0, 50.0),
    # Any other duration boon keeps arrival order: ME 0-3000, ALLY 3000-4000.
    (SWIFTNESS, 75.0, 25.0),
])
def test_regeneration_queue_is_ordered_by_healing_power(buff, me_self, ally_group):
    events = [apply(0, ME, ME, buff, 3000), apply(1000, ALLY, ME, buff, 2000)]
    got, _ = boons(fight(events, 4000))
    assert got["Me"][NAME[buff]]["presence_pct"] == 100.0
    assert got["Me"][NAME[buff]]["generation"]["self_pct"] == pytest.approx(me_self)
    assert got["Ally"][NAME[buff]]["generation"]["group_pct"] == pytest.approx(ally_group)


@pytest.mark.parametrize("active, me_self, ally_group", [
    (True, 200 / 3, 100 / 3),  # ALLY's stack takes the front at 1000: ME 0-1000 and 2000-3000, ALLY 1000-2000
    (False, 100.0, 0.0),       # queued behind ME's, it never ticks before the end at 3000
])
def test_an_active_application_ticks_first(active, me_self, ally_group):
    events = [apply(0, ME, ME, SWIFTNESS, 3000), apply(1000, ALLY, ME, SWIFTNESS, 1000, active=active)]
    got, _ = boons(fight(events, 3000))
    assert got["Me"]["Swiftness"]["generation"]["self_pct"] == pytest.approx(me_self)
    assert got["Ally"]["Swiftness"]["generation"]["group_pct"] == pytest.approx(ally_group)


@pytest.mark.parametrize("buff, ticked, wasted", [
    # Capacity 3. ME's 4000 ms at 0; at 1000 ALLY's 3000 ms and MATE's 1000 ms; at 1500 FOE's
    # 2000 ms meets a full queue. Regeneration orders by healing power (ALLY, MATE, ME) and gives
    # up the last, ME's 3000 ms left; ALLY ticks 1000-4000, MATE 4000-5000, FOE 5000-6000.
    (REGENERATION, {"Me": 1000, "Ally": 3000, "Mate": 1000}, {"Me": 50.0}),
    # Arrival order (ME ticking, ALLY, MATE): the waiting stack with the least time left goes,
    # MATE's 1000 ms; ME ticks 0-4000, ALLY 4000-6000.
    (SWIFTNESS, {"Me": 4000, "Ally": 2000, "Mate": 0}, {"Mate": round(100 * 1000 / 6000 / 2, 3)}),
])
def test_full_queue_overwrite(buff, ticked, wasted):
    events = [apply(0, ME, ME, buff, 4000), apply(1000, ALLY, ME, buff, 3000), apply(1000, MATE, ME, buff, 1000),
              apply(1500, FOE, ME, buff, 2000)]
    got, _ = boons(fight(events, 6000, prelude=[capacity(buff, 3)]))
    # What each gave ME: its own share, ALLY's as its subgroup mate, MATE's (other subgroup)
    # averaged over its two squad mates.
    gen = {name: got[name][NAME[buff]]["generation"] for name in ("Me", "Ally", "Mate")}
    shares = {"Me": ("self_pct", 1), "Ally": ("group_pct", 1), "Mate": ("squad_pct", 2)}
    for name, (key, mates) in shares.items():
        assert gen[name][key] == pytest.approx(100 * ticked[name] / 6000 / mates), name
        waste_key = key.replace("pct", "wasted")
        assert gen[name].get(waste_key) == wasted.get(name), name


@pytest.mark.parametrize("max_stacks, stacks", [
    (None, 25),   # Might's default capacity
    (150, 30),    # stated above 99: capped at 99, so all 30 fit
    (3, 3),
    (0, 25),      # a zero maximum says nothing
])
def test_capacity_comes_from_buff_information(max_stacks, stacks):
    events = [apply(0, ALLY, ME, MIGHT, 10000) for _ in range(30)]
    prelude = [] if max_stacks is None else [capacity(MIGHT, max_stacks)]
    got, _ = boons(fight(events, 10000, prelude=prelude))
    assert uptime(got["Me"]["Might"]) == pytest.approx((100.0, stacks))


# ---- uptime and generation ----------------------------------------------------------------------

def test_uptime_over_the_window_and_the_boons_block():
    events = [apply(0, ME, ME, SWIFTNESS, 20000),    # runs past the end: cut there
              apply(0, ME, ALLY, SWIFTNESS, 5000)]   # half the window
    events += [apply(0, ME, ME, MIGHT, 10000) for _ in range(10)]
    got, warnings = boons(fight(events, 10000))
    assert got["Me"]["Swiftness"]["presence_pct"] == 100.0
    assert got["Ally"]["Swiftness"]["presence_pct"] == 50.0
    assert uptime(got["Me"]["Might"]) == (100.0, 10.0)
    assert uptime(got["Ally"]["Might"]) == (0.0, 0.0)
    # Stacks still running at the end are no waste: only the three percentages appear.
    assert got["Me"]["Swiftness"] == {"id": SWIFTNESS, "name": "Swiftness", "presence_pct": 100.0,
                                      "generation": {"self_pct": 100.0, "group_pct": 50.0, "squad_pct": 25.0}}
    assert [w for w in warnings if "buff" in w] == []


def test_generation_is_averaged_over_subgroup_and_squad():
    # A 100 s fight. ME gives 10 s of Protection to each of four subgroup mates and 20 s to the
    # member of subgroup 2; the player without a subgroup gets 50 s but is not in the squad
    # (counted, the squad figure would be (40 + 20 + 50) / 6).
    squad = [(ME, "Me", 1, 0, 1), *[(0x110 + i, f"Mate{i}", 1, 0, 10 + i) for i in range(4)],
             (0x120, "Other", 2, 0, 20), (0x130, "Loner", None, 0, 30)]
    events = [apply(0, ME, 0x110 + i, PROTECTION, 10000) for i in range(4)]
    events += [apply(0, ME, 0x120, PROTECTION, 20000), apply(0, ME, 0x130, PROTECTION, 50000),
               apply(0, 0x130, 0x130, FURY, 50000), apply(0, 0x120, 0x120, PROTECTION, 30000)]
    got, _ = boons(fight(events, 100000, squad=squad))
    assert got["Me"]["Protection"]["generation"] == pytest.approx(
        {"self_pct": 0.0, "group_pct": 10.0, "squad_pct": (4 * 10 + 20) / 5})
    # Alone in its subgroup: group 0; its self share still counts.
    assert got["Other"]["Protection"]["generation"] == pytest.approx({"self_pct": 30.0, "group_pct": 0.0, "squad_pct": 0.0})
    # Subgroup 0: no generation at all, though it carried its own Protection.
    assert got["Loner"]["Fury"]["generation"] == {"self_pct": 0.0, "group_pct": 0.0, "squad_pct": 0.0}
    assert got["Loner"]["Fury"]["presence_pct"] == 50.0


def test_all_agents_of_a_merged_player_are_one_source_and_one_target():
    # ALLY2 is ALLY's second agent (same account): what it gives and gets is ALLY's.
    ally2 = 0x103
    squad = (*SQUAD, (ally2, "Ally", 1, 0, 6))
    events = [apply(0, ally2, ME, FURY, 1000), apply(0, ally2, ALLY, FURY, 1000), apply(1000, ME, ally2, FURY, 2000)]
    got, _ = boons(fight(events, 4000, squad=squad))
    assert got["Ally"]["Fury"]["presence_pct"] == 75.0
    assert got["Ally"]["Fury"]["generation"] == pytest.approx({"self_pct": 25.0, "group_pct": 25.0, "squad_pct": 12.5})
    assert got["Me"]["Fury"]["generation"]["group_pct"] == 50.0


def test_a_pets_application_is_credited_to_its_master():
    events = [apply(0, PET, ALLY, FURY, 2000, src_master_instance_id=1)]
    got, _ = boons(fight(events, 4000))
    assert got["Me"]["Fury"]["generation"]["group_pct"] == 50.0


# ---- encodings and the buff event list ----------------------------------------------------------

@pytest.mark.parametrize("build", [CLASSIC, NEW])
def test_both_encodings_read_the_same_story(build):
    # ME: Swiftness 0-2000, stripped at 1000 with 1000 ms left. ALLY: Fury 0-4000 and a second
    # stack queued behind it, all removed at 3000. Stacks present at log start count too.
    events = [apply(0, ME, ME, SWIFTNESS, 2000, build), remove_single(1000, ME, FOE, SWIFTNESS, 1000, build),
              apply(0, ME, ALLY, FURY, 4000, build), apply(0, ME, ALLY, FURY, 4000, build),
              remove_all(3000, ALLY, FOE, FURY, build),
              dict(time=0, src_agent=MATE, dst_agent=MATE, skill_id=PROTECTION, value=2000,
                   is_statechange=SC.BUFF_INITIAL)]
    got, warnings = boons(fight(events, 4000, build))
    assert got["Me"]["Swiftness"]["presence_pct"] == 25.0
    assert got["Me"]["Swiftness"]["generation"]["self_wasted"] == 25.0
    assert got["Ally"]["Fury"]["presence_pct"] == 75.0
    # ME's waste on ALLY: 1000 ms of the ticking stack and 4000 of the queued one.
    assert got["Me"]["Fury"]["generation"]["group_wasted"] == 125.0
    assert got["Mate"]["Protection"]["presence_pct"] == 50.0
    assert not any("buff events" in w for w in warnings)


@pytest.mark.parametrize("build, foreign", [
    (NEW, lambda: apply(0, ME, ME, SWIFTNESS, 2000, CLASSIC)),   # classic records in a new log
    (CLASSIC, lambda: apply(0, ME, ME, SWIFTNESS, 2000, NEW)),   # state change 69 in a classic log
])
def test_each_encoding_ignores_the_others_records(build, foreign):
    got, warnings = boons(fight([foreign()], 4000, build))
    assert got["Me"]["Swiftness"]["presence_pct"] == 0.0
    assert (BUFF_WARNING.format(build) in warnings) == (build == NEW)


@pytest.mark.parametrize("build", [CLASSIC, NEW])
@pytest.mark.parametrize("removal", [
    dict(is_buff_remove=3),           # a manual removal says nothing about stacks
    dict(dst_agent=0, iff=2),         # a single removal by nobody known
])
def test_removals_that_are_no_buff_events(build, removal):
    events = [apply(0, ME, ME, SWIFTNESS, 2000, build), {**remove_single(1000, ME, FOE, SWIFTNESS, 1000, build), **removal}]
    got, _ = boons(fight(events, 4000, build))
    assert got["Me"]["Swiftness"]["presence_pct"] == 50.0


AEGIS = 743


@pytest.mark.parametrize("build", [CLASSIC, NEW])
@pytest.mark.parametrize("buff, removal", [
    (AEGIS, "single"), (AEGIS, "all"),  # queued stacks
    (MIGHT, "single"), (MIGHT, "all"),  # intensity stacks
])
def test_a_stack_without_set_duration_wastes_nothing(build, buff, removal):
    # Recorders write 2147483647 ms for a buff with no set end: when it goes, nothing of it is
    # lost. Presence and generation stay those of any stack that ticked as long.
    def outcome(duration):
        remove = (remove_single(1000, ME, FOE, buff, duration - 1000, build=build) if removal == "single"
                  else remove_all(1000, ME, FOE, buff, build=build))
        got, _ = boons(fight([apply(0, ME, ME, buff, duration, build=build), remove], 4000, build=build))
        return got["Me"][NAME[buff]]
    endless, timed = outcome(UNKNOWN_REMAINING), outcome(5000)
    assert timed["generation"]["self_wasted"] > 0
    assert "self_wasted" not in endless["generation"]
    assert uptime(endless) == uptime(timed) and uptime(timed)[0] == 25.0
    assert endless["generation"]["self_pct"] == timed["generation"]["self_pct"] > 0


DAY = 86_400_000


@pytest.mark.parametrize("build", [CLASSIC, NEW])
@pytest.mark.parametrize("stray", [
    lambda b: apply(2**63 - 10, ME, ME, MIGHT, 5000, build=b),
    lambda b: apply(2**64 - 1, ME, ALLY, PROTECTION, 2**31 - 1, build=b),
    lambda b: apply(3000 + DAY + 1, ME, ME, MIGHT, 5000, build=b),
    lambda b: remove_single(2**63 + 5, ALLY, ME, PROTECTION, 800, build=b),
    lambda b: remove_all(2**64 - 1, ME, FOE, MIGHT, build=b),
])
def test_buff_events_timed_a_day_or_more_outside_the_fight_are_not_read(build, stray):
    events = [apply(100, ME, ME, MIGHT, 1000, build=build), apply(200, ME, ALLY, PROTECTION, 1500, build=build)]
    sane = boons(fight(events, 3000, build=build))
    assert sane[0]["Me"]["Might"]["presence_pct"] > 0
    assert boons(fight(events[:1] + [stray(build)] + events[1:], 3000, build=build)) == sane


@pytest.mark.parametrize("build, with_buffs, warned", [
    (NEW, False, True),
    (NEW, True, False),
    (CLASSIC, False, False),
])
def test_buff_warning_depends_on_buff_events(build, with_buffs, warned):
    events = [apply(0, ME, ME, SWIFTNESS, 2000, build)] if with_buffs else []
    _, warnings = boons(fight(events, 4000, build))
    assert (BUFF_WARNING.format(build) in warnings) == warned


# ---- the remaining-duration correction ----------------------------------------------------------

STACK_ACTIVE = dict(time=0, src_agent=ALLY, dst_agent=9, skill_id=MIGHT, is_statechange=SC.STACK_ACTIVE)


@pytest.mark.parametrize("build, buff, applied, reported, stack_events, corrected", [
    # A Might stack of "forever" removed with the sentinel: rewritten to what was left of it.
    (CLASSIC, MIGHT, UNKNOWN_REMAINING, UNKNOWN_REMAINING, True, True),
    (NEW, MIGHT, UNKNOWN_REMAINING, UNKNOWN_REMAINING, True, True),
    # Stability removals report the full duration whatever their value.
    (CLASSIC, STABILITY, 5000, 5000, True, True),
    # Might reporting a plain value is taken at its word.
    (CLASSIC, MIGHT, 5000, 5000, True, False),
    # No stack-active or stack-reset state change anywhere: no correction.
    (CLASSIC, MIGHT, UNKNOWN_REMAINING, UNKNOWN_REMAINING, False, False),
    # Builds up to 20210529, or not eight digits, are never corrected.
    ("20210529", MIGHT, UNKNOWN_REMAINING, UNKNOWN_REMAINING, True, False),
    ("2026043", MIGHT, UNKNOWN_REMAINING, UNKNOWN_REMAINING, True, False),
])
def test_remaining_duration_correction(build, buff, applied, reported, stack_events, corrected):
    events = [apply(0, ME, ME, buff, applied, build, pad=7),
              remove_single(1000, ME, FOE, buff, reported, build, pad=7)]
    prelude = [STACK_ACTIVE] if stack_events else []
    got, _ = boons(fight(events, 4000, build, prelude=prelude))
    # Corrected, the removal finds its stack (1000 ms into it) and ends it.
    assert got["Me"][NAME[buff]]["presence_pct"] == (25.0 if corrected else 100.0)


def test_correction_uses_the_base_duration_of_a_stack_present_at_log_start():
    # From build 20231107 on, a stack present at log start carries its base duration in
    # buff_damage; the removal's report of 8000 matches it, so the removal is rewritten to the
    # 5000 - 1000 ms that were left of the stack applied with 5000.
    events = [dict(time=0, src_agent=ME, dst_agent=ME, skill_id=STABILITY, value=5000, buff_damage=8000, pad=3,
                   is_statechange=SC.BUFF_INITIAL),
              remove_single(1000, ME, FOE, STABILITY, 8000, pad=3)]
    got, _ = boons(fight(events, 4000, prelude=[STACK_ACTIVE]))
    # The rewritten removal (4000 + (8000 - 8000)) finds the stack: present for 1000 of 4000 ms.
    assert got["Me"]["Stability"]["presence_pct"] == 25.0


# ---- real logs ----------------------------------------------------------------------------------

@pytest.mark.parametrize("path", [p for p in all_real_logs() if "revision0" not in p.name], ids=lambda p: p.name)
def test_real_logs_have_twelve_boons_in_table_order(path):
    report = tessar.parse_file(str(path))
    for player in report["players"]:
        assert [(b["id"], b["name"]) for b in player["boons"]] == TABLE
        for b in player["boons"]:
            assert 0.0 <= b["presence_pct"] <= 100.0
            assert ("avg_stacks" in b) == (b["id"] in (MIGHT, STABILITY))
