"""The fight context: map, teams, recording player, squad side, markers, commander tags, guilds and
tick rate, as they reach the encounter block and the player list."""

import pytest

import tessar
from builder import SC, Log
from reallogs import real_log

GREEN, RED = 2767, 707  # fixed team ids of those colours

ARROW = bytes.fromhex("c3a56f1e045e3848b07cbac5bbdd2c32")
CIRCLE = bytes.fromhex("73c880ae431c9f4d8a5972acf7066f4e")
RED_COMMANDER = bytes.fromhex("4242f370667ce54eb3bf22be8d06f986")
UNLISTED = bytes.fromhex("00112233445566778899aabbccddeeff")


def parse(log):
    return tessar.parse_bytes(log.to_bytes())


def names(report):
    return [p["character"] for p in report["players"]]


def content_guid(log, kind, content_id, guid, time=0):
    log.event(time=time, is_statechange=SC.CONTENT_GUID, overstack_value=kind, skill_id=content_id,
              src_agent=int.from_bytes(guid[:8], "little"), dst_agent=int.from_bytes(guid[8:], "little"))


def team(log, addr, team_id, time=0):
    log.event(time=time, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=team_id)


def marker(log, addr, marker_id, time, commander=False):
    log.event(time=time, is_statechange=SC.MARKER, src_agent=addr, value=marker_id, buff=int(commander))


def squad_log(*characters):
    """Players 0x10, 0x11, ... on the green team; the first one records."""
    log = Log()
    addrs = []
    for i, character in enumerate(characters):
        addr = 0x10 + i
        log.player(addr, character=character, account=f":{character}.1000")
        team(log, addr, GREEN)
        addrs.append(addr)
    log.event(time=0, is_statechange=SC.POV, src_agent=addrs[0])
    return log, addrs


# --- squad side and recording player -------------------------------------------------------------

def _no_pov(log):
    pass


def _pov_without_team(log):
    log.npc(0x99, name="Recorder?")
    log.event(time=5, is_statechange=SC.POV, src_agent=0x99)


@pytest.mark.parametrize("recorder", [_no_pov, _pov_without_team], ids=["no pov", "pov has no team"])
def test_without_reference_team_every_player_is_an_enemy(recorder):
    log = Log()
    log.player(0x10, character="A", account=":A.1")
    log.player(0x11, character="B", account=":B.2")
    team(log, 0x10, GREEN, time=1000)
    recorder(log)
    log.event(time=4000)

    r = parse(log)
    enc = r["encounter"]
    assert r["players"] == []
    assert enc["recorded_by"] is None
    assert enc["kind"] == "wvw"
    assert enc["map"] == "World vs World"
    assert enc["teams"] == [{"color": "green", "team_id": GREEN}]
    assert enc["markers"] == []
    assert "tick_rate" not in enc
    assert enc["duration_ms"] == 3000


def test_squad_is_the_recording_players_team():
    log = Log()
    log.player(0x10, character="Rec", account=":Rec.1", subgroup=3)
    log.player(0x11, character="Joined", account=":Joined.2", subgroup=None)
    log.player(0x12, character="Left", account=":Left.3")
    log.player(0x13, character="Teamless", account=":Teamless.4")
    team(log, 0x10, GREEN)
    team(log, 0x11, RED, time=1)
    team(log, 0x11, GREEN, time=2)  # a later change replaces the earlier team
    team(log, 0x12, GREEN, time=1)
    team(log, 0x12, RED, time=2)
    log.event(time=3, is_statechange=SC.POV, src_agent=0x12)
    log.event(time=4, is_statechange=SC.POV, src_agent=0x10)  # the last point of view wins

    r = parse(log)
    assert names(r) == ["Rec", "Joined"]
    assert [(p["team"], p["subgroup"], p["in_squad"], p["commander"]) for p in r["players"]] == [
        ("green", 3, True, False), ("green", 0, False, False)]
    assert r["encounter"]["recorded_by"] == ":Rec.1"
    assert r["encounter"]["teams"] == [{"color": "red", "team_id": RED}, {"color": "green", "team_id": GREEN}]


def test_squad_members_are_the_players_with_a_subgroup(tmp_path):
    """Allies outside the recorder's squad carry no subgroup: they stay among the players but are
    no squad members. An account that carries a subgroup on any of its agents is in the squad."""
    log, (rec, ally) = squad_log("Rec", "Ally")
    log.player(0x20, character="Outsider", account="", subgroup=None)
    log.player(0x21, character="Swapped", account=":Swap.1", subgroup=None)
    log.player(0x22, character="Swapped", account=":Swap.1", subgroup=4)
    for addr in (0x20, 0x21, 0x22):
        team(log, addr, GREEN)
    log.event(time=1000)

    r = parse(log)
    assert [(p["character"], p["in_squad"]) for p in r["players"]] == [
        ("Rec", True), ("Ally", True), ("Outsider", False), ("Swapped", True)]
    path = tmp_path / "fight.evtc"
    path.write_bytes(log.to_bytes())
    assert [p["notInSquad"] for p in tessar.parse_file_ei(str(path))["players"]] == [False, False, True, False]


@pytest.mark.parametrize("species_id, start_values, start_unix", [
    (1, [1777560544], 1777560544),
    (1, [1636731988, 1777560544], 1636731988),  # the first start event counts
    (1, [-1], 0xFFFFFFFF),                      # the server's time is unsigned
    (17194, [], None),                          # a raid log without a start event
])
def test_encounter_id_and_start_time(species_id, start_values, start_unix):
    log = Log(species_id=species_id)
    for i, value in enumerate(start_values):
        log.event(time=100 + i, is_statechange=SC.LOG_START, src_agent=0x637261, value=value)
    log.event(time=5000)
    enc = parse(log)["encounter"]
    assert enc["encounter_id"] == species_id
    assert enc.get("start_unix") == start_unix
    assert ("start_unix" in enc) == (start_unix is not None)


@pytest.mark.parametrize("map_ids, name", [
    ([1099, 38], "Red Desert Borderlands"),  # the first map event decides
    ([1, 38], "World vs World"),
    ([(7 << 32) | 95], "Green Alpine Borderlands"),  # only the low 32 bits are the id
    ([968], "Edge of the Mists"),
    ([], "World vs World"),
])
def test_map_name(map_ids, name):
    log = Log()
    for i, map_id in enumerate(map_ids):
        log.event(time=i, is_statechange=SC.MAP_ID, src_agent=map_id)
    assert parse(log)["encounter"]["map"] == name


# --- teams ---------------------------------------------------------------------------------------

@pytest.mark.parametrize("triples, colours", [
    # without the log's own triple, known ids give their colour
    ([], {10: "unknown", 20: "unknown", 30: "unknown", 432: "blue", 697: "red", 2739: "green"}),
    # with it, only its three ids have a colour; the first triple event counts
    ([(10, 20, 30), (432, 697, 2739)],
     {10: "red", 20: "blue", 30: "green", 432: "unknown", 697: "unknown", 2739: "unknown"}),
])
def test_team_colours(triples, colours):
    log, (rec,) = squad_log("Rec")
    for red, blue, green in triples:
        log.event(time=1, is_statechange=SC.WVW_TEAM, dst_agent=(red << 32) | 0xDEAD, value=blue,
                  buff_damage=green)
    for i, team_id in enumerate(colours):
        log.npc(0x100 + i)
        team(log, 0x100 + i, team_id, time=2)
    team(log, rec, 20, time=3)  # the recorder's team colour follows the same rule

    r = parse(log)
    assert r["encounter"]["teams"] == [{"color": c, "team_id": t} for t, c in sorted(colours.items())]
    assert r["players"][0]["team"] == colours[20]


def test_team_guids_come_from_team_content_entries():
    log, (rec, other) = squad_log("Rec", "Other")
    team(log, other, RED, time=1)
    log.npc(0x30)
    team(log, 0x30, 39, time=2)  # a team with no GUID entry
    content_guid(log, 4, RED, ARROW, time=3)
    content_guid(log, 4, GREEN, CIRCLE, time=4)
    content_guid(log, 4, RED, UNLISTED, time=5)  # a later entry for a team replaces the earlier
    content_guid(log, 1, 39, ARROW, time=6)  # a marker entry is not a team entry
    content_guid(log, 12, 39, ARROW, time=7)  # content types above 7 are not team entries either

    assert parse(log)["encounter"]["teams"] == [
        {"color": "green", "team_id": 39},
        {"color": "red", "team_id": RED, "guid": UNLISTED.hex()},
        {"color": "green", "team_id": GREEN, "guid": CIRCLE.hex()},
    ]


# --- merging and guilds --------------------------------------------------------------------------

def guild(log, addr, guid, time):
    log.event(time=time, is_statechange=SC.GUILD, src_agent=addr,
              dst_agent=int.from_bytes(guid[:8], "little"),
              value=int.from_bytes(guid[8:12], "little", signed=True),
              buff_damage=int.from_bytes(guid[12:], "little", signed=True))


def test_player_agents_merge_by_account_then_character():
    log = Log()
    players = [
        (0x10, "One", ":Same.1", 3),
        (0x11, "Two", ":Same.1", 4),  # same account: merged into One
        (0x12, "Pal", "", None),
        (0x13, "Pal", "", 2),  # no account, same character: merged into the first Pal
        (0x14, "Solo", "", None),
        (0x15, "One", ":Third.3", 1),  # an account, when there is one, is the key, not the name
    ]
    for addr, character, account, subgroup in players:
        log.player(addr, character=character, account=account, subgroup=subgroup)
        team(log, addr, GREEN)
    log.event(time=1, is_statechange=SC.POV, src_agent=0x10)
    # Both of these sit on merged-away agents and still reach the kept actor.
    marker(log, 0x11, 8, time=10, commander=True)
    guild(log, 0x13, bytes(range(16)), time=11)
    guild(log, 0x13, bytes(16), time=12)  # only an agent's first guild event counts
    guild(log, 0x14, bytes(range(0xF0, 0x100)), time=13)

    r = parse(log)
    got = [(p["character"], p["account"], p["subgroup"], p["commander"], p.get("guild_id")) for p in r["players"]]
    assert got == [
        ("One", ":Same.1", 3, True, None),
        ("Pal", "", 0, False, "03020100-0504-0706-0809-0A0B0C0D0E0F"),
        ("Solo", "", 0, False, "F3F2F1F0-F5F4-F7F6-F8F9-FAFBFCFDFEFF"),
        ("One", ":Third.3", 1, False, None),
    ]
    assert r["players"][0]["commander_tag"] == {"variant": "8", "guid": "8"}


def test_recorded_by_is_empty_text_for_a_recorder_without_account():
    log = Log()
    log.player(0x10, character="Anon", account="")
    team(log, 0x10, GREEN)
    log.event(time=1, is_statechange=SC.POV, src_agent=0x10)
    assert parse(log)["encounter"]["recorded_by"] == ""


# --- markers and commander tags ------------------------------------------------------------------

def test_markers_and_commander_tags():
    log, (arrow, plain_id, lead, cat, nine, none) = squad_log("Arrow", "PlainId", "Lead", "Cat", "Nine", "None")
    content_guid(log, 1, 5, ARROW)
    content_guid(log, 1, 5, CIRCLE)  # the first entry for a marker id counts
    content_guid(log, 1, 6, UNLISTED)
    content_guid(log, 1, 8, RED_COMMANDER)

    marker(log, arrow, 7, time=100)
    marker(log, arrow, 5, time=200)  # the latest marker is the actor's marker
    marker(log, plain_id, 7, time=100)  # no GUID entry: the id itself names it
    marker(log, lead, 5, time=110)
    marker(log, lead, 8, time=120, commander=True)
    marker(log, lead, 0, time=300)  # clears both, but the last commander tag is remembered
    marker(log, cat, 6, time=130, commander=True)  # a GUID outside both tables names itself
    marker(log, cat, 6, time=140)
    marker(log, nine, 9, time=150, commander=True)

    r = parse(log)
    got = {p["character"]: (p.get("marker"), p.get("commander_tag"), p["commander"]) for p in r["players"]}
    assert got == {
        "Arrow": ("arrow", None, False),
        "PlainId": ("7", None, False),
        "Lead": (None, {"variant": "red-commander", "guid": RED_COMMANDER.hex()}, True),
        "Cat": (UNLISTED.hex(), {"variant": UNLISTED.hex(), "guid": UNLISTED.hex()}, True),
        "Nine": (None, {"variant": "9", "guid": "9"}, True),
        "None": (None, None, False),
    }
    assert all(k not in r["players"][-1] for k in ("marker", "commander_tag", "guild_id"))
    # A commander GUID is no squad marker, so in the placement list it names itself.
    assert r["encounter"]["markers"] == [
        {"agent_addr": a, "marker": m, "time_ms": t} for a, m, t in [
            (arrow, "7", 100), (arrow, "arrow", 200), (plain_id, "7", 100), (lead, "arrow", 110),
            (lead, RED_COMMANDER.hex(), 120), (cat, UNLISTED.hex(), 130), (cat, UNLISTED.hex(), 140),
            (nine, "9", 150)]
    ]


def test_active_commander_tag_beats_a_later_cleared_one():
    log = Log()
    log.player(0x10, character="Lead", account=":Lead.1")
    log.player(0x11, character="Lead alt", account=":Lead.1")
    for addr in (0x10, 0x11):
        team(log, addr, GREEN)
    log.event(time=1, is_statechange=SC.POV, src_agent=0x10)
    content_guid(log, 1, 8, RED_COMMANDER)
    marker(log, 0x11, 8, time=200, commander=True)
    marker(log, 0x11, 0, time=250)
    marker(log, 0x10, 9, time=100, commander=True)
    (lead,) = parse(log)["players"]
    assert lead["commander_tag"] == {"variant": "9", "guid": "9"}


# --- tick rate -----------------------------------------------------------------------------------

@pytest.mark.parametrize("samples, lead_time, expected", [
    ([(1000, 100)], None, None),
    ([(1000, 100), (2000, 130)], None, {"avg": 30.0, "min": 30.0, "per_second": [0.0, 30.0]}),
    # seconds count from the log's first event, whatever its kind
    ([(1000, 100), (2000, 130)], 0, {"avg": 30.0, "min": 30.0, "per_second": [0.0, 0.0, 30.0]}),
    # a counter reset and a repeated time are skipped; the walk goes on from the later sample
    ([(1000, 100), (1500, 115), (1600, 10), (1600, 20), (2000, 40)], None,
     {"avg": 35 / 0.9, "min": 30.0, "per_second": [30.0, 50.0]}),
    # rates ending in the same second are averaged there
    ([(0, 0), (250, 10), (500, 30)], None, {"avg": 60.0, "min": 40.0, "per_second": [60.0]}),
    ([(1000, 100), (2000, 100)], None, None),  # no counting pair at all
])
def test_tick_rate(samples, lead_time, expected):
    log = Log()
    if lead_time is not None:
        log.event(time=lead_time)
    for time, counter in samples:
        log.event(time=time, is_statechange=SC.TICK_RATE, src_agent=counter)
    enc = parse(log)["encounter"]
    if expected is None:
        assert "tick_rate" not in enc
    else:
        got = enc["tick_rate"]
        assert got.keys() == expected.keys()
        assert got["avg"] == pytest.approx(expected["avg"])
        assert got["min"] == pytest.approx(expected["min"])
        assert got["per_second"] == [pytest.approx(rate) for rate in expected["per_second"]]


# --- enemy players -------------------------------------------------------------------------------

def test_enemy_players_group_by_first_instance_id():
    """Instance id 50 passes from one enemy agent to another; both were first seen under it, so they
    are one enemy. A third agent under its own id stays apart."""
    log, (rec,) = squad_log("Rec")
    log.player(0x20, character="Foe", account="", profession=2, elite=18)
    log.player(0x21, character="Foe again", account="", profession=2, elite=18)
    log.player(0x22, character="Other foe", account="", profession=7, elite=0)
    for addr in (0x20, 0x21, 0x22):
        team(log, addr, RED)
    for time, addr, inst in [(200, 0x20, 50), (600, 0x21, 50), (700, 0x22, 51)]:
        log.event(time=time, src_agent=rec, dst_agent=addr, src_instance_id=10, dst_instance_id=inst,
                  value=100, iff=1)
    enemies = parse(log)["enemies"]
    assert enemies == [
        {"id": 0x20, "name": "Foe", "team": "red", "is_player": True, "profession": "Warrior",
         "elite_spec": "Berserker"},
        {"id": 0x22, "name": "Other foe", "team": "red", "is_player": True, "profession": "Mesmer",
         "elite_spec": ""},
    ]


# --- a real fight ------------------------------------------------------------------------------

def test_real_wvw_fight_context():
    r = tessar.parse_file(str(real_log("wvw-20260430.zevtc")))
    enc = r["encounter"]
    assert enc["map"] == "Eternal Battlegrounds"
    assert enc["build"] == "20260416"
    assert enc["recorded_by"] == ":帅妹妹丶.8297"
    assert enc["teams"] == [
        {"color": "unknown", "team_id": 0},
        {"color": "red", "team_id": 707, "guid": "5d22513b9498eb48944e94ec7a8dd657"},
        {"color": "green", "team_id": 2767, "guid": "bc8aeaef73dc8c43b041cedfea4d5020"},
    ]
    assert "tick_rate" not in enc  # this recording carries no tick counter
    assert len(enc["markers"]) == 6

    assert (enc["encounter_id"], enc["start_unix"]) == (1, 1777560544)  # 2026-04-30 14:49:04 UTC

    players = r["players"]
    assert len(players) == 39
    # Four allies outside the squad, named by their specialisation, with neither account nor subgroup.
    assert sorted(p["character"] for p in players if not p["in_squad"]) == ["夺魂者", "灵刃术士", "猎龙者", "预告者"]
    assert all(p["account"] == "" and p["subgroup"] == 0 for p in players if not p["in_squad"])
    assert {p["team"] for p in players} == {"green"}
    assert players[0]["character"] == "帅气的彦祖" and players[0]["elite_spec"] == "Vindicator"
    commanders = [p for p in players if p["commander"]]
    assert [(p["account"], p["commander_tag"]) for p in commanders] == [
        (":满船清梦压星河.5203", {"variant": "pink-catmander", "guid": "4387be6146d43246aa7b333168ea58ea"})]
    assert players[0]["guild_id"] == "834F9F56-AA0F-EF11-80D8-9CB6549720FC"
