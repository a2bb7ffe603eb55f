"""Decoding a raw image: header, agent and skill tables, events, name fields, content GUIDs and the
repair of events whose agent address the recorder left at 0."""

import random
import struct

import pytest

import tessar
from builder import Log, SC, name_buffer, zevtc
from reallogs import all_real_logs

TEAM = 7


def header(build=b"20260430", revision=1):
    return b"EVTC" + build.ljust(8, b"\0") + struct.pack("<BHB", revision, 1, 0)


def parse_error(data):
    with pytest.raises(ValueError) as err:
        tessar.parse_bytes(data)
    return str(err.value)


def squad(log, *addrs, time=0):
    """Puts the agents on one team and makes the first the recording player, so all are `players`."""
    for addr in addrs:
        log.event(time=time, src_agent=addr, value=TEAM, is_statechange=SC.TEAM_CHANGE)
    log.event(time=time, src_agent=addrs[0], is_statechange=SC.POV)


# ---------------------------------------------------------------------------------------------
# Header and table bounds


@pytest.mark.parametrize("data, message", [
    (header()[:15], "buffer too short: need 16 bytes at offset 0, have 15"),
    (header(), "buffer too short: need 20 bytes at offset 16, have 16"),
    (header() + b"\0\0\0", "buffer too short: need 20 bytes at offset 16, have 19"),
    # Agent table: counted from the table's start.
    (header() + struct.pack("<I", 100) + b"\0" * 500, "buffer too short: need 9600 bytes at offset 0, have 500"),
    (header() + struct.pack("<I", 0xFFFFFFFF) + b"\0" * 10,
     "buffer too short: need 412316860320 bytes at offset 0, have 10"),
    # The skill count itself missing: counted from the image's start.
    (header() + struct.pack("<I", 1) + b"\0" * 96 + b"\0\0",
     "buffer too short: need 120 bytes at offset 116, have 118"),
    (header() + struct.pack("<I", 0), "buffer too short: need 24 bytes at offset 20, have 20"),
    # Skill table: counted from the table's start.
    (header() + struct.pack("<II", 0, 3) + b"\0" * 100, "buffer too short: need 204 bytes at offset 0, have 100"),
    (header() + struct.pack("<I", 1) + b"\0" * 96 + struct.pack("<I", 0xFFFFFFFF),
     "buffer too short: need 292057776060 bytes at offset 0, have 0"),
    # Magic before revision, revision before length. A raw image without the magic would be
    # taken for a deflate stream, so these arrive in a stored zip entry.
    (zevtc(b"EVTX" + header(revision=0)[4:] + b"\0" * 8, method=0), "not an evtc file: bad magic"),
    (zevtc(b"evtc" + header()[4:] + b"\0" * 8, method=0), "not an evtc file: bad magic"),
    (header(revision=0), "unsupported evtc revision 0 (only revision 1 is supported)"),
    (header(revision=2) + b"\0" * 8, "unsupported evtc revision 2 (only revision 1 is supported)"),
    (header(revision=255) + b"\0" * 8, "unsupported evtc revision 255 (only revision 1 is supported)"),
])
def test_header_and_table_errors(data, message):
    assert parse_error(data) == message


def test_smallest_valid_image_and_trailing_partial_record():
    empty = header() + struct.pack("<II", 0, 0)
    assert tessar.parse_bytes(empty)["encounter"]["duration_ms"] == 0
    log = Log()
    log.player(0x100)
    log.event(time=1000, src_agent=0x100)
    log.event(time=1500, src_agent=0x100)
    raw = log.to_bytes()
    # The six bytes would start a third event; they are not one and are dropped silently.
    assert tessar.parse_bytes(raw + b"\x01" * 6) == tessar.parse_bytes(raw)
    assert tessar.parse_bytes(raw + b"\x01" * 6)["encounter"]["duration_ms"] == 500


@pytest.mark.parametrize("field, build", [
    (b"20260430", "20260430"),
    (b"2026\0\0\0\0", "2026"),
    (b"20\x0026\0\0\0", "20\x0026"),        # only trailing NULs go
    (b"2026\xff\xfe01", "2026\ufffd\ufffd01"),
    (b"\xe2\x82\xac2026\0", "\u20ac2026"),  # a valid multi-byte character survives
    (b"\0" * 8, ""),
])
def test_build_text(field, build):
    assert tessar.parse_bytes(header(field) + struct.pack("<II", 0, 0))["encounter"]["build"] == build


def test_skill_names_drop_trailing_nuls_and_replace_bad_bytes():
    log = Log()
    log.player(0x100)
    log.event(time=0, src_agent=0x100)
    # Boon ids always reach the skill map, so their names show what the reader decoded.
    log.skill(740, b"Might\0\0\0")
    log.skill(1187, b"Qu\xffick\0ness")
    log.skill(1122, "Stabilit\u00e9")
    names = {k: v["name"] for k, v in tessar.parse_bytes(log.to_bytes())["skill_map"].items()}
    assert (names["740"], names["1187"], names["1122"]) == ("Might", "Qu\ufffdick\0ness", "Stabilit\u00e9")


# ---------------------------------------------------------------------------------------------
# Agent names and codes, seen through the report's players


def one_player(name, profession=1, elite=0):
    log = Log()
    log.agent(0x100, profession, elite, name=name)
    squad(log, 0x100)
    players = tessar.parse_bytes(log.to_bytes())["players"]
    assert len(players) == 1
    p = players[0]
    return p["character"], p["account"], p["subgroup"]


@pytest.mark.parametrize("name, expected", [
    (name_buffer("Abc", ":Abc.1234", 3), ("Abc", ":Abc.1234", 3)),
    (name_buffer("Abc", ":Abc.1234", " 12 "), ("Abc", ":Abc.1234", 12)),
    (name_buffer("Abc", ":Abc.1234", "\t+7\n"), ("Abc", ":Abc.1234", 7)),
    (name_buffer("Abc", ":Abc.1234", "\u00a0009\u3000"), ("Abc", ":Abc.1234", 9)),  # Unicode blanks
    (name_buffer("Abc", ":Abc.1234", "255"), ("Abc", ":Abc.1234", 255)),
    # Whatever does not parse as 0 to 255 is no subgroup, which the report shows as 0.
    (name_buffer("Abc", ":Abc.1234", "256"), ("Abc", ":Abc.1234", 0)),
    (name_buffer("Abc", ":Abc.1234", "300"), ("Abc", ":Abc.1234", 0)),
    (name_buffer("Abc", ":Abc.1234", "x"), ("Abc", ":Abc.1234", 0)),
    (name_buffer("Abc", ":Abc.1234", "+"), ("Abc", ":Abc.1234", 0)),
    (name_buffer("Abc", ":Abc.1234", "-1"), ("Abc", ":Abc.1234", 0)),
    (name_buffer("Abc", ":Abc.1234", "1 2"), ("Abc", ":Abc.1234", 0)),
    (name_buffer("Abc", ":Abc.1234", ""), ("Abc", ":Abc.1234", 0)),
    (b"Abc\0:Abc.1234\0" + b"5\0" + b"9" * 20, ("Abc", ":Abc.1234", 5)),  # a third NUL ends the piece
    # No second NUL: the account runs to the end of the buffer and there is no subgroup.
    (b"Abc\0" + b"a" * 60, ("Abc", "a" * 60, 0)),
    (b"A" * 64, ("A" * 64, "", 0)),                                   # no NUL at all
    (b"\0\0" + b"4" + b"\0" * 61, ("", "", 4)),
    (b"Ab\xffc\0:Ab\xc0\xafc.1\0002\0", ("Ab\ufffdc", ":Ab\ufffd\ufffdc.1", 2)),
])
def test_split_agent_name(name, expected):
    assert one_player(name) == expected


def test_lossy_decoding_replaces_each_maximal_invalid_subpart():
    # Python's "replace" handler follows the same maximal-subpart rule, so it is the reference.
    rng = random.Random(1234)
    alphabet = [b"a", b"\xc3\xa9", b"\xe2\x82\xac", b"\xf0\x9f\x98\x80", b"\x80", b"\xbf", b"\xc0", b"\xc1",
                b"\xc2", b"\xe0", b"\xe0\x80", b"\xe0\xa0", b"\xed\xa0\x80", b"\xed\x9f\xbf", b"\xef",
                b"\xf0\x8f", b"\xf0\x90", b"\xf4\x8f\xbf\xbf", b"\xf4\x90\x80\x80", b"\xf5", b"\xff"]
    chars = []
    for _ in range(60):
        raw = b""
        while len(raw) < 20:
            raw += rng.choice(alphabet)
        chars.append(raw[:rng.randint(1, 30)])
    log = Log()
    for i, raw in enumerate(chars):
        log.agent(0x100 + i, 1, 0, name=raw + b"\0" + f":P{i}.1000".encode() + b"\0")
    squad(log, *range(0x100, 0x100 + len(chars)))
    got = [p["character"] for p in tessar.parse_bytes(log.to_bytes())["players"]]
    assert got == [raw.decode("utf-8", "replace") for raw in chars]


PROFESSIONS = [(1, "Guardian"), (2, "Warrior"), (3, "Engineer"), (4, "Ranger"), (5, "Thief"),
               (6, "Elementalist"), (7, "Mesmer"), (8, "Necromancer"), (9, "Revenant"), (0, "0"), (10, "10")]
ELITES = [(0, ""), (5, "Druid"), (7, "Daredevil"), (18, "Berserker"), (27, "Dragonhunter"), (34, "Reaper"),
          (40, "Chronomancer"), (43, "Scrapper"), (48, "Tempest"), (52, "Herald"), (55, "Soulbeast"),
          (56, "Weaver"), (57, "Holosmith"), (58, "Deadeye"), (59, "Mirage"), (60, "Scourge"),
          (61, "Spellbreaker"), (62, "Firebrand"), (63, "Renegade"), (64, "Harbinger"), (65, "Willbender"),
          (66, "Virtuoso"), (67, "Catalyst"), (68, "Bladesworn"), (69, "Vindicator"), (70, "Mechanist"),
          (71, "Specter"), (72, "Untamed"), (73, "Troubadour"), (74, "Paragon"), (75, "Amalgam"),
          (76, "Ritualist"), (80, "Evoker"), (81, "Luminary"), (1, "1"), (77, "77"), (79, "79"),
          (0xFFFFFFFE, "4294967294")]


def test_profession_and_elite_names():
    log = Log()
    pairs = [(p, e) for p in PROFESSIONS for e in ELITES[:1]] + [(PROFESSIONS[0], e) for e in ELITES]
    for i, ((pcode, _), (ecode, _)) in enumerate(pairs):
        log.player(0x100 + i, character=f"P{i}", account=f":P{i}.1000", profession=pcode, elite=ecode)
    squad(log, *range(0x100, 0x100 + len(pairs)))
    got = [(p["profession"], p["elite_spec"]) for p in tessar.parse_bytes(log.to_bytes())["players"]]
    assert got == [(pname, ename) for (_, pname), (_, ename) in pairs]


# ---------------------------------------------------------------------------------------------
# Content GUIDs, seen through the squad markers they name


def test_content_guids_keep_event_order_and_clamp_the_kind():
    guid = bytes(range(16))
    other = bytes(range(100, 116))
    src, dst = struct.unpack("<QQ", guid)
    osrc, odst = struct.unpack("<QQ", other)
    log = Log()
    log.player(0x100)
    squad(log, 0x100)
    # Id 5 twice: the first entry in event order names it. Id 6 only with content type 9, which
    # is clamped to kind 7 and so is not a marker GUID: the marker falls back to its number.
    log.event(time=1, src_agent=src, dst_agent=dst, skill_id=5, overstack_value=1, is_statechange=SC.CONTENT_GUID)
    log.event(time=1, src_agent=osrc, dst_agent=odst, skill_id=5, overstack_value=1,
              is_statechange=SC.CONTENT_GUID)
    log.event(time=1, src_agent=src, dst_agent=dst, skill_id=6, overstack_value=9, is_statechange=SC.CONTENT_GUID)
    log.event(time=2, src_agent=0x100, value=5, is_statechange=SC.MARKER)
    log.event(time=3, src_agent=0x100, value=6, is_statechange=SC.MARKER)
    markers = tessar.parse_bytes(log.to_bytes())["encounter"]["markers"]
    assert [m["marker"] for m in markers] == [guid.hex(), "6"]


# ---------------------------------------------------------------------------------------------
# Repair of missing agent addresses. A point-of-view event with src_agent 0 but an instance id
# names the recording player only if the repair fills it in, so `recorded_by` shows the outcome.


def recorder(agents, pov_events, observe_kind=SC.NONE):
    """agents: (addr, account, [(time, instance_id), ...]) seen as sources at those times;
    pov_events: (time, instance_id) of point-of-view events that lack their agent."""
    log = Log()
    events = []
    for addr, account, seen in agents:
        log.player(addr, character=account[1:], account=account)
        first = min(t for t, _ in seen)
        events.append((first, dict(src_agent=addr, value=TEAM, is_statechange=SC.TEAM_CHANGE)))
        for t, inst in seen:
            events.append((t, dict(src_agent=addr, src_instance_id=inst, is_statechange=observe_kind)))
    for t, inst in pov_events:
        events.append((t, dict(src_agent=0, src_instance_id=inst, is_statechange=SC.POV)))
    for t, fields in sorted(events, key=lambda e: e[0]):
        log.event(time=t, **fields)
    return tessar.parse_bytes(log.to_bytes())["encounter"]["recorded_by"]


A_10_TO_20_S = [(0x100, ":A.1", [(10000, 12), (20000, 12)])]


@pytest.mark.parametrize("pov_time, pov_instance, expected", [
    (15000, 12, ":A.1"),
    (20200, 12, ":A.1"),   # t - 300 inside the span
    (20300, 12, ":A.1"),   # t - 300 on its last millisecond
    (20301, 12, None),
    (25000, 12, None),
    (9700, 12, ":A.1"),    # t + 300 on its first millisecond
    (9699, 12, None),
    (15000, 13, None),     # no agent ever held id 13
    (15000, 0, None),      # no instance id: nothing to repair from
])
def test_repair_window(pov_time, pov_instance, expected):
    assert recorder(A_10_TO_20_S, [(pov_time, pov_instance)]) == expected


def test_repair_matches_a_span_lying_wholly_inside_the_window():
    # Seen from 10 000 to 10 100 ms; neither window end (9 750, 10 350) lies inside the span,
    # but the agent plainly held the id at 10 050 ms.
    assert recorder([(0x100, ":A.1", [(10000, 12), (10100, 12)])], [(10050, 12)]) == ":A.1"


def test_repair_window_is_floored_at_zero():
    # Near the clock's start t - 300 would wrap below zero and lie past every span.
    assert recorder([(0x100, ":A.1", [(0, 12), (100, 12)])], [(50, 12)]) == ":A.1"
    assert recorder([(0x100, ":A.1", [(200, 12), (250, 12)])], [(100, 12)]) == ":A.1"
    assert recorder([(0x100, ":A.1", [(400, 12), (500, 12)])], [(99, 12)]) is None
    assert recorder([(0x100, ":A.1", [(400, 12), (500, 12)])], [(100, 12)]) == ":A.1"


def test_repair_tries_the_earliest_span_first():
    later_in_table_but_earlier = [(0x100, ":A.1", [(15000, 12), (20000, 12)]),
                                  (0x200, ":B.2", [(10000, 12), (20000, 12)])]
    assert recorder(later_in_table_but_earlier, [(16000, 12)]) == ":B.2"
    same_start = [(0x100, ":A.1", [(10000, 12), (20000, 12)]),
                  (0x200, ":B.2", [(10000, 12), (30000, 12)])]
    assert recorder(same_start, [(16000, 12)]) == ":A.1"
    # The earlier span does not cover the event: the next candidate is tried.
    disjoint = [(0x100, ":A.1", [(1000, 12), (2000, 12)]), (0x200, ":B.2", [(10000, 12), (20000, 12)])]
    assert recorder(disjoint, [(16000, 12)]) == ":B.2"


def test_repair_widens_the_span_it_used():
    # The second event is 500 ms after the last sighting: it matches only because the first
    # repaired event extended the span to 10 250 ms. The last point-of-view event decides.
    agents = [(0x100, ":A.1", [(10000, 12)])]
    assert recorder(agents, [(10500, 12)]) is None
    assert recorder(agents, [(10250, 12), (10500, 12)]) == ":A.1"


def test_first_instance_id_of_an_agent_sticks():
    agents = [(0x100, ":A.1", [(10000, 12), (11000, 13), (12000, 13)])]
    assert recorder(agents, [(11500, 12)]) == ":A.1"
    assert recorder(agents, [(11500, 13)]) is None


@pytest.mark.parametrize("kind, expected", [
    (SC.NONE, ":A.1"), (SC.CHANGE_DEAD, ":A.1"), (SC.POSITION, ":A.1"), (SC.STUN_BREAK, ":A.1"),
    (SC.CAST_START, ":A.1"), (SC.BUFF_REMOVE_SINGLE, ":A.1"), (83, ":A.1"),
    # Kinds whose src_agent is data, not an agent, teach the repair nothing.
    (SC.LOG_START, None), (SC.MAP_ID, None), (SC.CONTENT_GUID, None), (SC.BUFF_EXTEND, None),
    (SC.WVW_TEAM, None), (84, None), (200, None),
])
def test_only_source_kinds_show_where_an_agent_was(kind, expected):
    agents = [(0x100, ":A.1", [(10000, 12), (20000, 12)])]
    assert recorder(agents, [(15000, 12)], observe_kind=kind) == expected


# ---------------------------------------------------------------------------------------------
# Real logs


@pytest.mark.parametrize("path", all_real_logs(), ids=lambda p: p.name)
def test_every_real_log_parses(path):
    if path.name.startswith("cairn-revision0"):
        with pytest.raises(ValueError) as err:
            tessar.parse_file(str(path))
        assert str(err.value) == "unsupported evtc revision 0 (only revision 1 is supported)"
        return
    report = tessar.parse_file(str(path))
    assert report["encounter"]["revision"] == 1
    assert report["encounter"]["build"].isdigit() and len(report["encounter"]["build"]) == 8
    assert report["encounter"]["duration_ms"] > 0


# ---------------------------------------------------------------------------------------------
# Checks that need analysis passes other than log reading.


def test_destination_repair_runs_after_the_source_repair():
    # The enemy is last seen at 10 000 ms. Its unattributed hit on the squad at 10 250 ms is
    # repaired first and extends its span, so the squad's unattributed hit on it at 10 500 ms
    # (window from 10 200 ms) is then credited to it too.
    log = Log()
    log.player(0x100, character="A", account=":A.1")
    log.npc(0x300, name="Guard")
    squad(log, 0x100)
    log.event(time=0, src_agent=0x300, value=9, is_statechange=SC.TEAM_CHANGE)
    log.event(time=10000, src_agent=0x100, dst_agent=0x300, dst_instance_id=30, value=100, iff=1)
    log.event(time=10250, src_agent=0, src_instance_id=30, dst_agent=0x100, value=7, iff=1)
    log.event(time=10500, src_agent=0x100, dst_agent=0, dst_instance_id=30, value=10, iff=1)
    log.event(time=10900, src_agent=0x100, dst_agent=0, dst_instance_id=31, value=1000, iff=1)  # nobody
    damage = tessar.parse_bytes(log.to_bytes())["players"][0]["damage"]
    assert damage["per_enemy"] == [{"enemy_id": 0x300, "total": 110}]


@pytest.mark.parametrize("build, new_encoding", [
    (b"20260501", True), (b"20260502", True), (b"99999999", True), (b"20260430", False),
    (b"2026050\0", False), (b"2026o501", False), (b"2026050 ", False), (b"", False),
])
def test_new_event_encoding_is_told_by_the_build_text(build, new_encoding):
    # A log of the new encoding without any buff event is warned about; that warning shows which
    # encoding the reader chose.
    log = Log(build=build)
    log.player(0x100)
    squad(log, 0x100)
    log.event(time=1000, src_agent=0x100)
    warnings = tessar.parse_bytes(log.to_bytes()).get("warnings", [])
    text = build.rstrip(b"\0").decode()
    expected = [f"no buff events found in this post-2026-05-01 log (build {text}); boon/support metrics will read zero"]
    # The log has no healing add-on either, so the healing warning always follows.
    assert warnings == (expected if new_encoding else []) + ["healing extension not present in this log"]
