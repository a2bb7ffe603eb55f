"""Time of `tessar summary` over a night of real WvW fights, against an earlier build of the same
command.

    PYTHONPATH=build/<dir>:src python3 bench/summary_night.py [--before MODULE_DIR:PACKAGE_DIR]
        [--before-name TEXT] [--copies 20] [--runs 5] [--jobs 1]

Every real WvW log of ../shared/logs (encounter id 1) is copied --copies times into a temporary
folder, as a night's folder holds many fights; `python3 -m tessar_cli summary FOLDER -o night.json
-q -j JOBS` runs --runs times with this checkout's module and package, and as often with the
`--before` ones (the folder holding an earlier build's tessar module, and the folder holding its
tessar_cli package), the two alternating so both meet the same load on a shared machine. Median
wall and CPU times (the command's and its workers'), interpreter start included. Results replace the section "## Night summary" of
bench/results.md (bench.py rewrites the rest of that file and keeps this section).
"""

import argparse
import datetime
import os
import platform
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import tessar
import tessar_cli

BENCH = Path(__file__).resolve().parent
LOGS = BENCH.parent.parent / "shared" / "logs"
sys.path.insert(0, str(BENCH))
from bench import git_commit  # noqa: E402
from throughput import write_section  # noqa: E402

HEADING = "## Night summary"


def wvw_logs():
    logs = []
    for path in sorted(LOGS.iterdir()):
        try:
            report = tessar.parse_file(str(path))
        except (OSError, ValueError):
            continue
        if report["encounter"]["encounter_id"] == 1:
            logs.append(path)
    return logs


def command_env(module_dir, package_dir):
    return dict(os.environ, PYTHONPATH=os.pathsep.join([str(module_dir), str(package_dir)]))


def timed(args, env):
    """(wall seconds, CPU seconds of the command and its workers): on a loaded machine the CPU time
    is the steadier of the two."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(args, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return seconds, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime


def main(argv=None):
    opts = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    opts.add_argument("--before", metavar="MODULE_DIR:PACKAGE_DIR",
                      help="an earlier build's module folder and package folder, to compare with")
    opts.add_argument("--before-name", default="before", help="what the earlier build is, for the table")
    opts.add_argument("--copies", type=int, default=20)
    opts.add_argument("--runs", type=int, default=5)
    opts.add_argument("--jobs", type=int, default=1)
    opts = opts.parse_args(argv)
    if not LOGS.is_dir():
        print(f"{LOGS} not found: nothing to measure")
        return 1
    logs = wvw_logs()
    builds = {"this checkout": command_env(Path(tessar.__file__).parent, Path(tessar_cli.__file__).parent.parent)}
    if opts.before:
        module_dir, package_dir = opts.before.split(":")
        builds[opts.before_name] = command_env(Path(module_dir).resolve(), Path(package_dir).resolve())
    times = {name: [] for name in builds}
    with tempfile.TemporaryDirectory() as tmp:
        folder = Path(tmp) / "night"
        folder.mkdir()
        for path in logs:
            for i in range(opts.copies):
                shutil.copyfile(path, folder / f"{i:02d}-{path.name}")
        files = len(list(folder.iterdir()))
        load = os.getloadavg()[0]
        for _ in range(opts.runs):
            for name, env in builds.items():
                args = [sys.executable, "-m", "tessar_cli", "summary", str(folder), "-o", str(Path(tmp) / "night.json"),
                        "-q", "-j", str(opts.jobs)]
                times[name].append(timed(args, env))
    seconds = {name: statistics.median(s for s, _ in t) for name, t in times.items()}
    cpu = {name: statistics.median(c for _, c in t) for name, t in times.items()}
    for name, s in seconds.items():
        print(f"{name}: {s:.2f} s ({files / s:.1f} logs/s), {cpu[name]:.2f} CPU s", flush=True)
    rows = "\n".join(f"| {name} | {s:.2f} | {files / s:.1f} | {cpu[name]:.2f} |" for name, s in seconds.items())
    ratio = ""
    if opts.before:
        mine, theirs = "this checkout", opts.before_name
        ratio = (f"\nThis checkout takes **{seconds[mine] / seconds[theirs]:.2f}** times the wall time of "
                 f"{theirs}, and {cpu[mine] / cpu[theirs]:.2f} times its CPU time.\n")
        print(ratio.strip().replace("**", ""))
    text = (f"{HEADING}\n\n"
            f"- date: {datetime.date.today().isoformat()}; commit: {git_commit()}\n"
            f"- machine: {len(os.sched_getaffinity(0))} cores, load average before the run {load:.2f} (a shared "
            f"machine); Python {platform.python_version()}\n"
            f"- input: {len(logs)} real WvW logs, each copied {opts.copies} times: {files} files; `tessar summary "
            f"FOLDER -o night.json -q -j {opts.jobs}`, median of {opts.runs} runs of the whole command (interpreter "
            f"start included), the builds alternating\n\n"
            f"| build | wall s | logs/s | CPU s |\n|---|---:|---:|---:|\n{rows}\n{ratio}")
    write_section(BENCH / "results.md", text, HEADING)
    print(f"written to {BENCH / 'results.md'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
