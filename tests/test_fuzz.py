"""Seeded random mutation of real and built logs: every input ends in a result or one clear Python
exception, never a crash. The mutation loop runs in a child process so that a crash shows up as a
failed test naming the seed and the mutation, instead of taking pytest down with it."""

import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

from reallogs import all_real_logs

TESTS = Path(__file__).resolve().parent

CHILD = textwrap.dedent(r"""
    import random, struct, sys, zlib, os, tempfile
    sys.path.insert(0, sys.argv[1])
    import tessar
    from builder import Log, SC, zevtc, raw_deflate
    from synthetic import generate

    seed, rounds = int(sys.argv[2]), int(sys.argv[3])
    paths = sys.argv[4:]
    rng = random.Random(seed)

    def inflate(data):
        if data[:2] == b"PK":
            n, e = struct.unpack_from("<HH", data, 26)
            size = struct.unpack_from("<I", data, 18)[0]
            return zlib.decompressobj(-15).decompress(data[30 + n + e:30 + n + e + size])
        return data

    def built():
        log = Log(build=rng.choice(["20260430", "20260501", "2026", "abcdefgh"]))
        for i in range(rng.randint(0, 6)):
            if rng.random() < 0.6:
                log.player(0x100 + i, character=f"P{i}", account=f":P{i}.{1000 + i}", subgroup=rng.randint(0, 15),
                           profession=rng.randint(0, 12), elite=rng.choice([0, 5, 62, 77]))
            else:
                log.npc(0x100 + i, name=f"N{i}", species=rng.randint(1, 9999))
        for sid in range(rng.randint(0, 4)):
            log.skill(rng.randint(0, 80000), f"S{sid}")
        t = rng.randint(0, 1 << 40)
        for _ in range(rng.randint(0, 300)):
            t += rng.randint(0, 400)
            log.event(time=t, src_agent=rng.choice([0, 0x100, 0x101, 0x102, 0x103, 0x104, 0x105]),
                      dst_agent=rng.choice([0, 0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 1099, 1 << 63]),
                      value=rng.randint(-(1 << 31), (1 << 31) - 1), buff_damage=rng.randint(-1000, 1000),
                      overstack_value=rng.randint(0, 12), skill_id=rng.randint(0, 5),
                      src_instance_id=rng.randint(0, 4), dst_instance_id=rng.randint(0, 4),
                      src_master_instance_id=rng.randint(0, 4), iff=rng.randint(0, 2), buff=rng.randint(0, 1),
                      result=rng.randint(0, 20), is_activation=rng.choice([0, 0, 0, 1, 3]),
                      is_buff_remove=rng.choice([0, 0, 0, 1, 2]),
                      is_statechange=rng.choice([0, 0, 0, 4, 5, 13, 19, 22, 25, 29, 37, 46, 74, 84, 200]))
        return log.to_bytes()

    def mutate(raw):
        data = bytearray(raw)
        kind = rng.randrange(6)
        if kind == 0 and data:                       # truncate anywhere
            del data[rng.randrange(len(data)):]
        elif kind == 1 and data:                     # flip bytes
            for _ in range(rng.randint(1, 16)):
                data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
        elif kind == 2 and len(data) >= 20:          # agent count
            struct.pack_into("<I", data, 16, rng.choice([0, 1, 0xFFFFFFFF, rng.randrange(1 << 32)]))
        elif kind == 3 and len(data) >= 24:          # skill count, wherever the agent table ends
            a = struct.unpack_from("<I", data, 16)[0]
            at = 20 + 96 * a
            if at + 4 <= len(data):
                struct.pack_into("<I", data, at, rng.choice([0, 0xFFFFFFFF, rng.randrange(1 << 32)]))
        elif kind == 4 and len(data) >= 64:          # corrupt an event-sized window (times, kinds, ids)
            at = rng.randrange(len(data) - 8)
            struct.pack_into("<Q", data, at, rng.choice([0, 1 << 63, rng.randrange(1 << 64)]))
        elif kind == 5 and data:                     # splice a random chunk
            at = rng.randrange(len(data))
            data[at:at] = os.urandom(rng.randint(1, 200))
        return bytes(data)

    def wrap(raw):
        w = rng.randrange(4)
        if w == 0:
            return raw
        if w == 1:
            return zevtc(raw, method=rng.choice([0, 8, 8, 12]))
        if w == 2:
            return raw_deflate(raw)
        z = bytearray(zevtc(raw))                    # damage the zip header or the deflate data
        for _ in range(rng.randint(1, 6)):
            z[rng.randrange(min(len(z), 64))] ^= 1 << rng.randrange(8)
        return bytes(z)

    images = [inflate(open(p, "rb").read()) for p in paths]
    images.append(generate(events=20000, seed=seed))
    tmp = tempfile.mkdtemp()
    for r in range(rounds):
        source = rng.choice(images) if rng.random() < 0.5 else built()
        data = wrap(mutate(source) if rng.random() < 0.9 else source)
        flags = {k: rng.random() < 0.3 for k in ("replay", "skill_damage", "timeseries", "missiles", "rotation", "modifiers")}
        print(f"round {r} len {len(data)}", flush=True)
        try:
            report = tessar.parse_bytes(data, **flags)
            assert isinstance(report, dict)
        except (ValueError, MemoryError):
            pass
        if r % 10 == 0:
            src = os.path.join(tmp, "in.zevtc")
            with open(src, "wb") as f:
                f.write(data)
            try:
                n = tessar.anonymize_file(src, os.path.join(tmp, "out.zevtc"))
                assert isinstance(n, int) and n >= 0
            except (ValueError, MemoryError):
                pass
    print("ok", flush=True)
""")


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_mutated_logs_never_crash(seed):
    # Real logs are large; a few of the smaller ones keep each round fast.
    paths = [str(p) for p in all_real_logs() if p.stat().st_size < 1_500_000]
    rounds = int(os.environ.get("TESSAR_FUZZ_ROUNDS", "150"))
    proc = subprocess.run([sys.executable, "-c", CHILD, str(TESTS), str(seed), str(rounds), *paths],
                          capture_output=True, text=True, timeout=600)
    last = proc.stdout.strip().splitlines()[-1:] if proc.stdout.strip() else []
    assert proc.returncode == 0 and last == ["ok"], (
        f"seed {seed}: exit {proc.returncode}, last output {last}\n{proc.stderr[-3000:]}")


REGRESSIONS = sorted((TESTS / "fuzz" / "regressions").glob("*/*"))


@pytest.mark.parametrize("path", REGRESSIONS, ids=lambda p: f"{p.parent.name}/{p.name}")
def test_fuzz_findings_end_in_a_result_or_a_clear_error(path):
    # Inputs the fuzz targets once failed on; the sanitizer build runs them in CI too.
    import tessar
    data = path.read_bytes()
    flags = dict(replay=True, skill_damage=True, timeseries=True, missiles=True, rotation=True, modifiers=True)
    for parse in (lambda: tessar.parse_bytes(data), lambda: tessar.parse_bytes(data, **flags),
                  lambda: tessar.parse_file_ei(str(path), **flags)):
        try:
            assert isinstance(parse(), dict)
        except (ValueError, MemoryError):
            pass
