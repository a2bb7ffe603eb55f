"""Builds the libFuzzer targets, writes their seed corpus and runs each for a bounded time.

    python3 tests/fuzz/fuzz.py --seconds 60                  # every target, a minute each
    python3 tests/fuzz/fuzz.py --seconds 1800 fuzz_parse_log # one target, half an hour

Every run first replays the seeds, the corpus kept from earlier runs and the inputs under
tests/fuzz/regressions/<target>/. A crash, a sanitizer report, an input that takes more than
--timeout seconds or more than --rss-mb of memory is a finding: its input is written under
<build>/findings/<target>/ and the script exits non-zero. A finding that has been fixed keeps its
input under tests/fuzz/regressions/<target>/, so every later run replays it.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
from pathlib import Path

FUZZ = Path(__file__).resolve().parent
ROOT = FUZZ.parent.parent
sys.path.insert(0, str(FUZZ.parent))

from builder import SC, Log, raw_deflate, zevtc  # noqa: E402

COMPILERS = ("clang++", "clang++-19", "clang++-16", "clang++-15", "clang++-14")


def find_clang():
    for name in ([os.environ["CXX"]] if "clang" in os.environ.get("CXX", "") else []) + list(COMPILERS):
        if shutil.which(name):
            return name
    sys.exit("fuzz.py: no clang++ found (install clang and its runtime, e.g. clang-19 libclang-rt-19-dev)")


def build(build_dir):
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build_dir), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                    f"-DCMAKE_CXX_COMPILER={find_clang()}", "-DTESSAR_FUZZ=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(build_dir), "--target", "fuzz"], check=True)
    return sorted(p.name for p in (build_dir / "tests" / "fuzz").glob("fuzz_*") if os.access(p, os.X_OK))


def thinned_synthetic(seed, build):
    """A synthetic fight cut to its set-up events, every eighth event after them and its last:
    every kind of record, in a few tens of kilobytes."""
    from synthetic import build_fight
    fight = build_fight(events=1000, seed=seed, build=build)
    last = len(fight.events) - 1  # the log end, after the buff information records
    fight.events = fight.events[list(range(60)) + list(range(60, last, 8)) + [last]]
    return fight.to_bytes()


def small_fight():
    """Two players and a foe: a hit, a down and a death, boons applied and removed."""
    log = Log()
    log.player(0x100, character="Rec", account=":Rec.1000", subgroup=1)
    log.player(0x200, character="Mate", account=":Mate.2000", subgroup=1, profession=2, elite=18)
    log.player(0x300, character="Foe", account=":Foe.3000", profession=5, elite=7)
    log.npc(0x400, name="Pet", species=6001)
    log.skill(740, "Might")
    log.skill(5, "Strike")
    log.event(time=1000, src_agent=0x100, src_instance_id=1, is_statechange=SC.POV)
    log.event(time=1000, src_agent=0x100, value=697, is_statechange=SC.TEAM_CHANGE)
    log.event(time=1000, src_agent=0x200, value=697, is_statechange=SC.TEAM_CHANGE)
    log.event(time=1000, src_agent=0x300, value=2767, is_statechange=SC.TEAM_CHANGE)
    log.event(time=1000, src_agent=38, is_statechange=SC.MAP_ID)
    log.event(time=1100, src_agent=0x100, dst_agent=0x200, value=5000, skill_id=740, buff=1,
              src_instance_id=1, dst_instance_id=2)
    log.event(time=1200, src_agent=0x100, dst_agent=0x300, value=1200, skill_id=5, iff=1, result=1)
    log.event(time=1300, src_agent=0x400, dst_agent=0x300, value=300, skill_id=5, iff=1,
              src_master_instance_id=1)
    log.event(time=2000, src_agent=0x300, is_statechange=SC.CHANGE_DOWN)
    log.event(time=2500, src_agent=0x100, dst_agent=0x300, value=900, skill_id=5, iff=1, result=8)
    log.event(time=2600, src_agent=0x300, is_statechange=SC.CHANGE_DEAD)
    log.event(time=3000, src_agent=0x200, dst_agent=0x100, value=1900, skill_id=740, is_buff_remove=1)
    return log.to_bytes()


def seeds():
    raws = {"small": small_fight()}
    for seed, build in ((1, "20260430"), (2, "20260515")):
        raws[f"synthetic-{seed}-{build}"] = thinned_synthetic(seed, build)
    out = {}
    for name, raw in raws.items():
        out[f"{name}.evtc"] = raw
        out[f"{name}.zevtc"] = zevtc(raw)
    out["small-stored.zevtc"] = zevtc(raws["small"], method=0)
    out["small.deflate"] = raw_deflate(raws["small"])
    # As a writer that cannot seek writes it: flag bit 3, sizes 0, a descriptor after the data.
    streamed = bytearray(zevtc(raws["small"]))
    struct.pack_into("<HHHHIII", streamed, 6, 8, 8, 0, 0, 0, 0, 0)
    out["small-streamed.zevtc"] = bytes(streamed)
    return out


def write_seeds(seed_dir):
    seed_dir.mkdir(parents=True, exist_ok=True)
    for name, data in seeds().items():
        (seed_dir / name).write_bytes(data)


def run(target, build_dir, args):
    binary = build_dir / "tests" / "fuzz" / target
    corpus = build_dir / "corpus" / target
    findings = build_dir / "findings" / target
    corpus.mkdir(parents=True, exist_ok=True)
    findings.mkdir(parents=True, exist_ok=True)
    dirs = [corpus, build_dir / "seeds"]
    regressions = FUZZ / "regressions" / target
    if regressions.is_dir():
        dirs.append(regressions)
    cmd = [str(binary), f"-max_total_time={args.seconds}", f"-timeout={args.timeout}",
           f"-rss_limit_mb={args.rss_mb}", f"-max_len={args.max_len}", f"-dict={FUZZ / 'evtc.dict'}",
           f"-artifact_prefix={findings}/", "-print_final_stats=1", *map(str, dirs)]
    env = {**os.environ, "ASAN_OPTIONS": "abort_on_error=1:detect_leaks=1", "UBSAN_OPTIONS": "print_stacktrace=1"}
    log_path = build_dir / f"{target}.log"
    with open(log_path, "w") as log:
        rc = subprocess.run(cmd, stdout=log, stderr=subprocess.STDOUT, env=env).returncode
    tail = log_path.read_text(errors="replace").splitlines()
    runs = next((line.split()[-1] for line in tail if line.startswith("stat::number_of_executed_units")), "?")
    if rc != 0:
        print(f"{target}: FINDING (exit {rc}); log {log_path}, input under {findings}/")
        print("\n".join(tail[-40:]))
        return False
    print(f"{target}: {runs} inputs in {args.seconds} s, no finding")
    return True


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("targets", nargs="*", help="targets to run (default: all)")
    parser.add_argument("--seconds", type=int, default=60, help="fuzzing time per target")
    parser.add_argument("--timeout", type=int, default=10, help="seconds one input may take")
    parser.add_argument("--rss-mb", type=int, default=2048, help="memory one process may use")
    parser.add_argument("--max-len", type=int, default=65536, help="largest input tried, in bytes")
    parser.add_argument("--build-dir", type=Path, default=ROOT / "build" / "fuzz")
    args = parser.parse_args(argv)

    targets = build(args.build_dir)
    write_seeds(args.build_dir / "seeds")
    unknown = set(args.targets) - set(targets)
    if unknown:
        sys.exit(f"fuzz.py: unknown targets {sorted(unknown)}; built: {targets}")
    results = [run(t, args.build_dir, args) for t in (args.targets or targets)]
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()
