"""Throughput of the `tessar parse` command over a night of logs, with one and two workers.

    PYTHONPATH=build/<dir>:src python3 bench/throughput.py [--copies 10] [--runs 3]

Every real log of ../shared/logs that the reader accepts is copied --copies times into a temporary
folder; `python3 -m tessar_cli parse FOLDER -o OUT -q --force` runs with -j 1 and -j 2, each --runs
times (median wall time, interpreter start included). The floor is zlib inflating the zip entries of
all the same files in one process (Python's zlib). Results replace the section "## Throughput" of
bench/results.md (bench.py rewrites the rest of that file and keeps this section).
"""

import argparse
import datetime
import multiprocessing
import os
import platform
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

import tessar
import tessar_cli

BENCH = Path(__file__).resolve().parent
LOGS = BENCH.parent.parent / "shared" / "logs"
sys.path.insert(0, str(BENCH))
from bench import git_commit, inflate  # noqa: E402  (the same inflation as the main benchmark)


def readable_logs():
    logs = []
    for path in sorted(LOGS.iterdir()):
        try:
            tessar.parse_file(str(path))
        except (OSError, ValueError):
            continue
        logs.append(path)
    return logs


def timed(args, env):
    """(wall seconds, CPU seconds of the command and its workers)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(args, env=env, check=True)
    seconds = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return seconds, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime


def _spin(n):
    while n:
        n -= 1


def machine_speedup(n=10_000_000):
    """What two processes gain over one on this machine right now, for pure CPU work: on a shared
    machine this is the ceiling for the command's own speed-up."""
    def once(procs):
        start = time.perf_counter()
        with multiprocessing.get_context("fork").Pool(procs) as pool:
            pool.map(_spin, [n] * 2, chunksize=1)
        return time.perf_counter() - start
    return once(1) / once(2)


def write_section(results, text, heading="\n## Throughput"):
    """Put `text` in place of the section of `results` that starts with `heading`, before the profile."""
    old = results.read_text(encoding="utf-8") if results.exists() else ""
    if heading in old:
        start = old.index(heading)
        end = old.find("\n## ", start + len(heading))
        old = old[:start] + (old[end:] if end >= 0 else "\n")
    at = old.find("\n## Profile")
    at = len(old) if at < 0 else at
    results.write_text(old[:at].rstrip("\n") + "\n\n" + text + old[at:], encoding="utf-8")


def main(argv=None):
    opts = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    opts.add_argument("--copies", type=int, default=10)
    opts.add_argument("--runs", type=int, default=3)
    opts = opts.parse_args(argv)
    if not LOGS.is_dir():
        print(f"{LOGS} not found: nothing to measure")
        return 1
    logs = readable_logs()
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        {str(Path(tessar.__file__).parent), str(Path(tessar_cli.__file__).parent.parent)}))
    with tempfile.TemporaryDirectory() as tmp:
        folder, out = Path(tmp) / "logs", Path(tmp) / "out"
        folder.mkdir()
        for path in logs:
            for i in range(opts.copies):
                shutil.copyfile(path, folder / f"{i:02d}-{path.name}")
        files = sorted(folder.iterdir())
        megabytes = sum(p.stat().st_size for p in files) / 1e6

        contents = [p.read_bytes() for p in files]
        floor = []
        for _ in range(opts.runs):
            start = time.perf_counter()
            for data in contents:
                inflate(data)
            floor.append(time.perf_counter() - start)
        floor = statistics.median(floor)
        del contents

        # -j 1 and -j 2 alternate, so both meet the same load on a shared machine.
        runs = {1: [], 2: []}
        ceiling = []
        load = os.getloadavg()[0]
        for _ in range(opts.runs):
            ceiling.append(machine_speedup())
            for jobs in runs:
                runs[jobs].append(timed([sys.executable, "-m", "tessar_cli", "parse", str(folder), "-o", str(out),
                                         "-q", "--force", "-j", str(jobs)], env))
        seconds, cpu = {}, {}
        for jobs, times in runs.items():
            seconds[jobs], cpu[jobs] = sorted(times)[len(times) // 2]
            print(f"-j {jobs}: {seconds[jobs]:.2f} s, {len(files) / seconds[jobs]:.1f} logs/s, "
                  f"{cpu[jobs]:.2f} CPU s", flush=True)

    speedup = seconds[1] / seconds[2]
    ceiling = statistics.median(ceiling)
    print(f"speed-up of two workers: {speedup:.2f} (two processes of pure CPU work: {ceiling:.2f}); "
          f"-j 2 / zlib inflation: {seconds[2] / floor:.2f}")
    rows = "\n".join(f"| -j {j} | {s:.2f} | {len(files) / s:.1f} | {s / floor:.2f} | {cpu[j]:.2f} |"
                     for j, s in seconds.items())
    text = (f"## Throughput of `tessar parse`\n\n"
            f"- date: {datetime.date.today().isoformat()}; commit: {git_commit()}\n"
            f"- machine: {len(os.sched_getaffinity(0))} cores, load average before the run "
            f"{load:.2f} (a shared machine); Python {platform.python_version()}\n"
            f"- input: {len(logs)} real logs accepted by the reader, each copied {opts.copies} times: "
            f"{len(files)} files, {megabytes:.0f} MB; default flags; median of {opts.runs} runs of the "
            f"whole command (interpreter start included), -j 1 and -j 2 alternating\n"
            f"- floor: zlib inflating all the same files in one process: {floor:.2f} s; CPU s is the "
            f"command's and its workers' CPU time (what two workers cost beyond one, whatever the load)\n\n"
            f"| workers | wall s | logs/s | x inflate | CPU s |\n|---|---:|---:|---:|---:|\n{rows}\n\n"
            f"Speed-up of two workers: **{speedup:.2f}**. In the same minutes two processes of pure CPU "
            f"work ran {ceiling:.2f} times as fast as one (median of {opts.runs}): the most this machine "
            f"gave a second process then.\n")
    write_section(BENCH / "results.md", text)
    print(f"written to {BENCH / 'results.md'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
