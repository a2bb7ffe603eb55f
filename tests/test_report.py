"""The Report's shape: top-level keys, encounter copying, player blocks, timeline and skill map."""

import pytest

import tessar
from builder import SC, Log

BOON_IDS = (740, 725, 718, 726, 719, 717, 743, 873, 1122, 1187, 26980, 30328)

PLAYER_KEYS = sorted([
    "account", "character", "profession", "elite_spec", "team", "subgroup", "in_squad",
    "commander", "damage", "downs_dealt", "kills_dealt", "downs_taken", "deaths", "damage_taken",
    "cc", "downs_contribution", "downed_by", "boons", "support", "hit_stats", "aftercast",
    "defenses",
])

HIT_STATS_KEYS = [
    "crit_count", "crit_damage", "flank_count", "glance_count", "moving_count", "connected_count",
    "connected_damage", "direct_count", "direct_damage", "condition_count", "condition_damage",
    "critable_direct_count", "against_downed_count", "against_downed_damage", "life_leech_count",
    "life_leech_damage", "above90_power_count", "above90_power_damage", "above90_condition_count",
    "above90_condition_damage",
]

DEFENSES_KEYS = [
    "blocked_count", "evaded_count", "dodge_count", "missed_count", "interrupted_count",
    "invulned_count", "strike_count", "strike_damage", "power_count", "power_damage",
    "condition_count", "condition_damage", "life_leech_count", "life_leech_damage",
    "barrier_count", "barrier_damage", "breakbar_count", "breakbar_damage", "received_cc_count",
    "received_cc_duration_ms", "boon_strips_taken", "boon_strips_taken_duration_ms",
]

RED_TEAM = 697  # a fixed red team id


def parse(log, **flags):
    return tessar.parse_bytes(log.to_bytes(), **flags)


def squad_log(subgroup=3, elite=0, events=()):
    """One recording player on the red team; `events` come between the fight's start at 1000 ms and
    its end at 3500 ms."""
    log = Log(build="20260430")
    log.player(0x100, character="Abc", account=":Abc.1234", subgroup=subgroup, profession=1, elite=elite)
    log.event(time=1000, src_agent=0x100, is_statechange=SC.POV)
    log.event(time=1000, src_agent=0x100, value=RED_TEAM, is_statechange=SC.TEAM_CHANGE)
    for fields in events:
        log.event(**fields)
    log.event(time=3500, src_agent=0x100, is_statechange=SC.HEALTH_UPDATE)
    return log


def test_top_level_keys_are_the_always_present_ones_sorted():
    # No flags: no replay, missiles or damage_mod_map; warnings appear only when there is one.
    report = parse(squad_log())
    keys = list(report)
    assert keys == sorted(keys)
    assert set(keys) - {"warnings"} == {
        "encounter", "enemies", "players", "schema_version", "skill_map", "tessar_version", "timeline",
    }
    if "warnings" in report:
        assert report["warnings"] and all(isinstance(w, str) for w in report["warnings"])
    assert report["schema_version"] == "0.2"
    assert report["tessar_version"] == "0.3.2"


def test_encounter_without_recorder_or_tick_events():
    # No point-of-view, tick-rate or log-start events: recorded_by is null, tick_rate and
    # start_unix are left out.
    log = Log(build="20260430")
    log.npc(0x200, name="Guard")
    log.event(time=1000, src_agent=0x200, is_statechange=SC.HEALTH_UPDATE)
    log.event(time=3500, src_agent=0x200, is_statechange=SC.HEALTH_UPDATE)
    assert parse(log)["encounter"] == {
        "build": "20260430", "duration_ms": 2500, "encounter_id": 1, "kind": "wvw", "map": "World vs World",
        "markers": [], "recorded_by": None, "revision": 1, "teams": [],
    }


def test_encounter_copies_recorder_team_and_tick_rate():
    # Tick counters 100 and 130 one second apart: 30 ticks per second.
    log = squad_log(events=[dict(time=1000, src_agent=100, is_statechange=SC.TICK_RATE),
                            dict(time=2000, src_agent=130, is_statechange=SC.TICK_RATE)])
    encounter = parse(log)["encounter"]
    assert encounter["recorded_by"] == ":Abc.1234"
    assert encounter["teams"] == [{"color": "red", "team_id": RED_TEAM}]  # no guid key
    assert list(encounter["tick_rate"]) == ["avg", "min", "per_second"]
    assert encounter["tick_rate"]["avg"] == 30.0
    assert len(encounter["tick_rate"]["per_second"]) == 3  # 2500 ms: seconds 0, 1 and 2


def test_player_identity_and_zero_blocks():
    [player] = parse(squad_log())["players"]
    assert sorted(player) == PLAYER_KEYS  # no marker, commander_tag, guild_id or optional blocks
    identity = ("account", "character", "profession", "elite_spec", "team", "subgroup", "in_squad", "commander")
    assert {k: player[k] for k in identity} == {
        "account": ":Abc.1234", "character": "Abc", "profession": "Guardian", "elite_spec": "",
        "team": "red", "subgroup": 3, "in_squad": True, "commander": False,
    }
    zeros = {k: player[k] for k in ("downs_dealt", "kills_dealt", "downs_taken", "deaths", "damage_taken")}
    assert zeros == dict.fromkeys(zeros, 0)
    assert player["damage"] == {"dps": 0.0, "per_enemy": [], "total": 0}
    assert player["cc"] == {"applied_duration_ms": 0, "applied_total": 0, "removed_stun_duration_ms": 0,
                            "stun_breaks": 0}
    contribution = {"cc": 0, "damage": 0, "movement_impairing": 0, "strips": 0}
    assert player["downs_contribution"] == contribution
    assert player["downed_by"] == contribution
    assert player["support"] == {"cleanses": 0, "cleanses_self": 0, "resurrects": 0, "strips": 0,
                                 "strips_duration_ms": 0}
    assert player["aftercast"] == {"saved_count": 0, "saved_ms": 0, "wasted_count": 0, "wasted_ms": 0}
    assert list(player["hit_stats"]) == sorted(HIT_STATS_KEYS)
    assert set(player["hit_stats"].values()) == {0}
    assert list(player["defenses"]) == sorted(DEFENSES_KEYS)
    assert set(player["defenses"].values()) == {0}
    assert isinstance(player["boons"], list)


def test_player_marker_commander_tag_and_guild_are_copied():
    # Marker id 7 has no content GUID, so its text is "7"; the second placement is a commander tag.
    log = squad_log(events=[
        dict(time=1500, src_agent=0x100, dst_agent=0x0123456789ABCDEF, value=1, buff_damage=2,
             is_statechange=SC.GUILD),
        dict(time=2000, src_agent=0x100, value=7, is_statechange=SC.MARKER),
        dict(time=2500, src_agent=0x100, value=7, buff=1, is_statechange=SC.MARKER),
    ])
    report = parse(log)
    [player] = report["players"]
    assert sorted(set(player) - set(PLAYER_KEYS)) == ["commander_tag", "guild_id", "marker"]
    assert (player["marker"], player["commander_tag"], player["commander"]) == (
        "7", {"guid": "7", "variant": "7"}, True)
    assert isinstance(player["guild_id"], str)
    assert report["encounter"]["markers"] == [
        {"agent_addr": 0x100, "marker": "7", "time_ms": 2000},
        {"agent_addr": 0x100, "marker": "7", "time_ms": 2500},
    ]


@pytest.mark.parametrize("subgroup, elite, expected", [
    (None, 0, (0, "")),            # no subgroup piece in the name
    (7, 62, (7, "Firebrand")),
])
def test_player_subgroup_and_elite_spec(subgroup, elite, expected):
    [player] = parse(squad_log(subgroup=subgroup, elite=elite))["players"]
    assert (player["subgroup"], player["elite_spec"]) == expected


@pytest.mark.parametrize("last_time, buckets", [
    (1000, 1),  # an empty fight
    (1800, 1),  # 800 ms
    (3000, 3),  # exactly 2000 ms: seconds 0, 1 and the last millisecond's bucket
])
def test_timeline_has_one_bucket_per_started_second(last_time, buckets):
    log = Log()
    log.npc(0x200)
    log.event(time=1000, src_agent=0x200, is_statechange=SC.HEALTH_UPDATE)
    log.event(time=last_time, src_agent=0x200, is_statechange=SC.HEALTH_UPDATE)
    assert parse(log)["timeline"] == {
        "per_second": {"cc_applied": [0] * buckets, "downs": [0] * buckets, "squad_damage": [0] * buckets},
        "resolution_ms": 1000,
    }


def test_skill_map_lists_the_boons_by_decimal_id():
    log = squad_log()
    log.skill(740, "Might")
    skill_map = parse(log)["skill_map"]
    assert set(skill_map) == set(map(str, BOON_IDS))  # no other skill is used
    assert list(skill_map) == sorted(skill_map)  # sorted as text: "1122" before "740"
    assert skill_map["740"] == {"can_crit": True, "is_swap": False, "name": "Might"}  # no auto_attack
    assert skill_map["725"]["name"] == "Skill 725"  # not in the skill table


@pytest.mark.parametrize("records, expected", [
    ([(1122, "  Stability\t")], "Stability"),
    ([(1122, "\u3000Stability\u00a0\u2009")], "Stability"),  # Unicode white space, not only ASCII
    ([(1122, "Stab 2")], "Stab 2"),
    ([(1122, "1122")], "Skill 1122"),                # digits only
    ([(1122, " 12 ")], "Skill 1122"),                # digits only once trimmed
    ([(1122, "   ")], "Skill 1122"),
    ([(1122, "")], "Skill 1122"),
    ([], "Skill 1122"),                              # no record
    ([(1122, "Old"), (1122, "New")], "New"),         # the later record wins
    ([(1122, "Stability"), (1122, "")], "Skill 1122"),
])
def test_skill_name_rule(records, expected):
    log = squad_log()
    for skill_id, name in records:
        log.skill(skill_id, name)
    assert parse(log)["skill_map"]["1122"]["name"] == expected


def combat_log(skill_id):
    """The squad player hits an NPC guard once with `skill_id` at 2000 ms."""
    log = squad_log(events=[dict(time=2000, src_agent=0x100, dst_agent=0x200, value=100, skill_id=skill_id, iff=1)])
    log.npc(0x200, name="Guard", species=1234)
    return log


@pytest.mark.parametrize("skill_id, is_swap, can_crit", [
    (5492, True, False),        # on both lists
    (4294967294, True, True),   # the swap id -2 as unsigned
    (9284, False, False),
    (1, False, True),
])
def test_skill_map_swap_and_crit_lists(skill_id, is_swap, can_crit):
    info = parse(combat_log(skill_id))["skill_map"][str(skill_id)]
    assert (info["is_swap"], info["can_crit"]) == (is_swap, can_crit)


def test_engaged_npc_is_an_enemy_without_profession():
    assert parse(combat_log(1))["enemies"] == [{"id": 0x200, "is_player": False, "name": "Guard", "team": ""}]
