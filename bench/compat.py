"""Cost of `tessar parse --compat` against `tessar parse --ei` with the same module flags, per real
WvW log.

    PYTHONPATH=build/<dir>:src python3 bench/compat.py [--seconds 3] [--logs ../shared/logs]

Both modes run one log's whole job short of writing the file (parse, the compat keys for the one,
JSON text): `ei` is `--ei` with the flags that `--compat` implies, `compat` is `--compat`, and
`plain ei` is `--ei` without flags, for scale (most of the difference is the implied blocks). `native`
is what a second, native parse of the same log would add (`parse_file` with `replay`, for the
figures only the native Report carries), measured to show why the compat step does without one.
CPU time of this process, fastest of several runs per mode, the modes taking turns. Results replace
the section "## Compat export" of bench/results.md.
"""

import argparse
import datetime
import os
import platform
import sys
import time
from pathlib import Path

import tessar
from tessar_cli.worker import COMPAT_FLAGS, Job, render

BENCH = Path(__file__).resolve().parent
LOGS = BENCH.parent.parent / "shared" / "logs"
sys.path.insert(0, str(BENCH))
from bench import git_commit  # noqa: E402
from throughput import write_section  # noqa: E402

TARGET = 1.5  # compat / ei
MIN_RUNS = 10


def modes(path):
    source = str(path)
    return {
        "ei": lambda: render(Job(source, action="ei", flags=COMPAT_FLAGS)),
        "plain ei": lambda: render(Job(source, action="ei")),
        "compat": lambda: render(Job(source, action="ei", compat=True)),
        "native": lambda: tessar.parse_file(source, replay=True),
    }


def fastest(calls, seconds):
    """The fastest CPU time of each call, the calls taking turns until each had `seconds` or MIN_RUNS."""
    best = dict.fromkeys(calls, float("inf"))
    spent, runs = 0.0, 0
    while runs < MIN_RUNS or spent < seconds * len(calls):
        for name, call in calls.items():
            start = time.process_time()
            call()
            took = time.process_time() - start
            best[name] = min(best[name], took)
            spent += took
        runs += 1
    return best


def main(argv=None):
    opts = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    opts.add_argument("--seconds", type=float, default=3.0, help="CPU time per mode and log")
    opts.add_argument("--logs", type=Path, default=LOGS, help="the folder of the real logs")
    opts = opts.parse_args(argv)
    logs = sorted(opts.logs.glob("wvw-*.zevtc"))
    if not logs:
        print(f"no WvW logs in {opts.logs}: nothing to measure")
        return 1
    load = os.getloadavg()[0]
    rows = []
    for path in logs:
        best = fastest(modes(path), opts.seconds)
        ratio = best["compat"] / best["ei"]
        rows.append(f"| {path.name} | {best['ei'] * 1e3:.1f} | {best['compat'] * 1e3:.1f} | {ratio:.2f} | "
                    f"{'ok' if ratio <= TARGET else 'MISSED'} | {best['native'] * 1e3:.1f} | "
                    f"{best['native'] / best['ei']:.2f} | {best['plain ei'] * 1e3:.1f} | "
                    f"{best['compat'] / best['plain ei']:.2f} |")
        print(rows[-1], flush=True)
    text = (f"## Compat export\n\n"
            f"- date: {datetime.date.today().isoformat()}; commit: {git_commit()}\n"
            f"- machine: {len(os.sched_getaffinity(0))} cores, load average before the run {load:.2f} "
            f"(a shared machine); Python {platform.python_version()}\n"
            f"- method: one log's job short of writing the file, CPU time, fastest of at least {MIN_RUNS} "
            f"runs (about {opts.seconds:g} s per mode), the modes taking turns; ei is `--ei` with the flags "
            f"`--compat` implies ({', '.join(COMPAT_FLAGS)}); native is a second parse with "
            f"`parse_file(replay=True)`, which the compat step does without; plain ei is `--ei` without flags\n"
            f"- target: compat <= {TARGET:g} x ei\n\n"
            "| log | ei ms | compat ms | compat / ei | target | native ms | native / ei | plain ei ms "
            "| compat / plain ei |\n"
            "|---|---:|---:|---:|---|---:|---:|---:|---:|\n" + "\n".join(rows) + "\n")
    write_section(BENCH / "results.md", text, heading="\n## Compat export")
    print(f"written to {BENCH / 'results.md'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
