"""Damage modifiers: selection by game build and mode, the stack modes, direction and type gates,
predicates, each player's damage_mods and the damage_mod_map with its descriptions."""

import pytest

import tessar
from builder import SC, Log

GREEN, RED = 2767, 707
ME, FOE, PET = 0x10, 0x20, 0x40
ME_INST, PET_INST = 7, 9
WARRIOR, RANGER, GUARDIAN, MESMER, NECROMANCER = 2, 4, 1, 7, 8
REAPER, HARBINGER, TROUBADOUR = 34, 64, 73

CLASSIC, NEW = "20260430", "20260501"  # the header dates of the old and the new buff encoding
MIGHT, FURY, PROTECTION, BERSERKERS_POWER, SOUL_BARBS = 740, 725, 717, 42539, 53489
VULNERABILITY, RESOLUTION, BLEEDING, LIGHT_AURA, DARK_AURA = 738, 873, 736, 25518, 39978
DEATH_SHROUD, REAPERS_SHROUD, HARBINGER_SHROUD = 790, 29446, 59964


def fight(events, profession=WARRIOR, build=130000, encoding=CLASSIC, end=60_000, elite=0):
    """ME (`profession` with `elite`, green) records; FOE is a red enemy player; PET is ME's minion. The
    log states game `build` (none when None); FOE's last event is at `end` (none when None)."""
    log = Log(build=encoding)
    log.player(ME, character="Me", account=":Me.1", profession=profession, elite=elite)
    log.player(FOE, character="Foe", account=":Foe.2", profession=WARRIOR)
    log.npc(PET, name="Pet")
    for addr, team, inst in ((ME, GREEN, ME_INST), (FOE, RED, 8), (PET, GREEN, PET_INST)):
        log.event(time=0, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=team, src_instance_id=inst)
    log.event(time=0, is_statechange=SC.POV, src_agent=ME)
    if build is not None:
        log.event(time=0, is_statechange=SC.BUILD, src_agent=build)
    for e in events:
        log.event(**e)
    if end is not None:
        log.event(time=end, is_statechange=SC.HEALTH_UPDATE, src_agent=FOE)
    return log


def apply(time, buff, target=ME, duration=30_000, times=1):
    return [dict(time=time, src_agent=target, dst_agent=target, skill_id=buff, value=duration, buff=1, iff=1)] * times


def hit(time, src=ME, dst=FOE, amount=1000, **fields):
    return dict(time=time, src_agent=src, dst_agent=dst, value=amount, skill_id=5, iff=1, **fields)


def tick(time, src=ME, dst=FOE, amount=300, condition=BLEEDING):
    return dict(time=time, src_agent=src, dst_agent=dst, skill_id=condition, buff=1, buff_damage=amount, iff=1)


def mods(log):
    r = tessar.parse_bytes(log.to_bytes(), modifiers=True)
    return r["players"][0]["damage_mods"], r["damage_mod_map"]


def use(block, mod_id):
    (entry,) = [u for u in block["outgoing"] + block["incoming"] if u["id"] == mod_id]
    return entry


@pytest.mark.parametrize("build, expected_gain", [
    (130000, round(1210 * 21 / 121, 3)),    # 7 % per stack before build 135242
    (140000, round(1210 * 15.75 / 115.75, 3)),  # 5.25 % per stack after
    (200000, round(1210 * 15.75 / 115.75, 3)),  # from 198816 the World-vs-World row (not the PvE 3.75)
])
def test_berserkers_power_by_game_build(build, expected_gain):
    block, _ = mods(fight(apply(100, BERSERKERS_POWER, times=3) + [hit(1000, amount=1210)], build=build))
    assert use(block, 172) == {"id": 172, "hit_count": 1, "total_hit_count": 1, "damage_gain": expected_gain,
                               "total_damage": 1210}


def test_without_a_game_build_only_rows_from_build_zero_are_selected():
    block, _ = mods(fight(apply(100, BERSERKERS_POWER) + [hit(1000)], build=None))
    assert use(block, 172)["damage_gain"] == round(1000 * 7 / 107, 3)


@pytest.mark.parametrize("stacks, counted", [
    (25, {422: 0.5, 423: 0.5}),  # exactly 25 and at least 20
    (20, {423: 0.5}),
    (16, {}),                    # neither "Might 25" nor "Might <= 15"
    (15, {424: 0.5}),            # at most 15
])
def test_might_thresholds(stacks, counted):
    block, mod_map = mods(fight(apply(100, MIGHT, times=stacks) + [hit(1000, amount=800)]))
    got = {u["id"]: u["damage_gain"] / 800 for u in block["outgoing"] if u["id"] in (422, 423, 424)}
    assert got == counted
    # Every Might row saw the hit pass its gates, so all three are in the map.
    assert {"422", "423", "424"} <= set(mod_map)


@pytest.mark.parametrize("encoding", [CLASSIC, NEW])
@pytest.mark.parametrize("max_stacks", [None, 22])
def test_might_rows_read_the_stacks_the_boon_pass_simulated(tmp_path, encoding, max_stacks):
    # Thirty Might stacks run out one by one, past the thresholds of the Might rows, under Might's
    # default capacity or one the log states; the last hit is the log's last event, with stacks
    # still running. Each hit counts for the rows that the boon states' count at its time allows.
    buff = dict(is_statechange=SC.BUFF_APPLY) if encoding == NEW else dict(buff=1)
    events = [] if max_stacks is None else [
        dict(time=0, skill_id=MIGHT, src_master_instance_id=max_stacks, is_statechange=SC.BUFF_INFO)]
    events += [dict(time=100, src_agent=ME, dst_agent=ME, skill_id=MIGHT, value=2000 + 400 * i, **buff)
               for i in range(30)]
    hit_times = range(1000, 12_001, 500)
    path = tmp_path / "fight.evtc"
    path.write_bytes(fight(events + [hit(t) for t in hit_times], encoding=encoding, end=None).to_bytes())
    doc = tessar.parse_file_ei(str(path), modifiers=True, timeseries=True)
    (player,) = doc["players"]
    (states,) = [b["states"] for b in player["buffUptimes"] if b["id"] == MIGHT]
    stacks = [[n for at, n in states if at <= t][-1] for t in hit_times]
    assert max(stacks) == (max_stacks or 25) and stacks[-1] > 0
    rows = {422: lambda n: n == 25, 423: lambda n: n >= 20, 424: lambda n: n <= 15}
    counted = {u["id"]: u["damageModifiers"][0]["hitCount"] for u in player["damageModifiers"] if u["id"] in rows}
    assert counted == {i: sum(map(rule, stacks)) for i, rule in rows.items() if any(map(rule, stacks))}


def test_incoming_protection_has_a_negative_gain_and_negated_id():
    block, mod_map = mods(fight(apply(100, PROTECTION) + [hit(1000, src=FOE, dst=ME, amount=670)]))
    assert use(block, -58) == {"id": -58, "hit_count": 1, "total_hit_count": 1,
                               "damage_gain": round(670 * -33 / 67, 3), "total_damage": 670}
    assert -58 in [u["id"] for u in block["incoming"]]
    assert mod_map["-58"]["incoming"] is True
    assert mod_map["-58"]["description"] == (
        "-33% under protection<br>Applied on Strike Damage<br>Compared against Strike Damage")


def test_a_pet_hit_counts_for_actor_and_minions_but_not_for_the_player_alone():
    # The ranger's pet hits under twelve boons on the ranger: Bountiful Hunter (player and pet)
    # counts it; Fury (the player's own hits only) does not.
    events = apply(100, FURY) + [hit(1000, src=PET, amount=1000, src_master_instance_id=ME_INST)]
    block, mod_map = mods(fight(events, profession=RANGER))
    assert use(block, 334)["damage_gain"] == round(1000 * 1 / 101, 3)
    assert all(u["id"] != 429 for u in block["outgoing"])
    assert "429" not in mod_map
    assert mod_map["334"]["description"].startswith("1% per boon<br>Actor + Minions<br>")


@pytest.mark.parametrize("carrier, counted", [(ME, True), (FOE, False)])
def test_soul_barbs_is_read_on_the_necromancer(carrier, counted):
    # The logs put Soul Barbs on the necromancer who entered or left shroud (10 % before build
    # 135242, on strike and condition damage); an enemy carrying it lends nothing to hits on it.
    events = apply(100, SOUL_BARBS, target=carrier) + [hit(1000, amount=1100), tick(1100, amount=220)]
    block, _ = mods(fight(events, profession=NECROMANCER))
    got = [u for u in block["outgoing"] if u["id"] == 124]
    assert got == ([{"id": 124, "hit_count": 2, "total_hit_count": 2, "damage_gain": 120.0, "total_damage": 1320}]
                   if counted else [])


def test_an_on_target_definition_reads_the_enemys_buffs():
    # Shredding counts 1 % per Vulnerability stack on the foe hit; the troubadour's own stacks
    # count for nothing.
    events = apply(100, VULNERABILITY, target=FOE, times=10) + apply(100, VULNERABILITY, times=25)
    block, _ = mods(fight(events + [hit(1000, amount=1100)], profession=MESMER, elite=TROUBADOUR))
    assert use(block, 364)["damage_gain"] == 100.0


@pytest.mark.parametrize("buff, mod_id, gain, reduced", [
    (LIGHT_AURA, -61, -10.0, "Condition"),
    (DARK_AURA, -62, -20.0, "Condition"),
    (RESOLUTION, -176, -10.0, "Strike"),  # Hardened Armor, a warrior trait
])
def test_incoming_reductions_apply_only_to_their_damage_type(buff, mod_id, gain, reduced):
    events = apply(100, buff) + [hit(1000, src=FOE, dst=ME, amount=900), tick(1100, src=FOE, dst=ME, amount=400)]
    block, mod_map = mods(fight(events))
    taken = 400 if reduced == "Condition" else 900
    assert use(block, mod_id) == {"id": mod_id, "hit_count": 1, "total_hit_count": 1,
                                  "damage_gain": round(taken * gain / (100 + gain), 3), "total_damage": taken}
    assert f"<br>Applied on {reduced} Damage<br>" in mod_map[str(mod_id)]["description"]


# A World-vs-World fight takes the WvW-and-PvP half of each shroud everywhere: 50 %, on builds
# before 2023-06 as after.
@pytest.mark.parametrize("build", [130000, 200000])
@pytest.mark.parametrize("elite, shroud, mod_id, takes_conditions", [
    (0, DEATH_SHROUD, -126, True),        # direct and condition damage
    (REAPER, REAPERS_SHROUD, -128, False),  # strike damage only
])
def test_shrouds_reduce_damage_taken_by_half_in_world_vs_world(build, elite, shroud, mod_id, takes_conditions):
    events = apply(100, shroud) + [hit(1000, src=FOE, dst=ME, amount=900), tick(1100, src=FOE, dst=ME, amount=400)]
    block, _ = mods(fight(events, profession=NECROMANCER, elite=elite, build=build))
    taken = 1300 if takes_conditions else 900
    assert use(block, mod_id) == {"id": mod_id, "hit_count": 1 + takes_conditions,
                                  "total_hit_count": 1 + takes_conditions, "damage_gain": -taken,
                                  "total_damage": taken}


@pytest.mark.parametrize("elite, shroud", [(0, DEATH_SHROUD), (REAPER, REAPERS_SHROUD), (HARBINGER, HARBINGER_SHROUD)])
@pytest.mark.parametrize("build, gain", [(130000, 15.0), (200000, 10.0)])  # the WvW value from build 135242
def test_death_perception_gains_on_critical_hits_in_any_shroud(elite, shroud, build, gain):
    # A critical and a normal hit in shroud, a critical hit after it: only the first gains.
    events = [dict(time=100, src_agent=ME, dst_agent=ME, skill_id=shroud, value=5000, buff=1, iff=1),
              hit(1000, amount=1150, result=1), hit(1100, amount=1000), hit(6000, amount=800, result=1)]
    block, _ = mods(fight(events, profession=NECROMANCER, elite=elite, build=build))
    assert use(block, 125) == {"id": 125, "hit_count": 1, "total_hit_count": 3,
                               "damage_gain": round(1150 * gain / (100 + gain), 3), "total_damage": 2950}


def test_present_absent_and_type_gates():
    # Fury: strike hits under Fury count; a condition tick does not pass the strike gate and so
    # does not count toward the total either.
    events = apply(100, FURY) + [hit(1000, amount=500),
                                 dict(time=1100, src_agent=ME, dst_agent=FOE, skill_id=736, buff=1,
                                      buff_damage=300, iff=1)]
    block, mod_map = mods(fight(events))
    assert use(block, 429) == {"id": 429, "hit_count": 1, "total_hit_count": 1, "damage_gain": 250.0,
                               "total_damage": 500}
    assert mod_map["429"] == {
        "name": "Fury", "icon": "https://wiki.guildwars2.com/wiki/Special:FilePath/Fury.png",
        "description": "Under Fury<br>No Minions<br>Applied on Strike Damage<br>Compared against Strike Damage",
        "non_multiplier": False, "is_counter": False, "skill_based": False, "approximate": False,
        "incoming": False}
    # Might <= 15 (strike and condition) saw both hits: compared against both.
    assert use(block, 424)["total_damage"] == 800


def test_predicates_and_counter():
    # Writ of Masterful Strength counts the whole hit above 90 % health under its buff.
    events = apply(100, 33297) + [hit(1000, amount=400, is_ninety=1), hit(1100, amount=300)]
    block, mod_map = mods(fight(events))
    assert use(block, 212) == {"id": 212, "hit_count": 1, "total_hit_count": 2, "damage_gain": 400.0,
                               "total_damage": 700}
    assert mod_map["212"]["is_counter"] is True
    assert mod_map["212"]["description"].endswith("<br>Counter")


def test_a_player_without_hits_has_empty_lists():
    block, mod_map = mods(fight([]))
    assert block == {"incoming": [], "outgoing": []}
    assert mod_map == {}


def test_ei_document_carries_the_figures_per_target(tmp_path):
    path = tmp_path / "fight.evtc"
    path.write_bytes(fight(apply(100, FURY) + [hit(1000, amount=500), hit(1200, src=FOE, dst=ME, amount=90)]).to_bytes())
    doc = tessar.parse_file_ei(str(path), modifiers=True)
    assert doc["damageModMap"]["d429"]["name"] == "Fury"
    assert doc["damageModMap"]["d-57"]["incoming"] is True
    (player,) = doc["players"]
    fury = {"id": 429, "damageModifiers": [{"damageGain": 250, "hitCount": 1, "totalDamage": 500, "totalHitCount": 1}]}
    assert fury in player["damageModifiers"]
    # One element per target (FOE is the only one): its uses against that enemy.
    (against_foe,) = player["damageModifiersTarget"]
    assert fury in against_foe
    (incoming_from_foe,) = player["incomingDamageModifiersTarget"]
    assert [u["id"] for u in incoming_from_foe] == [u["id"] for u in player["incomingDamageModifiers"]]


def test_modifiers_only_with_their_flag():
    r = tessar.parse_bytes(fight([hit(1000)]).to_bytes())
    assert "damage_mod_map" not in r and "damage_mods" not in r["players"][0]
