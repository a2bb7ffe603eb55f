"""What the commander's review costs the night summary: `tessar summary` over a night of 40 WvW
fights of real size, with the review and without it (the package as it was before the review, taken
from git), in time and in memory.

    PYTHONPATH=build/<dir>:src python3 bench/review.py [--runs 3] [--base COMMIT]

The night: the two real WvW logs of ../shared/logs copied (wvw-20260430 18 times, the small
wvw-20211112 twice) and 20 synthetic fights with positions, a commander and two enemy teams
(tests/synthetic.py; 100,000 to 400,000 events, both event encodings), generated once into
bench/_work/night/. Time: wall and CPU seconds of the whole command (interpreter start included,
default workers, JSON output), with and without the review taking turns, the fastest of --runs
each; and the CPU seconds of each step of a worker's job over the night. Memory: the peak resident
size of the command's largest process (its workers' or its own) with one worker and with the
default, against the peak of one default `parse_file` of the night's largest log in a fresh
interpreter. Results replace the section "## The commander's review" of bench/results.md.
"""

import argparse
import datetime
import json
import os
import platform
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import tessar
import tessar_cli
from tessar_cli import review

BENCH = Path(__file__).resolve().parent
REPO = BENCH.parent
LOGS = REPO.parent / "shared" / "logs"
NIGHT = BENCH / "_work" / "night"
sys.path.insert(0, str(BENCH))
from bench import git_commit  # noqa: E402
from throughput import write_section  # noqa: E402

BASE = "57ad4ec"  # the last commit whose night summary has no review
REAL = {"wvw-20260430.zevtc": 18, "wvw-20211112.zevtc": 2}
SYNTHETIC = [(events, seed, build) for seed, (events, build) in enumerate(
    [(e, b) for b in ("20260430", "20260515") for e in (100_000, 150_000, 200_000, 300_000, 400_000)] * 2, 1)]
TIME_TARGET, MEMORY_TARGET_MB = 2.0, 200
HEADING = "\n## The commander's review"

# Runs a command and prints the peak resident size (KiB) of the largest process it waited for.
PEAK = ("import resource, subprocess, sys\n"
        "subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)\n"
        "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
PARSE = "import sys, tessar\ntessar.parse_file(sys.argv[1])"
# CPU seconds of each step of a worker's job over the whole night, in one process, and of the Report
# the review would need without the EI document (positions, per-target blocks and time series).
STEPS = """import json, sys, time, tessar
from tessar_cli import review
spent = dict.fromkeys(("default parse", "EI document", "Report", "review", "Report with time series"), 0.0)
def timed(step, work):
    start = time.process_time()
    value = work()
    spent[step] += time.process_time() - start
    return value
for path in sys.argv[1:]:
    timed("default parse", lambda: tessar.parse_file(path))
    timelines = timed("EI document", lambda: review.player_timelines(tessar.parse_file_ei(path, **review.EI_FLAGS)))
    report = timed("Report", lambda: tessar.parse_file(path, **review.REPORT_FLAGS))
    timed("review", lambda: review.fight_review(report, timelines))
    del report
    timed("Report with time series", lambda: tessar.parse_file(path, timeseries=True, **review.REPORT_FLAGS))
print(json.dumps(spent))"""


def night():
    """The night's 40 logs, made once (each synthetic fight in a child process, so this one stays
    small: a child's peak resident size starts from its parent's)."""
    NIGHT.mkdir(parents=True, exist_ok=True)
    for name, copies in REAL.items():
        for i in range(copies):
            target = NIGHT / f"{i:02d}-{name}"
            if not target.exists():
                shutil.copyfile(LOGS / name, target)
    for events, seed, build in SYNTHETIC:
        target = NIGHT / f"synthetic-{events}-s{seed}-{build}.zevtc"
        if not target.exists():
            subprocess.run([sys.executable, str(REPO / "tests" / "synthetic.py"), "--events", str(events),
                            "--seed", str(seed), "--build", build, "--out", str(target)], check=True,
                           stdout=subprocess.DEVNULL)
    return sorted(NIGHT.iterdir())


def base_package(commit, where):
    """The `tessar_cli` package of `commit`, unpacked under `where`."""
    archive = subprocess.run(["git", "archive", commit, "src/tessar_cli"], cwd=REPO, check=True,
                             capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", str(where)], input=archive, check=True)
    return where / "src"


def env_for(package_root):
    return dict(os.environ, PYTHONPATH=os.pathsep.join([str(Path(tessar.__file__).resolve().parent),
                                                        str(package_root)]))


def timed(env, out, jobs=None):
    """(wall seconds, CPU seconds of the command and its workers)."""
    args = [sys.executable, "-m", "tessar_cli", "summary", str(NIGHT), "-o", str(out), "-q"]
    args += ["-j", str(jobs)] if jobs else []
    before = os.times()
    start = time.perf_counter()
    subprocess.run(args, env=env, check=True)
    wall = time.perf_counter() - start
    after = os.times()
    return wall, after.children_user - before.children_user + after.children_system - before.children_system


def peak_mb(env, args):
    done = subprocess.run([sys.executable, "-c", PEAK, sys.executable, *args], env=env, check=True,
                          capture_output=True, text=True)
    return int(done.stdout.split()[-1]) / 1024


def verdict(ok):
    return "ok" if ok else "MISSED"


def main(argv=None):
    opts = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    opts.add_argument("--runs", type=int, default=3)
    opts.add_argument("--base", default=BASE, help=f"the commit without the review (default {BASE})")
    opts = opts.parse_args(argv)
    if not LOGS.is_dir():
        print(f"{LOGS} not found: nothing to measure")
        return 1
    logs = night()
    largest = max(logs, key=lambda p: p.stat().st_size)
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        envs = {"without": env_for(base_package(opts.base, tmp)),
                "with": env_for(Path(tessar_cli.__file__).parent.parent)}
        load = os.getloadavg()[0]
        runs = {name: [] for name in envs}
        for _ in range(opts.runs):  # the two take turns, so both meet the same load
            for name, env in envs.items():
                runs[name].append(timed(env, tmp / f"{name}.json"))
                print(f"{name}: {runs[name][-1][0]:.2f} s wall, {runs[name][-1][1]:.2f} s CPU", flush=True)
        size = (tmp / "with.json").stat().st_size / 1e6
        memory = {(name, jobs): peak_mb(env, ["-m", "tessar_cli", "summary", str(NIGHT), "-o", str(tmp / "m.json"),
                                              "-q", "-j", str(jobs)])
                  for name, env in envs.items() for jobs in (1, 2)}
        single = peak_mb(envs["with"], ["-c", PARSE, str(largest)])
        steps = json.loads(subprocess.run([sys.executable, "-c", STEPS, *map(str, logs)], env=envs["with"],
                                          check=True, capture_output=True, text=True).stdout)
    wall = {name: min(r[0] for r in times) for name, times in runs.items()}
    cpu = {name: min(r[1] for r in times) for name, times in runs.items()}
    ratio, cpu_ratio = wall["with"] / wall["without"], cpu["with"] / cpu["without"]
    worst = max(memory[("with", 1)], memory[("with", 2)])
    print(f"wall x {ratio:.2f}, CPU x {cpu_ratio:.2f}; peak {worst:.0f} MB against one parse {single:.0f} MB")
    megabytes = sum(p.stat().st_size for p in logs) / 1e6
    text = (f"## The commander's review in the night summary\n\n"
            f"- date: {datetime.date.today().isoformat()}; commit: {git_commit()}; without the review: {opts.base}\n"
            f"- machine: {len(os.sched_getaffinity(0))} cores, load average before the run {load:.2f} (a shared "
            f"machine); Python {platform.python_version()}\n"
            f"- night: {len(logs)} logs, {megabytes:.0f} MB: wvw-20260430 copied {REAL['wvw-20260430.zevtc']} times, "
            f"wvw-20211112 {REAL['wvw-20211112.zevtc']} times, {len(SYNTHETIC)} synthetic fights of 100,000 to "
            f"400,000 events (both encodings); the JSON written with the review: {size:.1f} MB\n"
            f"- time: the whole `tessar summary` command, default workers, the fastest of {opts.runs} runs each, "
            f"the two taking turns; target: with the review at most {TIME_TARGET:g} x without\n"
            f"- memory: the peak resident size of the command's largest process; target: at most one default "
            f"parse of the night's largest log ({largest.name}, fresh interpreter: {single:.0f} MB) plus "
            f"{MEMORY_TARGET_MB} MB\n\n"
            f"| summary | wall s | CPU s | peak MB, -j 1 | peak MB, -j 2 |\n|---|---:|---:|---:|---:|\n"
            + "".join(f"| {name} the review | {wall[name]:.2f} | {cpu[name]:.2f} | {memory[(name, 1)]:.0f} | "
                      f"{memory[(name, 2)]:.0f} |\n" for name in ("without", "with"))
            + f"\nWith the review: wall x {ratio:.2f}, CPU x {cpu_ratio:.2f} ({verdict(ratio <= TIME_TARGET)}); "
              f"peak {worst:.0f} MB, {worst - single:.0f} MB above one parse "
              f"({verdict(worst <= single + MEMORY_TARGET_MB)}).\n\n"
              f"Where a worker's time goes, CPU seconds over the night's 40 logs in one process (the EI document "
              f"with `{', '.join(review.EI_FLAGS)}`, the Report with `{', '.join(review.REPORT_FLAGS)}`; the last "
              f"row is not run by the summary: the Report with time series as well, which gives the damage per "
              f"second but no Stability at a moment):\n\n| step | CPU s | x default parse |\n|---|---:|---:|\n"
              + "".join(f"| {step} | {seconds:.2f} | {seconds / steps['default parse']:.2f} |\n"
                        for step, seconds in steps.items())
              + f"\nThe EI document is read for the squad's Stability at each bomb's start and the players' activity "
                f"and damage per second; the Report carries no boon state at a moment. Without it (damage per "
                f"second from the Report's time series, no Stability share) a worker would spend "
                f"{(steps['Report with time series'] + steps['review']) / steps['default parse']:.2f} default "
                f"parses on a log instead of "
                f"{(steps['EI document'] + steps['Report'] + steps['review']) / steps['default parse']:.2f}.\n")
    write_section(BENCH / "results.md", text, HEADING)
    print(f"written to {BENCH / 'results.md'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
