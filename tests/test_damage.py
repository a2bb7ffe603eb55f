"""Damage accounting: damage dealt and taken, skill tables, hit statistics, defenses and per-target
records, on small built fights whose numbers are worked out by hand beside each case."""

import pytest

import tessar
from builder import SC, Log
from reallogs import all_real_logs

CLASSIC, NEW = "20260430", "20260501"
GREEN, RED = 2767, 707

ME, ME_ALT = 0x10, 0x12      # two agents of one account: one player, key 0x10
FOE, FOE2 = 0x90, 0x50       # enemy NPCs, listed in that order but keyed 0x50 < 0x90
PET = 0x60                   # our pet (green, master ME)
RED_PET = 0x61               # a summon on the red team whose master id names ME
FOE_PET = 0x62               # the enemy's pet (red, master FOE)
STRAY = 0x80                 # an NPC without team that no player hit: not in the enemy list
INSTANCE = {ME: 7, ME_ALT: 17, FOE: 8, FOE2: 9, PET: 10, RED_PET: 11, FOE_PET: 12, STRAY: 13}
TEAM = {ME: GREEN, ME_ALT: GREEN, FOE: RED, FOE2: RED, PET: GREEN, RED_PET: RED, FOE_PET: RED}


def fight(build=CLASSIC):
    """The recording player ME (with ME_ALT), two enemies, pets, and a stray NPC; every agent is
    seen under its instance id at time 0, so master ids resolve from then on."""
    log = Log(build=build)
    log.player(ME, character="Alpha", account=":Alpha.1")
    log.player(ME_ALT, character="Alpha Alt", account=":Alpha.1")
    for addr, name in ((FOE, "Guard"), (FOE2, "Dolyak"), (PET, "Pet"), (RED_PET, "Summon"),
                       (FOE_PET, "Foe Pet"), (STRAY, "Stray")):
        log.npc(addr, name=name)
    for addr, inst in INSTANCE.items():
        if addr in TEAM:
            log.event(time=0, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=TEAM[addr], src_instance_id=inst)
        else:
            log.event(time=0, is_statechange=SC.HEALTH_UPDATE, src_agent=addr, src_instance_id=inst)
    log.event(time=0, is_statechange=SC.POV, src_agent=ME)
    return log


def hit(log, time=100, src=ME, dst=FOE, **fields):
    fields.setdefault("iff", 1)
    log.event(time=time, src_agent=src, dst_agent=dst, **fields)


def me(log, **flags):
    report = tessar.parse_bytes(log.to_bytes(), **flags)
    [player] = report["players"]
    return player


def nonzero(block):
    return {k: v for k, v in block.items() if v}


def entry(skill_id, total, hits, lo, hi, crit=0, flank=0):
    return {"skill_id": skill_id, "total": total, "hits": hits, "min": lo, "max": hi,
            "crit_hits": crit, "flank_hits": flank}


# --- how one hit is classified ------------------------------------------------------------------
# Each case is one event, sent once from the player to an enemy (damage, hit_stats) and once from
# the enemy to the player (damage_taken, defenses). `dealt` is the amount damage and damage taken
# count. Skill 5 is an ordinary critable power skill; 736 is Bleeding; 9284 can never crit.

STRIKE = lambda n: {"strike_count": 1, "strike_damage": n, "power_count": 1, "power_damage": n}  # noqa: E731
DIRECT = lambda n: {"connected_count": 1, "connected_damage": n, "direct_count": 1, "direct_damage": n,  # noqa: E731
                    "critable_direct_count": 1}

CLASSIFICATION = [
    ("crit of a non-critable skill", CLASSIC, dict(result=1, skill_id=9284, value=1000), 1000,
     {"connected_count": 1, "connected_damage": 1000, "direct_count": 1, "direct_damage": 1000},
     STRIKE(1000)),
    ("crit, flanking, moving, above 90", CLASSIC,
     dict(result=1, skill_id=5, value=1000, is_flanking=1, is_moving=2, is_ninety=1), 1000,
     {**DIRECT(1000), "crit_count": 1, "crit_damage": 1000, "flank_count": 1, "moving_count": 1,
      "above90_power_count": 1, "above90_power_damage": 1000},
     STRIKE(1000)),
    ("glance; moving bit 0 is not moving", CLASSIC, dict(result=2, skill_id=5, value=100, is_moving=1), 100,
     {**DIRECT(100), "glance_count": 1}, STRIKE(100)),
    ("direct hit against downed", CLASSIC, dict(skill_id=5, value=200, is_offcycle=1), 200,
     {**DIRECT(200), "against_downed_count": 1, "against_downed_damage": 200}, STRIKE(200)),
    ("direct hit with a condition id", CLASSIC, dict(skill_id=736, value=400, is_ninety=1), 400,
     {"connected_count": 1, "connected_damage": 400, "condition_count": 1, "condition_damage": 400,
      "above90_condition_count": 1, "above90_condition_damage": 400},
     {"condition_count": 1, "condition_damage": 400}),
    ("negative value counts as 0", CLASSIC, dict(skill_id=5, value=-50), 0,
     {"connected_count": 1, "direct_count": 1, "critable_direct_count": 1},
     {"strike_count": 1, "power_count": 1}),
    ("blocked, value 0", CLASSIC, dict(result=3, skill_id=5), 0, {}, {"blocked_count": 1}),
    ("evaded", CLASSIC, dict(result=4, skill_id=5), 0, {}, {"evaded_count": 1}),
    ("missed", CLASSIC, dict(result=7, skill_id=5), 0, {}, {"missed_count": 1}),
    ("interrupted", CLASSIC, dict(result=5, skill_id=5), 0, {}, {"interrupted_count": 1}),
    ("invulnerable (13)", CLASSIC, dict(result=13, skill_id=5), 0, {}, {"invulned_count": 1}),
    ("barrier absorbed the hit", CLASSIC, dict(skill_id=5, value=0, is_shields=1, overstack_value=400), 0,
     {"connected_count": 1, "direct_count": 1, "critable_direct_count": 1},
     {"strike_count": 1, "power_count": 1, "barrier_count": 1, "barrier_damage": 400}),
    ("breakbar is not damage", CLASSIC, dict(result=10, skill_id=5, value=300), 0, {},
     {"breakbar_count": 1, "breakbar_damage": 300}),
    # classic buff events
    ("classic buff application", CLASSIC, dict(buff=1, skill_id=736, value=5000), 0, {}, {}),
    ("classic condition tick", CLASSIC, dict(buff=1, skill_id=736, buff_damage=300), 300,
     {"connected_count": 1, "connected_damage": 300, "condition_count": 1, "condition_damage": 300},
     {"condition_count": 1, "condition_damage": 300}),
    ("classic life leech (is_offcycle 3)", CLASSIC, dict(buff=1, skill_id=5, buff_damage=300, is_offcycle=3), 300,
     {"connected_count": 1, "connected_damage": 300, "life_leech_count": 1, "life_leech_damage": 300},
     {"life_leech_count": 1, "life_leech_damage": 300, "power_count": 1, "power_damage": 300}),
    ("classic plain power (is_offcycle 4)", CLASSIC, dict(buff=1, skill_id=5, buff_damage=300, is_offcycle=4), 300,
     {"connected_count": 1, "connected_damage": 300}, {"power_count": 1, "power_damage": 300}),
    ("classic buff damage against downed (pad)", CLASSIC, dict(buff=1, skill_id=5, buff_damage=300, pad=1), 300,
     {"connected_count": 1, "connected_damage": 300, "against_downed_count": 1, "against_downed_damage": 300},
     {"power_count": 1, "power_damage": 300}),
    ("classic buff barrier is the amount", CLASSIC,
     dict(buff=1, skill_id=5, buff_damage=250, is_shields=1, overstack_value=999), 250,
     {"connected_count": 1, "connected_damage": 250},
     {"power_count": 1, "power_damage": 250, "barrier_count": 1, "barrier_damage": 250}),
    ("classic buff invulnerable", CLASSIC, dict(buff=1, skill_id=5, result=2), 0, {}, {"invulned_count": 1}),
    # new encoding results 14 to 18
    ("new life leech (16)", NEW, dict(buff=1, result=16, skill_id=5, buff_damage=300), 300,
     {"connected_count": 1, "connected_damage": 300, "life_leech_count": 1, "life_leech_damage": 300},
     {"life_leech_count": 1, "life_leech_damage": 300, "power_count": 1, "power_damage": 300}),
    ("new other power (14)", NEW, dict(buff=1, result=14, skill_id=5, buff_damage=300), 300,
     {"connected_count": 1, "connected_damage": 300}, {"power_count": 1, "power_damage": 300}),
    ("new condition (18)", NEW, dict(buff=1, result=18, skill_id=736, buff_damage=300), 300,
     {"connected_count": 1, "connected_damage": 300, "condition_count": 1, "condition_damage": 300},
     {"condition_count": 1, "condition_damage": 300}),
    ("new: is_offcycle 3 is no life leech", NEW, dict(buff=1, result=15, skill_id=5, buff_damage=300, is_offcycle=3),
     300, {"connected_count": 1, "connected_damage": 300}, {"power_count": 1, "power_damage": 300}),
    ("new: result 0 buff damage is no hit", NEW, dict(buff=1, skill_id=5, buff_damage=300), 300, {}, {}),
    ("new barrier without size takes the amount", NEW,
     dict(buff=1, result=15, skill_id=5, buff_damage=250, is_shields=1), 250,
     {"connected_count": 1, "connected_damage": 250},
     {"power_count": 1, "power_damage": 250, "barrier_count": 1, "barrier_damage": 250}),
    ("new invulnerable (6)", NEW, dict(buff=1, result=6, skill_id=5), 0, {}, {"invulned_count": 1}),
]


@pytest.mark.parametrize("build, fields, dealt, hit_stats, defenses",
                         [case[1:] for case in CLASSIFICATION], ids=[case[0] for case in CLASSIFICATION])
def test_hit_classification(build, fields, dealt, hit_stats, defenses):
    log = fight(build)
    hit(log, time=100, src=ME, dst=FOE, **fields)
    hit(log, time=200, src=FOE, dst=ME, **fields)
    p = me(log)
    assert p["damage"]["total"] == dealt
    assert p["damage_taken"] == dealt
    assert nonzero(p["hit_stats"]) == hit_stats
    assert nonzero(p["defenses"]) == defenses


# --- damage, skill tables and per-target records --------------------------------------------------

def test_agents_of_one_player_merge_and_enemies_come_out_by_key():
    log = fight()
    hit(log, src=ME, dst=FOE, skill_id=5, value=300, result=1)
    hit(log, src=ME, dst=FOE, skill_id=5, value=500, is_flanking=1)
    hit(log, src=ME_ALT, dst=FOE, skill_id=5, value=100)
    hit(log, src=ME_ALT, dst=FOE2, skill_id=5, value=200)
    hit(log, src=ME_ALT, dst=FOE2, skill_id=6, value=40)
    hit(log, src=FOE, dst=ME, skill_id=9, value=70)
    hit(log, src=FOE2, dst=ME_ALT, skill_id=9, value=30)
    hit(log, src=ME, dst=ME_ALT, skill_id=9, value=5, iff=0)  # friendly fire is still damage taken
    log.event(time=4000)
    p = me(log, skill_damage=True)

    assert p["damage"] == {"total": 1140, "dps": 285.0,
                           "per_enemy": [{"enemy_id": FOE2, "total": 240}, {"enemy_id": FOE, "total": 900}]}
    assert p["damage_taken"] == 105
    sd = p["skill_damage"]
    assert sd["outgoing"] == [entry(5, 1100, 4, 100, 500, crit=1, flank=1), entry(6, 40, 1, 40, 40)]
    assert sd["taken"] == [entry(9, 105, 3, 5, 70)]
    assert sd["per_target"] == [
        {"enemy_id": FOE2, "skills": [entry(5, 200, 1, 200, 200), entry(6, 40, 1, 40, 40)]},
        {"enemy_id": FOE, "skills": [entry(5, 900, 3, 100, 500, crit=1, flank=1)]},
    ]
    assert [(t["enemy_id"], t["connected_hits"], t["connected_damage"]) for t in p["per_target"]] == [
        (FOE2, 2, 240), (FOE, 3, 900)]
    assert p["hit_stats"]["connected_count"] == 5


def test_pet_damage_counts_for_its_master_but_not_in_hit_stats():
    log = fight()
    hit(log, src=ME, dst=FOE, skill_id=5, value=100)
    hit(log, src=PET, dst=FOE, skill_id=9, value=500, result=1, src_master_instance_id=INSTANCE[ME])
    hit(log, src=PET, dst=STRAY, skill_id=9, value=70, src_master_instance_id=INSTANCE[ME])
    hit(log, src=PET, dst=FOE, skill_id=9, value=999, iff=0, src_master_instance_id=INSTANCE[ME])   # friendly
    hit(log, src=RED_PET, dst=FOE, skill_id=9, value=999, src_master_instance_id=INSTANCE[ME])     # other team
    p = me(log, skill_damage=True)

    assert p["damage"]["total"] == 670  # the stray NPC is no enemy: total only
    assert p["damage"]["per_enemy"] == [{"enemy_id": FOE, "total": 600}]
    assert p["skill_damage"]["outgoing"] == [entry(5, 100, 1, 100, 100), entry(9, 570, 2, 70, 500, crit=1)]
    assert p["skill_damage"]["per_target"] == [
        {"enemy_id": FOE, "skills": [entry(5, 100, 1, 100, 100), entry(9, 500, 1, 500, 500, crit=1)]}]
    assert nonzero(p["hit_stats"]) == {**DIRECT(100)}
    assert [(t["connected_hits"], t["connected_damage"]) for t in p["per_target"]] == [(1, 100)]


def test_downs_kills_and_interrupts_follow_the_attacker_rule():
    log = fight()
    hit(log, src=ME, dst=FOE, result=5)                                             # interrupt
    hit(log, src=ME_ALT, dst=FOE, result=9)                                         # down
    hit(log, src=PET, dst=FOE, result=8, src_master_instance_id=INSTANCE[ME])       # pet's killing blow
    hit(log, src=RED_PET, dst=FOE2, result=9, iff=0, src_master_instance_id=INSTANCE[ME])  # team and iff ignored
    hit(log, src=FOE_PET, dst=FOE2, result=8, src_master_instance_id=INSTANCE[FOE])  # not ours
    hit(log, src=FOE, dst=ME, result=9)                                             # a down of ours
    p = me(log, skill_damage=True)
    assert [(t["enemy_id"], t["downed"], t["killed"], t["interrupts"], t["connected_hits"]) for t in p["per_target"]] == [
        (FOE2, 1, 0, 0, 0), (FOE, 1, 1, 1, 0)]


@pytest.mark.parametrize("end, dps", [(500, 1000.0), (4000, 250.0)], ids=["0.5 s counts as 1 s", "4 s"])
def test_dps_divides_by_the_duration_but_at_least_one_second(end, dps):
    log = fight()
    hit(log, time=0, src=ME, dst=FOE, skill_id=5, value=1000)
    log.event(time=end)
    assert me(log)["damage"]["dps"] == dps


def test_player_who_hit_nobody_has_empty_tables():
    p = me(fight(), skill_damage=True)
    assert p["skill_damage"] == {"outgoing": [], "taken": [], "per_target": []}
    assert p["per_target"] == []
    assert p["damage"] == {"total": 0, "dps": 0.0, "per_enemy": []}


# --- defenses beyond single hits ------------------------------------------------------------------

@pytest.mark.parametrize("build, dodges", [(NEW, 1), (CLASSIC, 2)])
def test_dodges_by_encoding(build, dodges):
    log = fight(build)
    log.event(time=100, is_statechange=SC.CAST_START, src_agent=ME, skill_id=23275)
    log.event(time=200, src_agent=ME, skill_id=23275, is_activation=1)
    log.event(time=300, src_agent=ME_ALT, skill_id=23275, is_activation=2)
    log.event(time=400, src_agent=ME, skill_id=23275, is_activation=3)   # an end of cast, not a dodge
    log.event(time=500, src_agent=FOE, skill_id=23275, is_activation=1)  # not a player
    assert me(log)["defenses"]["dodge_count"] == dodges


@pytest.mark.parametrize("build", [CLASSIC, NEW])
def test_boon_strips_taken(build):
    might, bleeding = 740, 736
    log = fight(build)

    def removal(remover, skill_id=might, value=2000, **fields):
        if build == NEW:
            log.event(time=100, is_statechange=SC.BUFF_REMOVE_ALL, src_agent=ME, dst_agent=remover,
                      skill_id=skill_id, value=value, **fields)
        else:
            log.event(time=100, is_buff_remove=1, src_agent=ME, dst_agent=remover,
                      skill_id=skill_id, value=value, **fields)

    removal(FOE)                                                             # counts
    removal(0x71, value=500, dst_master_instance_id=INSTANCE[FOE])           # an unlisted pet of FOE: counts
    removal(0x72)                                                            # remover not in the agent table
    removal(ME_ALT)                                                          # own agent
    removal(PET, dst_master_instance_id=INSTANCE[ME])                        # own pet
    removal(FOE, skill_id=bleeding)                                          # not a boon
    d = me(log)["defenses"]
    assert (d["boon_strips_taken"], d["boon_strips_taken_duration_ms"]) == (2, 2500)


def test_buff_events_with_a_duration_count_only_damage_they_carry():
    # A buff event with a duration and no damage is an application and adds nothing; the damage
    # passes skip those, so one that also carries damage must still count it everywhere.
    log = fight()
    hit(log, buff=1, value=3000, skill_id=736)                    # application
    hit(log, buff=1, value=3000, buff_damage=250, skill_id=736)   # with damage: counts
    hit(log, buff=1, buff_damage=400, skill_id=736)               # a tick
    hit(log, src=FOE, dst=ME, buff=1, value=3000, buff_damage=70, skill_id=736)
    p = me(log, skill_damage=True, timeseries=True)
    assert (p["damage"]["total"], p["damage_taken"]) == (650, 70)
    assert [(s["skill_id"], s["total"], s["hits"]) for s in p["skill_damage"]["outgoing"]] == [(736, 650, 2)]
    assert p["per_second"]["damage"][-1] == 650


@pytest.mark.parametrize("build, count, duration", [(CLASSIC, 2, 1500), (NEW, 3, 2300)])
def test_crowd_control_received(build, count, duration):
    log = fight(build)
    hit(log, src=FOE, dst=ME, result=12, value=1500)
    hit(log, src=FOE, dst=ME_ALT, result=12, value=-40, is_activation=1)  # activation is not looked at
    hit(log, src=FOE, dst=ME, result=12, value=800, buff=1)               # buff cc: new encoding only
    hit(log, src=ME, dst=FOE, result=12, value=900)                       # dealt, not received
    d = me(log)["defenses"]
    assert (d["received_cc_count"], d["received_cc_duration_ms"]) == (count, duration)
    assert d["power_count"] == 0  # crowd control is no hit


# --- consistency on real logs ---------------------------------------------------------------------

@pytest.mark.parametrize("path", [p for p in all_real_logs() if "revision0" not in p.name], ids=lambda p: p.name)
def test_skill_tables_add_up_to_the_damage_totals(path):
    # Two passes count the same events: the skill tables must sum to the damage totals.
    report = tessar.parse_file(str(path), skill_damage=True)
    for p in report["players"]:
        sd = p["skill_damage"]
        assert sum(s["total"] for s in sd["outgoing"]) == p["damage"]["total"]
        assert sum(s["total"] for s in sd["taken"]) == p["damage_taken"]
        per_enemy = {e["enemy_id"]: e["total"] for e in p["damage"]["per_enemy"]}
        assert {t["enemy_id"]: sum(s["total"] for s in t["skills"]) for t in sd["per_target"]} == per_enemy
        assert [e["enemy_id"] for e in p["damage"]["per_enemy"]] == sorted(per_enemy)
        assert p["hit_stats"]["connected_damage"] <= p["damage"]["total"]
