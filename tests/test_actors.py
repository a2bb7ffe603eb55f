"""Who is who: the minion rule that credits pets, clones and turrets to their players, the alias
maps, and which non-player actors count as engaged enemies."""

import pytest

import tessar
from builder import SC, Log

RED, GREEN = 697, 2767  # fixed team ids of those colours

REC, FRIEND = 0x100, 0x101  # squad players; REC records
ENEMY = 0x300               # an enemy player (green)
PET = 0x500                 # a non-player agent that a master instance id ties to a player
REC_INST, FRIEND_INST = 10, 11


def parse(log, **flags):
    return tessar.parse_bytes(log.to_bytes(), **flags)


def team(log, addr, team_id, time=1000):
    log.event(time=time, src_agent=addr, value=team_id, is_statechange=SC.TEAM_CHANGE)


def fight(pet_team=RED):
    """REC and FRIEND on red, REC recording; ENEMY, a green player; PET, a non-player agent whose team
    is `pet_team` (None: no team change). REC shows up under instance id 10 and FRIEND under 11 at
    1000 ms, so a master instance id of 10 names REC from then on."""
    log = Log(build="20260430")
    log.player(REC, character="Rec", account=":Rec.1000")
    log.player(FRIEND, character="Friend", account=":Friend.2000")
    log.player(ENEMY, character="Foe", account=":Foe.3000")
    log.npc(PET, name="Pet", species=4321)
    log.event(time=1000, src_agent=REC, src_instance_id=REC_INST, is_statechange=SC.POV)
    team(log, REC, RED)
    team(log, FRIEND, RED)
    log.event(time=1000, src_agent=FRIEND, src_instance_id=FRIEND_INST, is_statechange=SC.HEALTH_UPDATE)
    team(log, ENEMY, GREEN)
    if pet_team is not None:
        team(log, PET, pet_team)
    return log


def end(log, time=9000):
    log.event(time=time, src_agent=REC, is_statechange=SC.HEALTH_UPDATE)
    return log


def pet_hit(log, time=2000, master=REC_INST, **fields):
    hit = dict(time=time, src_agent=PET, src_master_instance_id=master, dst_agent=ENEMY, value=250, iff=1)
    hit.update(fields)
    log.event(**hit)


def totals(report):
    return {p["character"]: p["damage"]["total"] for p in report["players"]}


# --- the minion rule ------------------------------------------------------------------------------

@pytest.mark.parametrize("pet_team, hit, credited", [
    (RED, {}, 250),                                          # on the recording player's team
    (RED, dict(buff=1, value=0, buff_damage=40), 40),         # a condition tick counts its buff_damage
    (GREEN, {}, 0),                                          # another team's summon
    (None, {}, 0),                                           # no team entry while a reference team exists
    (RED, dict(iff=0), 0),                                   # a hit on a friend
    (RED, dict(master=12), 0),                               # the master id names nobody
    (RED, dict(time=900), 0),                                # before REC held instance id 10
    (RED, dict(result=12), 0),                               # crowd control, not damage
    (RED, dict(result=10), 0),
    (RED, dict(value=-5), 0),
], ids=["own team", "condition tick", "other team", "no team", "iff 0", "unknown master",
        "before the master appeared", "crowd control", "result 10", "negative"])
def test_minion_damage_is_credited_to_the_master_only_under_the_rule(pet_team, hit, credited):
    log = fight(pet_team)
    pet_hit(log, **hit)
    r = parse(end(log))
    assert totals(r) == {"Rec": credited, "Friend": 0}
    per_enemy = r["players"][0]["damage"]["per_enemy"]
    assert per_enemy == ([{"enemy_id": ENEMY, "total": credited}] if credited else [])


def test_master_is_whoever_held_the_instance_id_at_the_hit():
    # Instance id 10 passes from REC to FRIEND at 5000 ms: the pet's hit at 4000 ms is REC's, the
    # one at 6000 ms FRIEND's. A master id whose holder is not a player credits nobody.
    log = fight()
    log.event(time=5000, src_agent=FRIEND, src_instance_id=REC_INST, is_statechange=SC.HEALTH_UPDATE)
    log.event(time=5000, src_agent=ENEMY, src_instance_id=30, is_statechange=SC.HEALTH_UPDATE)
    pet_hit(log, time=4000, value=100)
    pet_hit(log, time=6000, value=30)
    pet_hit(log, time=6000, value=7, master=30)
    assert totals(parse(end(log))) == {"Rec": 100, "Friend": 30}


def test_minion_of_a_merged_players_second_agent_counts_for_the_actor():
    # Two agents of one account are one actor; the master id names the second agent.
    log = fight()
    log.player(0x102, character="Rec", account=":Rec.1000")
    team(log, 0x102, RED)
    log.event(time=1000, src_agent=0x102, src_instance_id=40, is_statechange=SC.HEALTH_UPDATE)
    pet_hit(log, master=40, value=60)
    r = parse(end(log))
    assert [p["character"] for p in r["players"]] == ["Rec", "Friend"]
    assert totals(r) == {"Rec": 60, "Friend": 0}


def test_an_address_listed_under_two_players_belongs_to_the_later():
    # Two agent records share address 0x100 under different accounts: two actors, one address.
    log = Log(build="20260430")
    log.player(REC, character="First", account=":First.1")
    log.player(REC, character="Second", account=":Second.2")
    log.event(time=1000, src_agent=REC, is_statechange=SC.POV)
    team(log, REC, RED)
    log.player(ENEMY, character="Foe", account=":Foe.3000")
    team(log, ENEMY, GREEN)
    log.event(time=2000, src_agent=REC, dst_agent=ENEMY, value=80, iff=1)
    assert totals(parse(end(log))) == {"First": 0, "Second": 80}


# --- engaged enemies ------------------------------------------------------------------------------

GUARD, OTHER_NPC = 0x200, 0x201


def engagement_log(*events):
    """The squad of `fight` plus two green non-player agents, GUARD and OTHER_NPC; both are kept
    as non-player actors because they are on another team."""
    log = fight()
    log.npc(GUARD, name="Guard", species=1234)
    log.npc(OTHER_NPC, name="Lord", species=99)
    team(log, GUARD, GREEN)
    team(log, OTHER_NPC, GREEN)
    for e in events:
        log.event(**{"time": 3000, "iff": 1, **e})
    return end(log)


GUARD_ENTRY = {"id": GUARD, "is_player": False, "name": "Guard", "team": "green"}
FOE_ENTRY = {"id": ENEMY, "is_player": True, "name": "Foe", "team": "green",
             "profession": "Guardian", "elite_spec": ""}


@pytest.mark.parametrize("events, engaged", [
    ([], []),
    # Crowd control counts only when a player applies it.
    ([dict(src_agent=GUARD, dst_agent=REC, result=12)], []),
    ([dict(src_agent=REC, dst_agent=GUARD, result=12)], [GUARD_ENTRY]),
    ([dict(src_agent=REC, dst_agent=GUARD, result=12, buff=1)], [GUARD_ENTRY]),  # no buff test here
    # Damage either way.
    ([dict(src_agent=GUARD, dst_agent=FRIEND, value=100)], [GUARD_ENTRY]),
    ([dict(src_agent=GUARD, dst_agent=FRIEND, value=100, iff=0)], [GUARD_ENTRY]),
    ([dict(src_agent=GUARD, dst_agent=FRIEND, result=10, value=100)], [GUARD_ENTRY]),
    ([dict(src_agent=GUARD, dst_agent=FRIEND, result=3)], []),                    # blocked, no amount
    ([dict(src_agent=GUARD, dst_agent=FRIEND, value=100, is_activation=1)], []),  # a cast, not a hit
    ([dict(src_agent=REC, dst_agent=GUARD, value=100)], [GUARD_ENTRY]),
    ([dict(src_agent=PET, src_master_instance_id=REC_INST, dst_agent=GUARD, value=100)], [GUARD_ENTRY]),
    # Fights among enemies, and with nobody, engage nobody.
    ([dict(src_agent=GUARD, dst_agent=OTHER_NPC, value=500),
      dict(src_agent=OTHER_NPC, dst_agent=ENEMY, result=12)], []),
    # Order follows the non-player list (agent-table non-players first, then enemy players).
    ([dict(src_agent=ENEMY, dst_agent=REC, value=5), dict(src_agent=GUARD, dst_agent=REC, value=5)],
     [GUARD_ENTRY, FOE_ENTRY]),
], ids=["nothing", "npc cc on player", "player cc on npc", "player cc buff 1", "npc hits player",
        "npc hits player iff 0", "npc hits player result 10", "blocked", "activation",
        "player hits npc", "pet hits npc", "enemies among themselves", "order"])
def test_enemies_are_the_engaged_non_player_actors(events, engaged):
    r = parse(engagement_log(*events))
    assert r["enemies"] == engaged
    # Players are listed whether they fought or not.
    assert [p["character"] for p in r["players"]] == ["Rec", "Friend"]
