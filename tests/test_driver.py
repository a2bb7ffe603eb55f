"""The analysis as a whole: warnings and their order, rates over short fights, the skill map's
coverage of what the passes found, the guard against corrupt timestamps, and memory exhaustion."""

import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

import tessar
from builder import SC, Log

RED, GREEN = 697, 2767
REC, FOE = 0x100, 0x300

BUFF_TEXT = "no buff events found in this post-2026-05-01 log (build {}); boon/support metrics will read zero"
HEALING_TEXT = "healing extension not present in this log"
HEALING_SIGNATURE = 0x9C9B3C99


def parse(log, **flags):
    return tessar.parse_bytes(log.to_bytes(), **flags)


def fight_log(build="20260430", start=1000, end=4000):
    """REC (red, recording) and FOE (a green player); the fight spans [start, end]."""
    log = Log(build=build)
    log.player(REC, character="Rec", account=":Rec.1000")
    log.player(FOE, character="Foe", account=":Foe.3000")
    log.event(time=start, src_agent=REC, src_instance_id=10, is_statechange=SC.POV)
    log.event(time=start, src_agent=REC, value=RED, is_statechange=SC.TEAM_CHANGE)
    log.event(time=start, src_agent=FOE, value=GREEN, is_statechange=SC.TEAM_CHANGE)
    return log


def finish(log, time=4000):
    log.event(time=time, src_agent=REC, is_statechange=SC.HEALTH_UPDATE)
    return log


def healing_signature(log, version=1, pad=0, kind=SC.EXTENSION):
    log.event(time=1000, src_agent=(version << 32) | HEALING_SIGNATURE, pad=pad, is_statechange=kind)


# --- warnings -------------------------------------------------------------------------------------

@pytest.mark.parametrize("build, buff_warning", [
    ("20260501", True),
    ("20260430", False),
    ("2026050", False),    # seven digits
    ("2026050a", False),   # a letter
    ("2026o501", False),
])
@pytest.mark.parametrize("healing", [False, True], ids=["no healing", "healing"])
def test_warnings_and_their_order(build, buff_warning, healing):
    log = fight_log(build)
    if healing:
        healing_signature(log)
    expected = ([BUFF_TEXT.format(build)] if buff_warning else []) + ([] if healing else [HEALING_TEXT])
    r = parse(finish(log))
    assert r.get("warnings") == (expected or None)  # no key at all without warnings


@pytest.mark.parametrize("signature, present", [
    (dict(version=1), True),
    (dict(version=2), True),
    (dict(version=3), False),
    (dict(version=0), False),
    (dict(version=0x5000002), True),           # only the low 24 bits of the upper half count
    (dict(version=1, pad=7), False),
    (dict(version=1, kind=SC.EXTENSION_COMBAT), False),
])
def test_healing_extension_detection(signature, present):
    log = fight_log()
    healing_signature(log, **signature)
    assert parse(finish(log)).get("warnings") == (None if present else [HEALING_TEXT])


def test_a_boon_event_lifts_the_buff_warning():
    log = fight_log("20260501")
    healing_signature(log)
    log.event(time=2000, src_agent=REC, dst_agent=REC, skill_id=740, value=5000, is_statechange=SC.BUFF_APPLY)
    assert "warnings" not in parse(finish(log))


# --- duration, rates and the flags ----------------------------------------------------------------

def test_short_fight_rates_divide_by_one_second():
    # An 800 ms fight: dps is per whole second at least, and the timeline has one bucket.
    log = fight_log(start=1000)
    log.event(time=1500, src_agent=REC, dst_agent=FOE, value=500, skill_id=5, iff=1)
    r = parse(finish(log, time=1800))
    assert r["encounter"]["duration_ms"] == 800
    assert r["players"][0]["damage"]["dps"] == 500.0
    assert r["timeline"]["per_second"]["squad_damage"] == [500]


def test_empty_event_list_still_gives_a_report():
    log = Log()
    log.player(REC, character="Rec", account=":Rec.1000")
    r = parse(log)
    assert r["encounter"]["duration_ms"] == 0
    assert r["timeline"]["per_second"] == {"squad_damage": [0], "cc_applied": [0], "downs": [0]}
    assert r["warnings"] == [HEALING_TEXT]


@pytest.mark.parametrize("last, accepted", [(86_400_000, True), (86_400_001, False)])
def test_a_fight_longer_than_a_day_is_rejected_as_corrupt(last, accepted):
    log = fight_log(start=0)
    log.event(time=last, src_agent=REC, is_statechange=SC.HEALTH_UPDATE)
    if accepted:
        assert parse(log)["encounter"]["duration_ms"] == last
    else:
        with pytest.raises(ValueError) as err:
            parse(log)
        assert str(last) in str(err.value)
        assert "corrupt" in str(err.value)


@pytest.mark.parametrize("start, last, accepted", [
    (2**62 - 5000, 2**62 - 1, True),
    (2**62 - 5000, 2**62, False),
    (2**64 - 1, 2**64 - 1, False),  # a window of one event, beyond any clock
])
def test_times_beyond_any_recorders_clock_are_rejected_as_corrupt(start, last, accepted):
    log = fight_log(start=start)
    log.event(time=last, src_agent=REC, is_statechange=SC.HEALTH_UPDATE)
    if accepted:
        assert parse(log)["encounter"]["duration_ms"] == last - start
    else:
        with pytest.raises(ValueError, match=f"^event time of {last} ms is beyond any recorder's clock: "
                                             "the log's timestamps are corrupt$"):
            parse(log)


def skill_map_log():
    """REC hits FOE with skill 5 and is hit back with skill 6 (skill tables); REC casts skill 7,
    which hits nobody (rotation)."""
    log = fight_log()
    log.event(time=1500, src_agent=REC, dst_agent=FOE, value=100, skill_id=5, iff=1)
    log.event(time=1600, src_agent=FOE, dst_agent=REC, value=40, skill_id=6, iff=1)
    log.event(time=2000, src_agent=REC, skill_id=7, value=500, is_activation=1)
    log.event(time=2500, src_agent=REC, skill_id=7, value=500, is_activation=3)
    return finish(log)


def test_skill_map_holds_the_skills_the_passes_found_whatever_the_flags():
    boons = {740, 725, 718, 726, 719, 717, 743, 873, 1122, 1187, 26980, 30328}
    # Without flags the blocks are left out, but they were computed: their skills are described.
    plain = parse(skill_map_log())
    assert set(map(int, plain["skill_map"])) == boons | {5, 6, 7}
    assert "skill_damage" not in plain["players"][0] and "rotation" not in plain["players"][0]

    full = parse(skill_map_log(), skill_damage=True, rotation=True)
    assert full["skill_map"] == plain["skill_map"]
    player = full["players"][0]
    assert [s["skill_id"] for s in player["skill_damage"]["outgoing"]] == [5]
    assert [s["skill_id"] for s in player["skill_damage"]["taken"]] == [6]
    assert [s["skill_id"] for s in player["rotation"]] == [7]


# --- memory exhaustion ----------------------------------------------------------------------------

# Each runs in a child process that lowers its own address-space limit.
CHILD_PRELUDE = textwrap.dedent("""
    import resource, sys, zlib
    sys.path.insert(0, sys.argv[1])
    import tessar
    from builder import SC, Log, event_record

    def address_space():
        with open("/proc/self/status") as f:
            for line in f:
                if line.startswith("VmSize:"):
                    return int(line.split()[1]) * 1024
""")


def run_child(body):
    tests_dir = str(Path(__file__).resolve().parent)
    child = subprocess.run([sys.executable, "-c", CHILD_PRELUDE + body, tests_dir], capture_output=True, text=True,
                           timeout=600, env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert child.returncode == 0, child.stderr
    return child.stdout.splitlines()


MEMORY_CHILD = textwrap.dedent("""
    # About 64 MB of events once inflated, from a stream of a few hundred kilobytes.
    log = Log()
    log.player(0x100, character="Rec", account=":Rec.1000")
    log.player(0x300, character="Foe", account=":Foe.3000")
    log.event(time=0, src_agent=0x100, src_instance_id=10, is_statechange=SC.POV)
    log.event(time=0, src_agent=0x100, value=697, is_statechange=SC.TEAM_CHANGE)
    log.event(time=0, src_agent=0x300, value=2767, is_statechange=SC.TEAM_CHANGE)
    hit = event_record(time=500, src_agent=0x100, dst_agent=0x300, value=100, skill_id=5, iff=1)
    deflate = zlib.compressobj(6, zlib.DEFLATED, -15)
    parts = [deflate.compress(log.to_bytes())]
    chunk = hit * 65536
    for _ in range(16):
        parts.append(deflate.compress(chunk))
    parts.append(deflate.flush())
    data = b"".join(parts)
    del chunk, parts

    # Small margins run out while inflating, larger ones in the passes or while building the
    # result; the first margin that suffices ends the walk.
    _, hard = resource.getrlimit(resource.RLIMIT_AS)
    base = address_space()
    for margin_mb in [*range(8, 256, 8), *range(256, 1025, 32)]:
        resource.setrlimit(resource.RLIMIT_AS, (base + margin_mb * 2**20, hard))
        try:
            report = tessar.parse_bytes(data)
        except MemoryError:
            print("MemoryError", flush=True)
            continue
        finally:
            resource.setrlimit(resource.RLIMIT_AS, (hard, hard))
        print("parsed", report["players"][0]["damage"]["total"], flush=True)
        break
""")


# Both lower the address-space limit, which AddressSanitizer's allocator does not survive.
needs_address_space_limit = pytest.mark.skipif(
    not sys.platform.startswith("linux") or "asan" in os.environ.get("LD_PRELOAD", ""),
    reason="reads /proc/self/status and sets RLIMIT_AS (not under AddressSanitizer)")


@needs_address_space_limit
def test_failed_allocation_becomes_memory_error():
    outcomes = run_child(MEMORY_CHILD)
    # A parse that gets its memory afterwards still counts every hit.
    assert outcomes[-1] == f"parsed {16 * 65536 * 100}"
    assert outcomes[:-1] and set(outcomes[:-1]) == {"MemoryError"}


HOSTILE_CHILD = textwrap.dedent("""
    # 3000 squad players and a last event 23.9 hours after the first, in a few hundred kilobytes.
    log = Log()
    for i in range(3000):
        log.player(0x1000 + i, character=f"P{i}", account=f":P{i}.1000", subgroup=1 + i % 15)
    log.event(time=0, src_agent=0x1000, is_statechange=SC.POV)
    for i in range(3000):
        log.event(time=0, src_agent=0x1000 + i, value=697, is_statechange=SC.TEAM_CHANGE)
    log.event(time=86_040_000, src_agent=0x1000, is_statechange=SC.HEALTH_UPDATE)
    data = log.to_bytes()

    _, hard = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (address_space() + 2**31, hard))
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    try:
        tessar.parse_bytes(data, timeseries=True)
    except MemoryError as e:
        print(e)
    print((resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) // 1024)
""")


@needs_address_space_limit
def test_a_log_that_needs_more_memory_than_the_process_can_have_fails_before_allocating():
    message, grown_mb = run_child(HOSTILE_CHILD)
    assert message.startswith("this log needs about ")
    assert "(3000 players, 0 other actors, 86040 s of fight with the flags asked for)" in message
    assert message.endswith(" MiB this process can have")
    assert int(grown_mb) < 200


MANY_PLAYERS_CHILD = textwrap.dedent("""
    # 3000 squad players in 15 subgroups; each gives Might to a mate of its subgroup once.
    n = 3000
    log = Log()
    for i in range(n):
        log.player(0x1000 + i, character=f"P{i}", account=f":P{i}.1000", subgroup=1 + i % 15)
    log.event(time=0, src_agent=0x1000, is_statechange=SC.POV)
    for i in range(n):
        log.event(time=0, src_agent=0x1000 + i, value=697, is_statechange=SC.TEAM_CHANGE)
    for i in range(n):
        log.event(time=1000, src_agent=0x1000 + i, dst_agent=0x1000 + (i + 15) % n, skill_id=740, value=3000, buff=1)
    log.event(time=10_000, src_agent=0x1000, is_statechange=SC.HEALTH_UPDATE)
    data = log.to_bytes()

    _, hard = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (address_space() + 2**30, hard))
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    report = tessar.parse_bytes(data)
    grown_mb = (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) // 1024
    might = next(b for b in report["players"][0]["boons"] if b["id"] == 740)
    print(repr(might["generation"]))
    print(grown_mb)
""")


@needs_address_space_limit
def test_boon_generation_of_thousands_of_players_costs_what_their_boons_cost():
    generation, grown_mb = run_child(MANY_PLAYERS_CHILD)
    # 3000 of the 10000 ms window, given to one of the 199 other members of the subgroup and
    # of the 2999 other squad members.
    assert eval(generation) == pytest.approx({"self_pct": 0.0, "group_pct": 0.3 / 199, "squad_pct": 0.3 / 2999})
    assert int(grown_mb) < 200


BOMB_CHILD = textwrap.dedent("""
    # A log followed by 1 GiB of zero bytes (16 M empty events) deflates to about a megabyte.
    # After a full flush the compressor starts afresh, so one compressed mebibyte repeats.
    import struct
    log = Log()
    log.player(0x100, character="Rec", account=":Rec.1000")
    log.event(time=0, src_agent=0x100, is_statechange=SC.POV)
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    head = deflate.compress(log.to_bytes()) + deflate.flush(zlib.Z_FULL_FLUSH)
    mebibyte = deflate.compress(bytes(2**20)) + deflate.flush(zlib.Z_FULL_FLUSH)
    stream = head + mebibyte * 1024 + deflate.flush()
    header = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, 0, len(stream), 2**29, 0, 0)
    cases = {"bare deflate": stream, "zip declaring its size": header + stream}

    _, hard = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (address_space() + 600 * 2**20, hard))
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for name, data in cases.items():
        try:
            tessar.parse_bytes(data)
            print(name, "parsed")
        except MemoryError as e:
            print(name, e)
    print((resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) // 1024)
""")


@needs_address_space_limit
def test_a_log_that_inflates_past_the_memory_the_process_can_have_fails_before_allocating():
    *outcomes, grown_mb = run_child(BOMB_CHILD)
    # The bare stream stops growing at the bound; a size declared in the zip header is refused
    # before anything is inflated.
    assert outcomes[0].startswith("bare deflate this log is at least ")
    assert outcomes[1].startswith("zip declaring its size this log is at least 512 MiB once unpacked and needs "
                                  "about 1024 MiB, more than the ")
    assert all(line.endswith(" MiB this process can have") for line in outcomes)
    assert int(grown_mb) < 600
