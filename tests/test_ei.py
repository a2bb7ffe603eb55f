"""The EI document: its top level, player and target objects, flags, activity records and number
forms, on small built fights whose values are worked out by hand beside each case."""

import json
import struct

import pytest

import synthetic
import tessar
from builder import SC, Log, zevtc
from reallogs import all_real_logs, real_log

CLASSIC = "20260430"
GREEN, RED = 2767, 707

ME, FOE, FOE2 = 0x10, 0x20, 0x30
INSTANCE = {ME: 7, FOE: 8, FOE2: 9}
TEAM = {ME: GREEN, FOE: RED, FOE2: RED}
ALL_FLAGS = dict(replay=True, skill_damage=True, timeseries=True, missiles=True, rotation=True, modifiers=True)

TOP_KEYS = ["buffMap", "durationMS", "eliteInsightsVersion", "fightName", "players", "recordedBy",
            "skillMap", "success", "targets", "wvWMapData"]
PLAYER_KEYS = ["account", "activeTimes", "buffUptimes", "character_name", "combatReplayData", "defenses",
               "dpsAll", "elite_spec", "group", "groupBuffs", "hasCommanderTag", "instanceID", "notInSquad",
               "profession", "selfBuffs", "squadBuffs", "statsAll", "statsTargets", "support", "teamID"]
TARGET_KEYS = ["buffs", "damage1S", "dpsAll", "enemyPlayer", "id", "instanceID", "isFake", "name",
               "powerDamage1S", "profession", "teamID", "totalDamageDist"]
BOONS = [(740, "Might", True), (725, "Fury", False), (718, "Regeneration", False), (726, "Vigor", False),
         (719, "Swiftness", False), (717, "Protection", False), (743, "Aegis", False),
         (873, "Resolution", False), (1122, "Stability", True), (1187, "Quickness", False),
         (26980, "Resistance", False), (30328, "Alacrity", False)]


def fight(events=(), end=60_000, squad_elite=0):
    """The recording player ME (core Guardian, subgroup 2) on green; the enemy players FOE
    (Scourge) and FOE2 (core Necromancer) on red. Every agent is seen at 0 under its instance id;
    the fight ends with an event of FOE at `end`."""
    log = Log(build=CLASSIC)
    log.player(ME, character="Alpha", account=":Alpha.1", subgroup=2, profession=1, elite=squad_elite)
    log.player(FOE, character="Beta", account=":Beta.2", profession=8, elite=60)
    log.player(FOE2, character="Gamma", account=":Gamma.3", profession=8, elite=0)
    log.skill(5, "Strike")
    log.skill(6, "Smash")
    for addr, inst in INSTANCE.items():
        log.event(time=0, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=TEAM[addr], src_instance_id=inst)
    log.event(time=0, is_statechange=SC.POV, src_agent=ME)
    for fields in events:
        log.event(**fields)
    log.event(time=end, is_statechange=SC.HEALTH_UPDATE, src_agent=FOE, dst_agent=10000)
    return log


def ei(log, tmp_path, **flags):
    path = tmp_path / "fight.zevtc"
    path.write_bytes(zevtc(log.to_bytes()))
    return tessar.parse_file_ei(str(path), **flags)


def hit(time, src, dst, value, skill_id=5, **fields):
    return dict(time=time, src_agent=src, dst_agent=dst, value=value, skill_id=skill_id, iff=1, **fields)


def status(time, kind, agent=ME):
    return dict(time=time, is_statechange=kind, src_agent=agent)


# --- one whole document -------------------------------------------------------------------------

def test_whole_document_of_a_small_fight(tmp_path):
    # ME hits Gamma for 3000 and breaks 1.5 of Beta's breakbar; Beta hits ME for 1500 and strips
    # 1.5 s of Might; ME goes down at 5 s, dies at 8 s, is back up at 20 s and down again at 30 s.
    doc = ei(fight([
        hit(1000, ME, FOE2, 3000),
        hit(2000, FOE, ME, 1500, skill_id=6),
        hit(3000, ME, FOE, 15, result=10),
        dict(time=4000, src_agent=ME, dst_agent=FOE, skill_id=740, is_buff_remove=1, value=1500),
        status(5000, SC.CHANGE_DOWN), status(8000, SC.CHANGE_DEAD), status(20000, SC.CHANGE_UP),
        status(30000, SC.CHANGE_DOWN),
    ]), tmp_path)
    assert json.dumps(doc)  # plain JSON types only
    zero_uptime = [
        {"id": b, "buffData": [{"uptime": 0.0, "presence": 0.0, "generated": {"Alpha": 0.0}}]} for b, _, _ in BOONS
    ]
    stats_all = dict.fromkeys([
        "againstDownedCount", "againstDownedDamage", "againstMovingRate", "appliedCrowdControl",
        "appliedCrowdControlDuration", "connectedConditionAbove90HPCount", "connectedConditionAbove90HPDamage",
        "connectedConditionCount", "connectedConditionDamage", "connectedLifeLeechCount",
        "connectedLifeLeechDamage", "connectedPowerAbove90HPCount", "connectedPowerAbove90HPDamage",
        "criticalDmg", "criticalRate", "downContribution", "downed", "flankingRate", "glanceRate", "killed",
        "saved", "timeSaved", "timeWasted", "wasted"], 0)
    stats_all.update(connectedDamageCount=1, connectedDmg=3000, connectedDirectDamageCount=1,
                     connectedDirectDmg=3000, critableDirectDamageCount=1)
    defenses = dict.fromkeys([
        "blockedCount", "breakbarDamageTaken", "breakbarDamageTakenCount", "conditionDamageTaken",
        "conditionDamageTakenCount", "damageBarrier", "damageBarrierCount", "dodgeCount", "downCount",
        "evadedCount", "interruptedCount", "invulnedCount", "lifeLeechDamageTaken", "lifeLeechDamageTakenCount",
        "missedCount", "receivedCrowdControl", "receivedCrowdControlDuration"], 0)
    defenses.update(damageTaken=1500, strikeDamageTaken=1500, strikeDamageTakenCount=1, powerDamageTaken=1500,
                    powerDamageTakenCount=1, deadCount=1, boonStrips=1, boonStripsTime=1.5)
    player = {
        "account": ":Alpha.1",
        "activeTimes": [18000],  # active 0 to 30 s, dead 8 to 20 s
        "buffUptimes": zero_uptime,
        "character_name": "Alpha",
        "combatReplayData": {"dead": [[8000, 20000]], "down": [[5000, 8000], [30000, 60000]], "end": 30000,
                             "start": 0},
        "defenses": [defenses],
        "dpsAll": [{"breakbarDamage": 1.5, "damage": 3000, "dps": 50}],
        "elite_spec": "",
        "group": 2,
        "groupBuffs": [],
        "hasCommanderTag": False,
        "instanceID": 7,
        "notInSquad": False,
        "profession": "Guardian",
        "selfBuffs": [{"id": b, "buffData": [{"generation": 0, "wasted": 0}]} for b, _, _ in BOONS],
        "squadBuffs": [],
        "statsAll": [stats_all],
        "statsTargets": [[{"totalDmg": 0}], [{"totalDmg": 3000}]],
        "support": [{"boonStrips": 0, "boonStripsTime": 0, "condiCleanse": 0, "condiCleanseSelf": 0,
                     "removedStunDuration": 0.0, "resurrects": 0, "stunBreak": 0}],
        "teamID": GREEN,
    }

    def target(addr, name, profession, damage, dps):
        return {"buffs": [], "damage1S": [[]], "dpsAll": [{"damage": damage, "dps": dps}], "enemyPlayer": True,
                "id": addr, "instanceID": INSTANCE[addr], "isFake": False, "name": name,
                "powerDamage1S": [[]], "profession": profession, "teamID": RED, "totalDamageDist": [[]]}

    expected = {
        "buffMap": {f"b{b}": {"name": n, "stacking": s} for b, n, s in BOONS},
        "durationMS": 60000,
        "eliteInsightsVersion": None,
        "fightName": "Detailed WvW - World vs World",
        "players": [player],
        "recordedBy": ":Alpha.1",
        # The skill map always lists the boons, named by the log or by their id.
        "skillMap": {"s5": {"canCrit": True, "isSwap": False, "name": "Strike"},
                     "s6": {"canCrit": True, "isSwap": False, "name": "Smash"},
                     **{f"s{b}": {"canCrit": True, "isSwap": False, "name": f"Skill {b}"} for b, _, _ in BOONS}},
        "success": True,
        "targets": [target(FOE, "Beta", "Scourge", 1500, 25), target(FOE2, "Gamma", "Necromancer", 0, 0)],
        "wvWMapData": {"blueTeamID": 432, "greenTeamID": GREEN, "redTeamID": RED},
    }
    assert list(doc) == TOP_KEYS
    assert list(doc["players"][0]) == PLAYER_KEYS
    assert list(doc["targets"][0]) == TARGET_KEYS
    for key in TOP_KEYS:
        if key in ("players", "targets"):
            continue
        assert doc[key] == expected[key], key
    for key in PLAYER_KEYS:
        assert doc["players"][0][key] == player[key], key
    for got, want in zip(doc["targets"], expected["targets"]):
        assert got == want
    assert doc == expected
    # Whole values are ints, fractional ones floats; the stun duration is always a float.
    assert type(player["dpsAll"][0]["dps"]) is int and type(doc["players"][0]["support"][0]["removedStunDuration"]) is float


def test_buff_map_sorts_its_keys_as_text(tmp_path):
    keys = list(ei(fight(), tmp_path)["buffMap"])
    assert keys == sorted(keys)
    assert keys.index("b1122") < keys.index("b717")  # Stability before Protection


# --- flags --------------------------------------------------------------------------------------

FLAG_KEYS = [
    ({}, set()),
    (dict(skill_damage=True), {"totalDamageDist", "totalDamageTaken", "targetDamageDist"}),
    (dict(timeseries=True), {"damage1S", "damageTaken1S", "powerDamageTaken1S", "targetDamage1S",
                             "targetPowerDamage1S", "dpsTargets"}),
    (dict(rotation=True), {"rotation"}),
    (dict(missiles=True, replay=True), set()),
    (dict(modifiers=True), {"damageModifiers", "incomingDamageModifiers", "damageModifiersTarget",
                            "incomingDamageModifiersTarget"}),
]


@pytest.mark.parametrize("flags, added", FLAG_KEYS, ids=lambda v: ",".join(v) if isinstance(v, dict) else None)
def test_flags_add_their_player_keys(tmp_path, flags, added):
    doc = ei(fight([hit(1000, ME, FOE2, 3000)]), tmp_path, **flags)
    assert list(doc) == sorted(TOP_KEYS + (["damageModMap"] if "modifiers" in flags else []))
    [player] = doc["players"]
    assert set(player) == set(PLAYER_KEYS) | added
    stats_keys = {"totalDmg"}
    if flags.get("skill_damage"):
        stats_keys |= {"killed", "downed", "connectedDamageCount", "connectedDmg", "againstDownedCount",
                       "interrupts", "downContribution"}
    assert all(set(t[0]) == stats_keys for t in player["statsTargets"])


def test_per_target_arrays_follow_the_target_list(tmp_path):
    # ME hit only the second target: every per-target array has two elements, the first one empty.
    doc = ei(fight([hit(1000, ME, FOE2, 3000), hit(1500, ME, FOE2, 1000, result=1)]), tmp_path,
             skill_damage=True, timeseries=True)
    [player] = doc["players"]
    assert [t["id"] for t in doc["targets"]] == [FOE, FOE2]
    assert player["dpsTargets"] == [[{"damage": 0, "dps": 0}], [{"damage": 4000, "dps": 67}]]
    assert player["statsTargets"][0] == [dict.fromkeys(
        ["againstDownedCount", "connectedDamageCount", "connectedDmg", "downContribution", "downed",
         "interrupts", "killed", "totalDmg"], 0)]
    assert player["statsTargets"][1][0]["connectedDmg"] == 4000
    strike = {"id": 5, "totalDamage": 4000, "min": 1000, "max": 3000, "hits": 2, "crit": 1, "flank": 0}
    assert player["targetDamageDist"] == [[[]], [[strike]]]
    # The totals join the outcome counts of the player's hits.
    assert player["totalDamageDist"] == [[{**strike, "connectedHits": 2, "glance": 0, "missed": 0, "evaded": 0,
                                           "blocked": 0, "invulned": 0, "interrupted": 0, "indirectDamage": False}]]
    assert player["totalDamageTaken"] == [[]]
    n = len(player["damage1S"][0])
    assert n == 61  # a 60 s fight has 61 one-second buckets
    assert player["targetDamage1S"][0] == [[0] * n]
    assert player["targetDamage1S"][1][0][:3] == [0, 3000, 4000]  # hits at 1000 and 1500 ms
    assert player["targetPowerDamage1S"][1][0][-1] == 4000
    # Targets without a series of their own get zeros of the fight's length.
    assert all(t["damage1S"] == [[0] * n] and t["powerDamage1S"] == [[0] * n] for t in doc["targets"])


def test_rotation_entries(tmp_path):
    # A classic cast: start at 1000, finished 800 ms later at normal speed.
    doc = ei(fight([
        dict(time=1000, src_agent=ME, skill_id=5, is_activation=1, value=800),
        dict(time=1800, src_agent=ME, skill_id=5, is_activation=3, value=800),
    ]), tmp_path, rotation=True)
    [entry] = doc["players"][0]["rotation"]
    assert entry["id"] == 5
    [cast] = entry["skills"]
    assert set(cast) == {"castTime", "duration", "timeGained", "quickness"}
    assert cast["castTime"] == 1000 and cast["duration"] == 800 and type(cast["quickness"]) is float


# --- supplements --------------------------------------------------------------------------------

PET = 0x40
SIGNATURE = 0x9C9B3C99


def supplement_fight():
    """ME heals itself for 500 and shields itself for 200 (healing add-on records), its pet takes
    700 from Beta, its hit on Gamma is blocked, it bleeds Beta from 1 s to 4 s, and its health
    goes 100 %, 100 %, 80 %."""
    add_on = dict(pad=SIGNATURE, is_statechange=SC.EXTENSION_COMBAT, src_instance_id=7, dst_instance_id=7)
    log = fight([
        dict(time=100, src_agent=(1 << 32) | SIGNATURE, is_statechange=SC.EXTENSION),
        dict(time=1000, src_agent=ME, dst_agent=FOE, skill_id=736, buff=1, value=3000),
        dict(time=1500, value=-500, skill_id=5000, **add_on),
        dict(time=1500, value=-200, skill_id=5001, is_shields=1, **add_on),
        hit(2000, FOE, PET, 700, skill_id=6, dst_master_instance_id=INSTANCE[ME]),
        hit(2500, ME, FOE2, 0, skill_id=9, result=3),
        *[dict(time=t, src_agent=ME, dst_agent=hp, is_statechange=SC.HEALTH_UPDATE)
          for t, hp in ((1000, 10000), (2000, 10000), (3000, 8000))],
    ])
    log.npc(PET, name="Pet", species=1234)
    return log


NO_HITS = dict.fromkeys(["blocked", "evaded", "glance", "missed", "invulned", "interrupted"], 0)


@pytest.mark.parametrize("skill_damage", [False, True])
@pytest.mark.parametrize("timeseries", [False, True])
def test_supplements_feed_their_keys_under_their_flags(tmp_path, skill_damage, timeseries):
    doc = ei(supplement_fight(), tmp_path, skill_damage=skill_damage, timeseries=timeseries)
    [player] = doc["players"]
    healing, barrier = player["extHealingStats"], player["extBarrierStats"]
    assert healing["outgoingHealing"] == [{"healing": 500, "hps": 8, "downedHealing": 0, "downedHps": 0}]
    assert barrier["outgoingBarrier"] == [{"barrier": 200, "bps": 3}]

    # skill_damage: minions, healing per ally and skill, hit counts joined to the skill totals.
    assert ("minions" in player) == skill_damage
    assert ("totalHealingDist" in healing and "outgoingBarrierAllies" in barrier) == skill_damage
    if skill_damage:
        assert player["minions"] == [{"id": 1234, "name": "Pet", "totalDamageTakenDist": [[{
            "id": 6, "totalDamage": 700, "hits": 1, "connectedHits": 1, "min": 700, "max": 700,
            "indirectDamage": False, **NO_HITS}]]}]
        assert healing["outgoingHealingAllies"] == [[{"healing": 500, "downedHealing": 0}]]
        assert healing["totalHealingDist"] == [[{"id": 5000, "totalHealing": 500, "totalDownedHealing": 0,
                                                 "hits": 1, "min": 500, "max": 500, "indirectHealing": False}]]
        assert barrier["outgoingBarrierAllies"] == [[{"barrier": 200}]]
        assert barrier["totalBarrierDist"] == [[{"id": 5001, "totalBarrier": 200, "hits": 1, "min": 200, "max": 200,
                                                 "indirectBarrier": False}]]
        # A skill whose only hit was blocked is listed with zero amounts.
        [blocked] = [e for e in player["totalDamageDist"][0] if e["id"] == 9]
        assert blocked == {"id": 9, "totalDamage": 0, "min": 0, "max": 0, "hits": 1, "crit": 0, "flank": 0,
                           "connectedHits": 0, "indirectDamage": False, **NO_HITS, "blocked": 1}

    # timeseries: healing per second, health, the enemies' conditions (and their buff map entries).
    assert ("healing1S" in healing) == timeseries
    assert ("healthPercents" in player) == timeseries
    assert len(doc["buffMap"]) == (26 if timeseries else 12)
    beta = doc["targets"][0]
    if timeseries:
        assert healing["healing1S"] == [[0, 0] + [500] * 59]  # the heal at 1.5 s is in bucket 2
        assert player["healthPercents"] == [[0, 100], [3000, 80]]
        assert doc["buffMap"]["b736"] == {"name": "Bleeding", "stacking": True}
        assert beta["buffs"] == [{"id": 736, "statesPerSource": {"Alpha": [[0, 0], [1000, 1], [4000, 0]]}}]
    else:
        assert beta["buffs"] == []


def might(t, src, duration, dst=ME):
    return dict(time=t, src_agent=src, dst_agent=dst, skill_id=740, buff=1, value=duration)


def test_boon_states(tmp_path):
    # Might: three stacks from ME at 1 s, one ending at 4 s and two at 5 s. Fury: three queued
    # stacks from ME at 1 s, ticking one after the other until 5 s. Swiftness from two non-players.
    fury = [dict(time=1000, src_agent=ME, dst_agent=ME, skill_id=725, buff=1, value=d) for d in (1000, 1500, 1500)]
    log = fight([might(1000, ME, 3000), might(1000, ME, 4000), might(1000, ME, 4000), *fury,
                 might(1000, 0x50, 2000), might(1000, 0x51, 2000)])
    log.npc(0x50, name="Banner")
    log.npc(0x51, name="Spirit")
    # Each foreign Might stack is its own source; both are "UNKNOWN" and are summed.
    uptimes = {b["id"]: b for b in ei(log, tmp_path, timeseries=True)["players"][0]["buffUptimes"]}
    assert uptimes[740]["states"] == [[0, 0], [1000, 5], [3000, 3], [4000, 2], [5000, 0]]
    assert uptimes[740]["statesPerSource"] == {"Alpha": [[0, 0], [1000, 3], [4000, 2], [5000, 0]],
                                               "UNKNOWN": [[0, 0], [1000, 2], [3000, 0]]}
    assert uptimes[725]["states"] == [[0, 0], [1000, 1], [5000, 0]]  # presence, not stacks
    assert uptimes[725]["statesPerSource"] == {"Alpha": [[0, 0], [1000, 1], [5000, 0]]}
    assert uptimes[717]["states"] == [] and uptimes[717]["statesPerSource"] == {}

    doc = ei(log, tmp_path, timeseries=True)
    assert doc["players"][0]["boonsStates"] == [[0, 0], [1000, 2], [5000, 0]]  # Might and Fury
    assert "states" not in ei(log, tmp_path)["players"][0]["buffUptimes"][0]


def test_boon_state_at_the_log_start_follows_the_starting_point(tmp_path):
    log = fight([might(0, ME, 2000)])
    player = ei(log, tmp_path, timeseries=True)["players"][0]
    assert player["buffUptimes"][0]["states"] == [[0, 0], [0, 1], [2000, 0]]
    assert player["boonsStates"] == [[0, 0], [0, 1], [2000, 0]]


def test_a_player_without_boons_has_no_boons_states(tmp_path):
    assert "boonsStates" not in ei(fight(), tmp_path, timeseries=True)["players"][0]


def test_target_series_and_own_distribution(tmp_path):
    # Beta hits ME for 1500 with skill 6 (crit, flanking) and has a blocked hit with skill 7; a
    # Bleeding tick of 100 (a condition) from Beta at 3 s; Gamma deals nothing.
    doc = ei(fight([
        hit(2000, FOE, ME, 1500, skill_id=6, result=1, is_flanking=1),
        hit(2100, FOE, ME, 0, skill_id=7, result=3),
        dict(time=3000, src_agent=FOE, dst_agent=ME, skill_id=736, buff=1, buff_damage=100, iff=1),
    ]), tmp_path, skill_damage=True, timeseries=True)
    beta, gamma = doc["targets"]
    assert beta["damage1S"][0][:4] == [0, 0, 1500, 1600] and beta["damage1S"][0][-1] == 1600
    assert beta["powerDamage1S"][0][:4] == [0, 0, 1500, 1500]
    assert gamma["damage1S"] == gamma["powerDamage1S"] == [[0] * 61]
    assert beta["totalDamageDist"] == [[
        {"id": 6, "totalDamage": 1500, "min": 1500, "max": 1500, "connectedHits": 1, "crit": 1, "flank": 1},
        {"id": 7, "totalDamage": 0, "min": 0, "max": 0, "connectedHits": 0, "crit": 0, "flank": 0},
        {"id": 736, "totalDamage": 100, "min": 100, "max": 100, "connectedHits": 1, "crit": 0, "flank": 0},
    ]]
    assert gamma["totalDamageDist"] == [[]]


HEALTH = [
    ("one sample mid-fight holds from the start", [(30000, 7500)], [[0, 75]]),
    ("equal samples give one point", [(1000, 10000), (2000, 10000), (3000, 8000)], [[0, 100], [3000, 80]]),
    ("above 100 % is 100 %", [(1000, 12000), (2000, 5050)], [[0, 100], [2000, 50.5]]),
    ("a sample at the window end has no point", [(1000, 9000), (60000, 5000)], [[0, 90]]),
]


@pytest.mark.parametrize("samples, points", [c[1:] for c in HEALTH], ids=[c[0] for c in HEALTH])
def test_health_percents(tmp_path, samples, points):
    events = [dict(time=t, src_agent=ME, dst_agent=hp, is_statechange=SC.HEALTH_UPDATE) for t, hp in samples]
    player = ei(fight(events), tmp_path, timeseries=True)["players"][0]
    assert player["healthPercents"] == points
    assert [type(v) for _, v in points] == [type(v) for _, v in player["healthPercents"]]


# --- identity, teams, targets -------------------------------------------------------------------

@pytest.mark.parametrize("team_id, team_id_out", [(GREEN, GREEN), (432, 432), (12345, 12345)],
                         ids=["listed", "blue not listed", "unknown colour listed"])
def test_team_ids(tmp_path, team_id, team_id_out):
    # The fight's own id for a colour (an id without a colour is listed as "unknown"); a colour
    # the fight does not list gets its usual id.
    log = fight()
    log.event(time=10, is_statechange=SC.TEAM_CHANGE, src_agent=ME, value=team_id)
    doc = ei(log, tmp_path)
    assert doc["players"][0]["teamID"] == team_id_out


def test_elite_player_and_unlisted_map(tmp_path):
    doc = ei(fight(squad_elite=62), tmp_path, replay=True)
    player = doc["players"][0]
    assert (player["profession"], player["elite_spec"]) == ("Firebrand", "Firebrand")
    assert doc["fightName"] == "Detailed WvW - World vs World"
    assert "combatReplayMetaData" not in doc


def test_without_recorder_recorded_by_is_null(tmp_path):
    log = Log(build=CLASSIC)
    log.player(ME, character="Alpha", account=":Alpha.1")
    log.event(time=0, src_agent=ME, is_statechange=SC.HEALTH_UPDATE)
    doc = ei(log, tmp_path)
    assert doc["recordedBy"] is None
    assert doc["wvWMapData"] == {"blueTeamID": 432, "greenTeamID": 39, "redTeamID": 697}


# --- activity records ---------------------------------------------------------------------------

def downing_hit(time, victim=ME, **fields):
    return hit(time, FOE if victim == ME else ME, victim, 0, result=9, **fields)


# The fight's last event is at 60 s: spans still open then close there.
ACTIVITY = [
    ("down, dead, back up; a later down closes at the log's end",
     [status(5000, SC.CHANGE_DOWN), status(8000, SC.CHANGE_DEAD), status(20000, SC.CHANGE_UP),
      status(30000, SC.CHANGE_DOWN)],
     [[5000, 8000], [30000, 60000]], [[8000, 20000]]),
    ("dead without a down, closed by a back-up",
     [status(5000, SC.CHANGE_DEAD), status(9000, SC.CHANGE_UP)], [], [[5000, 9000]]),
    ("dead at the end", [status(5000, SC.CHANGE_DOWN), status(9000, SC.CHANGE_DEAD)], [[5000, 9000]],
     [[9000, 60000]]),
    ("back-ups while up are ignored",
     [status(1000, SC.CHANGE_UP), status(2000, SC.CHANGE_UP), status(3000, SC.CHANGE_DOWN),
      status(4000, SC.CHANGE_UP)],
     [[3000, 4000]], []),
    ("a second down restarts the span",
     [status(1000, SC.CHANGE_DOWN), status(2000, SC.CHANGE_DOWN), status(2500, SC.CHANGE_UP)], [[2000, 2500]], []),
    ("sorted by time, equal times in log order",
     [status(7000, SC.CHANGE_UP), status(3000, SC.CHANGE_DOWN), status(7000, SC.CHANGE_DEAD)], [[3000, 7000]],
     [[7000, 60000]]),
    # Downs the log knows only from the strike that caused them.
    ("a downing strike without a state change, then dead",
     [downing_hit(5000), status(6000, SC.CHANGE_DEAD)], [[5000, 6000]], [[6000, 60000]]),
    ("a second downing strike ends the span the first opened",
     [downing_hit(5000), downing_hit(9000), status(12000, SC.CHANGE_UP)], [[5000, 9000], [9000, 12000]], []),
    # With the state change beside it the strike adds nothing, before it or after it.
    ("a downing strike after the state change",
     [status(3000, SC.CHANGE_DOWN), downing_hit(3010), status(4000, SC.CHANGE_UP)], [[3000, 4000]], []),
    ("a downing strike before the state change",
     [downing_hit(2990), status(3000, SC.CHANGE_DOWN), status(4000, SC.CHANGE_UP)], [[3000, 4000]], []),
    ("a downing strike while dead", [status(3000, SC.CHANGE_DEAD), downing_hit(3500), status(4000, SC.CHANGE_UP)],
     [], [[3000, 4000]]),
    ("a strike on someone else", [downing_hit(3000, victim=FOE)], [], []),
    ("a buff removal of nine stacks is no strike", [downing_hit(3000, is_buff_remove=1, skill_id=740)], [], []),
]


@pytest.mark.parametrize("flags", [{}, {"replay": True}], ids=["activity", "with the replay"])
@pytest.mark.parametrize("events, down, dead", [c[1:] for c in ACTIVITY], ids=[c[0] for c in ACTIVITY])
def test_down_and_dead_intervals(tmp_path, events, down, dead, flags):
    replay = ei(fight(events), tmp_path, **flags)["players"][0]["combatReplayData"]
    assert (replay["down"], replay["dead"]) == (down, dead)
    # The native replay draws the same spans.
    track = tessar.parse_bytes(fight(events).to_bytes(), replay=True)["replay"]["tracks"][0]
    assert (track["down_intervals"], track["dead_intervals"]) == (down, dead)


def test_active_time_is_the_activity_span_minus_dead_time(tmp_path):
    # The log starts at 500 ms; ME is active from 2 s to 62 s after it and dead for 10 s.
    log = Log(build=CLASSIC)
    log.player(ME, character="Alpha", account=":Alpha.1")
    log.player(FOE, character="Beta", account=":Beta.2", profession=8)
    log.event(time=500, is_statechange=SC.TEAM_CHANGE, src_agent=FOE, value=RED)
    log.event(time=2500, is_statechange=SC.TEAM_CHANGE, src_agent=ME, value=GREEN)
    log.event(time=2500, is_statechange=SC.POV, src_agent=ME)
    for t, kind in ((20500, SC.CHANGE_DEAD), (30500, SC.CHANGE_UP), (62500, SC.HEALTH_UPDATE)):
        log.event(time=t, is_statechange=kind, src_agent=ME)
    log.event(time=70000, is_statechange=SC.HEALTH_UPDATE, src_agent=FOE)
    player = ei(log, tmp_path)["players"][0]
    assert player["combatReplayData"] == {"dead": [[20000, 30000]], "down": [], "end": 62000, "start": 2000}
    assert player["activeTimes"] == [50000]


# --- combat replay ------------------------------------------------------------------------------

I64_MIN, I64_MAX = -2**63, 2**63 - 1
P1 = 0x11  # another squad player


def vector(time, agent, kind, x, y, z=0.0):
    """A position, velocity or facing state change: x and y packed into dst_agent, z into value."""
    packed = struct.unpack("<Q", struct.pack("<ff", x, y))[0]
    return dict(time=time, src_agent=agent, dst_agent=packed, value=struct.unpack("<i", struct.pack("<f", z))[0],
                is_statechange=kind)


def map_event(map_id):
    return dict(time=0, src_agent=map_id, is_statechange=SC.MAP_ID)


def replay_of(doc, who=0):
    return doc["players"][who]["combatReplayData"]


# On map 1099 (a square image of 73 728 world units on a 750 pixel canvas) x is 375 + x * 750 / 73728.
@pytest.mark.parametrize("velocity, xs", [(None, [375, 375, 375, 375.763]),
                                          ((1.0, 0.0), [375, 375.305, 375.61, 375.916])],
                         ids=["still: long gaps hold", "moving: blended from the last tick"])
def test_replay_clock_anchor_and_stillness(tmp_path, velocity, xs):
    # Positions x 0 at 0 ms and x 100 at 1000 ms; ticks -300, 0, 300, ... up to the 1500 ms fight;
    # the window [0, 1000] keeps 0, 300, 600 and 900.
    events = [map_event(1099), vector(0, ME, SC.POSITION, 0.0, 10.0, 1.0), vector(1000, ME, SC.POSITION, 100.0, 10.0, 1.0)]
    if velocity:
        events.append(vector(0, ME, SC.VELOCITY, *velocity))
    replay = replay_of(ei(fight(events, end=1500), tmp_path, replay=True))
    assert (replay["start"], replay["end"]) == (0, 1000)
    assert [x for x, _ in replay["positions"]] == xs
    assert {y for _, y in replay["positions"]} == {374.898}
    # Equal rows are still separate lists: changing one leaves the others alone.
    replay["positions"][0][0] = -1
    assert [x for x, _ in replay["positions"][1:]] == xs[1:]
    assert replay["orientations"] == []
    assert replay["dc"] == [[I64_MIN, 0], [1000, I64_MAX]]
    assert replay["iconURL"] == "https://img.tessar.dev/p/40.png"  # Guardian


def test_pixels_and_metadata_on_a_listed_map(tmp_path):
    # Eternal Battlegrounds: the world origin, and the image's top-left corner (-35914, 39114)
    # as the map's position.
    doc = ei(fight([map_event(38), vector(0, ME, SC.POSITION, 0.0, 0.0, 1.0)]), tmp_path, replay=True)
    assert replay_of(doc)["positions"][0] == [348.774, 397.888]
    assert doc["combatReplayMetaData"] == {
        "inchToPixel": 0.01, "pollingRate": 300, "sizes": [716, 750],
        "maps": [{"url": "https://img.tessar.dev/m/38.png", "interval": [0, 60000], "position": [0, 0]}]}


def test_a_zero_length_fight_has_metadata_without_maps(tmp_path):
    log = Log(build=CLASSIC)
    log.player(ME, character="Alpha", account=":Alpha.1")
    log.event(**map_event(95))
    log.event(time=0, is_statechange=SC.TEAM_CHANGE, src_agent=ME, value=GREEN)
    log.event(time=0, is_statechange=SC.POV, src_agent=ME)
    meta = ei(log, tmp_path, replay=True)["combatReplayMetaData"]
    assert meta == {"inchToPixel": 0.009, "pollingRate": 300, "sizes": [523, 750], "maps": []}


@pytest.mark.parametrize("with_placeholder, pixel", [(False, [375.75, 374.25]), (True, [750, 0])],
                         ids=["one player", "a player without positions widens the square"])
def test_fitted_square_on_an_unlisted_map(tmp_path, with_placeholder, pixel):
    # One position (1000.5, 2000.5): the square [750, 1250] x [1750, 2250] drawn as 800 pixels on a
    # 750 pixel canvas. A squad player without positions sits at (-2^31, -2^31), which then spans
    # the square on its own (and is drawn at its corner).
    log = fight([vector(0, ME, SC.POSITION, 1000.5, 2000.5, 1.0),
                 dict(time=0, is_statechange=SC.TEAM_CHANGE, src_agent=P1, value=GREEN)])
    if with_placeholder:
        log.player(P1, character="P1", account=":P1.1")
    doc = ei(log, tmp_path, replay=True)
    assert "combatReplayMetaData" not in doc
    assert replay_of(doc)["positions"][0] == pixel
    if with_placeholder:
        assert replay_of(doc, 1)["positions"][0] == [0, 750]


@pytest.mark.parametrize("x, y, z, kept", [(0.0, 0.0, 0.0, False), (30000.0, 30000.0, 0.0, False),
                                           (24000.0, 32000.0, 0.0, True), (1.0, float("nan"), 0.0, False)],
                         ids=["origin", "beyond 40 000", "exactly 40 000", "not finite"])
def test_implausible_positions_are_skipped(tmp_path, x, y, z, kept):
    doc = ei(fight([map_event(1099), vector(0, ME, SC.POSITION, x, y, z)]), tmp_path, replay=True)
    first = replay_of(doc)["positions"][0]
    # A skipped position leaves the squad player at its placeholder far off the map.
    assert first == [619.141, 49.479] if kept else first[0] < -1e6


@pytest.mark.parametrize("facing, angle", [((1.0, 0.0), 0), ((0.0, 1.0), -90), ((-1.0, 0.0), -180),
                                           ((1.0, 1.0), -45)])
def test_orientations(tmp_path, facing, angle):
    doc = ei(fight([vector(0, ME, SC.POSITION, 5.0, 5.0, 1.0), vector(0, ME, SC.FACING, *facing)]), tmp_path,
             replay=True)
    orientations = replay_of(doc)["orientations"]
    assert orientations and set(orientations) == {angle}


STATUS_WINDOWS = [
    ("spawn 100 ms after the first event", [(1100, 6)], 1100, 5000,
     [[I64_MIN, 1000], [1000, 1100], [5000, I64_MAX]]),
    ("and a despawn at 4 s", [(1100, 6), (4000, 7)], 1100, 4000,
     [[I64_MIN, 1000], [1000, 1100], [4000, 5000], [5000, I64_MAX]]),
    ("a spawn 40 ms after adds no dc span", [(1040, 6)], 1040, 5000, [[I64_MIN, 1000], [5000, I64_MAX]]),
]


@pytest.mark.parametrize("statuses, start, end, dc", [c[1:] for c in STATUS_WINDOWS], ids=[c[0] for c in STATUS_WINDOWS])
def test_target_replay_window_and_disconnects(tmp_path, statuses, start, end, dc):
    # Gamma is first seen at 1 s and last at 5 s, in a fight of 10 s; it never moves.
    log = Log(build=CLASSIC)
    log.player(ME, character="Alpha", account=":Alpha.1")
    log.player(FOE2, character="Gamma", account=":Gamma.3", profession=8)
    log.event(time=0, is_statechange=SC.TEAM_CHANGE, src_agent=ME, value=GREEN)
    log.event(time=0, is_statechange=SC.POV, src_agent=ME)
    log.event(time=1000, is_statechange=SC.TEAM_CHANGE, src_agent=FOE2, value=RED)
    for t, kind in statuses:
        log.event(time=t, is_statechange=kind, src_agent=FOE2)
    log.event(time=5000, is_statechange=SC.HEALTH_UPDATE, src_agent=FOE2)
    log.event(time=10000, is_statechange=SC.HEALTH_UPDATE, src_agent=ME)
    [gamma] = ei(log, tmp_path, replay=True)["targets"]
    assert gamma["combatReplayData"] == {
        "start": start, "end": end, "dc": dc, "dead": [], "down": [], "positions": [], "orientations": [],
        "iconURL": "https://img.tessar.dev/p/30.png"}  # Necromancer


def test_player_targets_take_the_records_after_the_players(tmp_path):
    doc = ei(fight([map_event(1099), vector(0, FOE2, SC.POSITION, 0.0, 10.0, 1.0),
                    status(100, SC.CHANGE_DOWN, FOE2), status(200, SC.CHANGE_DEAD, FOE2)]), tmp_path, replay=True)
    beta, gamma = (t["combatReplayData"] for t in doc["targets"])
    assert beta["positions"] == [] and beta["iconURL"] == "https://img.tessar.dev/p/28.png"  # Scourge
    assert gamma["positions"][0] == [375, 374.898]
    assert (gamma["down"], gamma["dead"]) == ([[100, 200]], [[200, I64_MAX]])
    # Without the flag the targets have no replay data and the players only their activity.
    doc = ei(fight(), tmp_path)
    assert all("combatReplayData" not in t for t in doc["targets"])
    assert set(replay_of(doc)) == {"dead", "down", "end", "start"}


def test_an_address_two_players_share(tmp_path):
    # A corrupt agent table gives two squad players one address: its events feed the first one's
    # track and the last one's activity, as the replay and the activity records each name an owner.
    log = Log(build=CLASSIC)
    log.player(ME, character="Alpha", account=":Alpha.1")
    log.player(ME, character="Delta", account=":Delta.4")
    log.player(FOE2, character="Gamma", account=":Gamma.3", profession=8)
    for addr, team in ((ME, GREEN), (FOE2, RED)):
        log.event(time=0, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=team)
    log.event(time=0, is_statechange=SC.POV, src_agent=ME)
    for e in [map_event(1099), vector(1000, ME, SC.POSITION, 0.0, 10.0), vector(1900, ME, SC.POSITION, 30.0, 10.0),
              status(2000, SC.CHANGE_DOWN), status(2500, SC.CHANGE_DEAD), hit(3000, FOE2, ME, 10)]:
        log.event(**e)
    log.event(time=4000, is_statechange=SC.HEALTH_UPDATE, src_agent=FOE2)
    doc = ei(log, tmp_path, replay=True)
    alpha, delta = replay_of(doc, 0), replay_of(doc, 1)
    assert (alpha["positions"][0], alpha["positions"][-1], alpha["down"]) == ([375, 374.898], [375.305, 374.898], [])
    assert delta["positions"] == [[-21844958, 21845708]]  # a squad player never seen stands off the map
    assert (delta["down"], delta["end"]) == ([[2000, 2500]], 2500)


# --- number forms -------------------------------------------------------------------------------

@pytest.mark.parametrize("strip_ms, seconds", [(1234, 1.234), (1500, 1.5), (2000, 2), (0, 0)])
def test_seconds_form(tmp_path, strip_ms, seconds):
    doc = ei(fight([dict(time=4000, src_agent=ME, dst_agent=FOE, skill_id=740, is_buff_remove=1, value=strip_ms)]),
             tmp_path)
    got = doc["players"][0]["defenses"][0]["boonStripsTime"]
    assert got == seconds and type(got) is type(seconds)


@pytest.mark.parametrize("breakbar, tenths", [(15, 1.5), (20, 2), (3, 0.3)])
def test_tenths_form(tmp_path, breakbar, tenths):
    doc = ei(fight([hit(3000, ME, FOE, breakbar, result=10)]), tmp_path)
    got = doc["players"][0]["dpsAll"][0]["breakbarDamage"]
    assert got == tenths and type(got) is type(tenths)


@pytest.mark.parametrize("damage, dps", [(5, 3), (3, 2), (7, 4), (1, 1)], ids=["2.5", "1.5", "3.5", "0.5"])
def test_rounded_form_takes_halves_away_from_zero(tmp_path, damage, dps):
    # A 2 s fight: damage / 2 lands on halves.
    doc = ei(fight([hit(1000, ME, FOE2, damage)], end=2000), tmp_path)
    assert doc["players"][0]["dpsAll"][0]["dps"] == dps


def test_single_form_on_real_replay_values():
    # Every coordinate and angle is the shortest decimal of its 32-bit value, read as a double
    # (numpy prints a float32 as that decimal); whole values are ints.
    np = pytest.importorskip("numpy")
    path = real_log("wvw-20260430.zevtc")
    doc = tessar.parse_file_ei(str(path), replay=True)
    values = [v for actor in doc["players"] + doc["targets"] for track in (actor["combatReplayData"],)
              for v in [c for p in track["positions"] for c in p] + track["orientations"]]
    assert len(values) > 10_000
    for v in values:
        assert v == float(repr(np.float32(v)).removeprefix("np.float32(").removesuffix(")"))
        assert type(v) is (int if v == int(v) else float)


# --- errors and real logs -----------------------------------------------------------------------

def test_errors_are_those_of_parse_file(tmp_path):
    bad = tmp_path / "bad.zevtc"
    bad.write_bytes(b"\x00" * 64)
    for call in (tessar.parse_file, tessar.parse_file_ei):
        with pytest.raises(FileNotFoundError):
            call(str(tmp_path / "missing.zevtc"))
        with pytest.raises(ValueError) as error:
            call(str(bad))
        assert str(error.value).startswith("zevtc container error")
    with pytest.raises(TypeError):
        tessar.parse_file_ei(str(bad), True)
    with pytest.raises(TypeError):
        tessar.parse_file_ei(str(bad), replay=1)


@pytest.mark.parametrize("path", [p for p in all_real_logs() if "revision0" not in p.name], ids=lambda p: p.name)
def test_every_real_log_gives_a_json_document_with_every_flag(path):
    doc = tessar.parse_file_ei(str(path), **ALL_FLAGS)
    json.dumps(doc, allow_nan=False)
    assert len(doc["players"]) > 0
    for player in doc["players"]:
        for key in ("statsTargets", "targetDamageDist", "targetDamage1S", "dpsTargets"):
            assert len(player[key]) == len(doc["targets"])


MODIFIER_KEYS = ["damageModifiers", "damageModifiersTarget", "incomingDamageModifiers",
                 "incomingDamageModifiersTarget"]


def without_modifiers(doc):
    doc = dict(doc, players=[{k: v for k, v in p.items() if k not in MODIFIER_KEYS} for p in doc["players"]])
    doc.pop("damageModMap")
    return doc


@pytest.mark.parametrize("build", [synthetic.CLASSIC_BUILD, synthetic.NEW_BUILD])
def test_buff_readers_agree_whatever_else_the_call_reads(tmp_path, build):
    # One buff event list serves the boons, the modifiers and the enemies' conditions, tracking
    # whatever the flags ask for; no reader's figures may depend on the others being on.
    path = tmp_path / "fight.zevtc"
    synthetic.write(path, events=30_000, seed=3, build=build)
    both = tessar.parse_file_ei(str(path), timeseries=True, modifiers=True)
    series_only = tessar.parse_file_ei(str(path), timeseries=True)
    modifiers_only = tessar.parse_file_ei(str(path), modifiers=True)
    assert any(t["buffs"] for t in series_only["targets"])
    assert without_modifiers(both) == series_only
    assert both["damageModMap"] == modifiers_only["damageModMap"]
    for a, b in zip(both["players"], modifiers_only["players"]):
        assert {k: a[k] for k in MODIFIER_KEYS} == {k: b[k] for k in MODIFIER_KEYS}
