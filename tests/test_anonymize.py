"""anonymize_file: player names become Anon<i>, guild identifiers are wiped, and the result is
written as a one-entry zip named after the output file."""

import os
import struct
import zlib

import pytest

import tessar
from builder import Log, SC, name_buffer, read_zip_entries, zevtc
from reallogs import real_log

TEAM = 7
GUILD_FIELDS = dict(dst_agent=0x1122334455667788, value=-0x66554434, buff_damage=0x0D0E0F10)
ZERO_GUILD = "00000000-0000-0000-0000-000000000000"


def build(agents, guild_addrs=(), extra_events=(), guild_fields=GUILD_FIELDS):
    """agents: (addr, profession, is_elite, name buffer). Players join one team; the first
    player records. Each address in guild_addrs gets a guild event."""
    log = Log()
    for addr, prof, elite, name in agents:
        log.agent(addr, prof, elite, name=name)
    players = [a for a, _, elite, _ in agents if elite != 0xFFFFFFFF]
    for addr in players:
        log.event(time=0, src_agent=addr, value=TEAM, is_statechange=SC.TEAM_CHANGE)
    if players:
        log.event(time=0, src_agent=players[0], is_statechange=SC.POV)
    for addr in guild_addrs:
        log.event(time=10, src_agent=addr, is_statechange=SC.GUILD, **guild_fields)
    for fields in extra_events:
        log.event(**fields)
    log.event(time=1000, src_agent=players[0] if players else 0)
    return log.to_bytes()


def anon(i, subgroup=b""):
    return (f"Anon{i}\0:Anon{i}.{37 * i % 9000 + 1000}\0".encode() + subgroup).ljust(64, b"\0")


def player(addr, name, elite=0):
    return (addr, 1, elite, name)


def npc(addr, name=b"Guard"):
    return (addr, 1234, 0xFFFFFFFF, name)


def run(tmp_path, data, out_name="out.zevtc"):
    src = tmp_path / "in.zevtc"
    src.write_bytes(data)
    out = tmp_path / out_name
    return tessar.anonymize_file(str(src), str(out)), out


def only_entry(path):
    entries = read_zip_entries(path.read_bytes())
    assert len(entries) == 1
    return entries[0]


# ---------------------------------------------------------------------------------------------


def test_names_rewritten_and_guilds_wiped(tmp_path):
    original = [
        player(0x100, name_buffer("Alice", ":Alice.1234", 3)),
        npc(0x200),
        player(0x300, b"NoNulAnywhere" * 4 + b"abcdefghijkl"),  # no NUL: no subgroup to keep
        player(0x400, name_buffer("Dan", ":Dan.4321", " 12")),
    ]
    # An ordinary event carrying the same bytes as a guild event must stay as it is.
    untouched = dict(time=20, src_agent=0x100, **GUILD_FIELDS)
    before = build(original, guild_addrs=[0x100, 0x400], extra_events=[untouched])
    guilds = {p.get("guild_id") for p in tessar.parse_bytes(before)["players"]}
    assert guilds == {"55667788-3344-1122-CCBB-AA99100F0E0D", None}

    count, out = run(tmp_path, zevtc(before), "new.zevtc")

    assert count == 3
    # The guild events stay in place with their identifier zeroed; every other byte is kept.
    expected = build([player(0x100, anon(0, b"3")), npc(0x200), player(0x300, anon(2)),
                      player(0x400, anon(3, b" 12"))], guild_addrs=[0x100, 0x400], extra_events=[untouched],
                     guild_fields=dict(dst_agent=0, value=0, buff_damage=0))
    assert only_entry(out) == ("new.evtc", expected)

    report = tessar.parse_file(str(out))
    got = [(p["character"], p["account"], p["subgroup"], p.get("guild_id")) for p in report["players"]]
    assert got == [("Anon0", ":Anon0.1000", 3, ZERO_GUILD), ("Anon2", ":Anon2.1074", 0, None),
                   ("Anon3", ":Anon3.1111", 12, ZERO_GUILD)]
    assert report["encounter"]["recorded_by"] == ":Anon0.1000"


def test_numbers_follow_the_position_in_the_whole_agent_table(tmp_path):
    positions = [0, 3, 243, 244, 250]
    agents = [player(0x1000 + i, name_buffer(f"P{i}", f":P{i}.1", 1)) if i in positions else npc(0x1000 + i)
              for i in range(251)]
    count, out = run(tmp_path, zevtc(build(agents)))
    assert count == len(positions)
    accounts = [p["account"] for p in tessar.parse_file(str(out))["players"]]
    # 37 * 243 = 8991 stays below 9000; 37 * 244 and 37 * 250 wrap around it.
    assert accounts == [":Anon0.1000", ":Anon3.1111", ":Anon243.9991", ":Anon244.1028", ":Anon250.1250"]


def test_log_without_players(tmp_path):
    agents = [npc(0x100), npc(0x200, name=b"\0\0" + b"x" * 62)]  # would overflow if it were a player
    raw = build(agents, guild_addrs=[0x100])
    count, out = run(tmp_path, raw)
    assert count == 0
    name, data = only_entry(out)
    assert len(data) == len(raw) and data != raw
    guild_at = raw.index(struct.pack("<QQ", 10, 0x100))
    assert data[:guild_at + 16] == raw[:guild_at + 16]
    assert data[guild_at + 16:guild_at + 32] == bytes(16)
    assert data[guild_at + 32:] == raw[guild_at + 32:]


def test_skill_table_past_the_end_leaves_no_events_to_wipe(tmp_path):
    raw = b"EVTC20260430\x01\x01\x00\x00" + struct.pack("<II", 0, 1000) + b"\x1d" * 200
    count, out = run(tmp_path, raw)
    assert count == 0
    assert only_entry(out)[1] == raw


@pytest.mark.parametrize("tail, needed", [
    (b"7" * 45, None),   # 5 + 11 + 45 + 3 = 64: fits exactly
    (b"7" * 46, 65),
    (b"7" * 60, 79),
])
def test_subgroup_text_is_kept_raw_and_must_fit(tmp_path, tail, needed):
    agents = [player(0x100, (b"a\0b\0" + tail).ljust(64, b"\0"))]
    if needed is None:
        count, out = run(tmp_path, zevtc(build(agents)))
        assert count == 1
        assert only_entry(out)[1][20 + 28:20 + 92] == anon(0, tail)
    else:
        with pytest.raises(ValueError) as err:
            run(tmp_path, zevtc(build(agents)))
        assert str(err.value) == \
            f"zevtc container error: anonymized name buffer for agent 0 overflows 64 bytes ({needed} needed)"


def test_overflow_writes_nothing(tmp_path):
    # Two NULs then 62 bytes of subgroup text: Anon0 (5) + :Anon0.1000 (11) + 62 + 3 = 81.
    agents = [player(0x100, b"\0\0" + b"x" * 62), player(0x200, name_buffer("B", ":B.1", 1))]
    with pytest.raises(ValueError) as err:
        run(tmp_path, zevtc(build(agents)))
    assert str(err.value) == "zevtc container error: anonymized name buffer for agent 0 overflows 64 bytes (81 needed)"
    assert not (tmp_path / "out.zevtc").exists()
    # An existing output is left as it was.
    (tmp_path / "out.zevtc").write_bytes(b"keep me")
    with pytest.raises(ValueError):
        run(tmp_path, zevtc(build(agents)))
    assert (tmp_path / "out.zevtc").read_bytes() == b"keep me"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.zevtc", "out.zevtc"]


HEADER = b"EVTC20260430\x01\x01\x00\x00"


@pytest.mark.parametrize("data, message", [
    (b"", "buffer too short: need 16 bytes at offset 0, have 0"),
    (HEADER[:15], "buffer too short: need 16 bytes at offset 0, have 15"),
    (HEADER, "buffer too short: need 20 bytes at offset 16, have 16"),
    (zevtc(b"EVTX" + HEADER[4:] + bytes(8), method=0), "not an evtc file: bad magic"),
    (HEADER[:12] + b"\x00" + HEADER[13:] + bytes(8), "unsupported evtc revision 0 (only revision 1 is supported)"),
    # The agent table is counted from the image's start here, unlike when parsing.
    (HEADER + struct.pack("<I", 2) + bytes(100), "buffer too short: need 212 bytes at offset 20, have 120"),
    (HEADER + struct.pack("<I", 0xFFFFFFFF), "buffer too short: need 412316860340 bytes at offset 20, have 20"),
    (HEADER + struct.pack("<I", 1) + struct.pack("<QII", 1, 1, 0) + bytes(80) + b"\0\0",
     "buffer too short: need 120 bytes at offset 116, have 118"),
    (b"PK" + bytes(28), "zevtc container error: bad zip"),
    (b"garbage!", "zevtc container error: corrupt deflate stream"),
])
def test_errors_write_nothing(tmp_path, data, message):
    with pytest.raises(ValueError) as err:
        run(tmp_path, data)
    assert str(err.value) == message
    assert not (tmp_path / "out.zevtc").exists()


def test_os_errors(tmp_path):
    data = zevtc(build([player(0x100, name_buffer("A", ":A.1", 1))]))
    (tmp_path / "in.zevtc").write_bytes(data)
    with pytest.raises(OSError):
        tessar.anonymize_file(str(tmp_path / "missing.zevtc"), str(tmp_path / "out.zevtc"))
    (tmp_path / "dir").mkdir()
    with pytest.raises(OSError):
        tessar.anonymize_file(str(tmp_path / "in.zevtc"), str(tmp_path / "dir"))
    with pytest.raises(OSError):  # ends in "..": a directory, so nothing can be written
        tessar.anonymize_file(str(tmp_path / "in.zevtc"), str(tmp_path / "dir" / ".."))
    assert list((tmp_path / "dir").iterdir()) == []
    assert sorted(p.name for p in tmp_path.iterdir()) == ["dir", "in.zevtc"]


def test_raw_input_and_existing_output(tmp_path):
    raw = build([player(0x100, name_buffer("A", ":A.1", 2))])
    (tmp_path / "out.zevtc").write_bytes(b"an older file, longer than nothing" * 100)
    count, out = run(tmp_path, raw)
    assert count == 1
    assert out.read_bytes()[:4] == b"PK\x03\x04"
    assert only_entry(out) == ("out.evtc", raw[:48] + anon(0, b"2") + raw[112:])


@pytest.mark.parametrize("out_name, entry", [
    ("new.zevtc", b"new.evtc"),
    ("a.b.zevtc", b"a.b.evtc"),
    ("plain", b"plain.evtc"),
    (".zevtc", b".zevtc.evtc"),   # a leading dot that is the only one belongs to the stem
    ("x.", b"x.evtc"),
    ("..a", b"..evtc"),
    ("caf\u00e9.zevtc", "caf\u00e9.evtc".encode()),
    (os.fsdecode(b"\xff\xfe.zevtc"), b"log.evtc"),  # a stem that is not UTF-8
])
def test_entry_name_is_the_output_stem(tmp_path, out_name, entry):
    raw = build([player(0x100, name_buffer("A", ":A.1", 1))])
    _, out = run(tmp_path, raw, out_name)
    archive = out.read_bytes()
    n = struct.unpack_from("<H", archive, 26)[0]
    assert archive[30:30 + n] == entry


def test_archive_layout(tmp_path):
    raw = build([player(0x100, name_buffer("A", ":A.1", 1))])
    _, out = run(tmp_path, raw, "fight.zevtc")
    archive = out.read_bytes()
    name = b"fight.evtc"
    n = len(name)
    anonymized = raw[:48] + anon(0, b"1") + raw[112:]
    crc = zlib.crc32(anonymized)
    (sig, need, flags, method, mtime, mdate, lcrc, csize, usize, ln, lextra) = \
        struct.unpack_from("<IHHHHHIIIHH", archive, 0)
    assert (sig, need, flags, method, mtime, mdate, lcrc, usize, ln, lextra) == \
        (0x04034B50, 20, 0, 8, 0, 0, crc, len(anonymized), n, 0)
    assert archive[30:30 + n] == name
    data = archive[30 + n:30 + n + csize]
    assert zlib.decompress(data, -15) == anonymized
    d = 30 + n + csize
    central = struct.unpack_from("<IHHHHHHIIIHHHHHII", archive, d)
    assert central == (0x02014B50, 20, 20, 0, 8, 0, 0, crc, csize, len(anonymized), n, 0, 0, 0, 0, 0, 0)
    assert archive[d + 46:d + 46 + n] == name
    end = struct.unpack_from("<IHHHHIIH", archive, d + 46 + n)
    assert end == (0x06054B50, 0, 0, 1, 1, 46 + n, d, 0)
    assert len(archive) == 30 + n + csize + 46 + n + 22


def test_real_log_round_trip(tmp_path):
    src = real_log("wvw-20211112.zevtc")
    original = tessar.parse_file(str(src))
    out = tmp_path / "anon.zevtc"
    count = tessar.anonymize_file(str(src), str(out))

    name, data = only_entry(out)
    assert name == "anon.evtc"
    agents = struct.unpack_from("<I", data, 16)[0]
    players = [i for i in range(agents) if struct.unpack_from("<I", data, 20 + 96 * i + 12)[0] != 0xFFFFFFFF]
    assert count == len(players) > 0
    for i in players:
        assert data[20 + 96 * i + 28:20 + 96 * i + 28 + 4] == b"Anon"
    # Enemy non-players (creatures, siege) keep their names: only player agents are renamed.
    for p in original["players"] + [e for e in original["enemies"] if e["is_player"]]:
        for text in (p.get("account"), p.get("character"), p.get("name")):
            if text and len(text) > 3:
                assert text.encode() not in data
    again = tessar.parse_file(str(out))
    assert again["encounter"]["duration_ms"] == original["encounter"]["duration_ms"]
    assert len(again["players"]) == len(original["players"])
    assert all(p["account"].startswith(":Anon") for p in again["players"])
