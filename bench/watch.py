"""How soon `tessar watch` gets a fight out, and what an idle watch costs.

    PYTHONPATH=build/<dir>:src python3 bench/watch.py [--fights 5] [--idle 30]

Runs `python3 -m tessar_cli watch` (a child process, as a user runs it) on a temporary folder,
with the night page and a local server on 127.0.0.1 that plays the Discord webhook. The real log
wvw-20260430.zevtc is written into the folder in 64 KiB pieces, as the recorder writes, --fights
times under new names; for each, the time from its last byte written to the Discord request
arriving and to the night page holding the fight, and the CPU time the worker spent on it (which
the machine's load does not change). Then the CPU time of the watch and its worker over --idle
seconds of nothing. Results replace the section "## Watch" of bench/results.md.
"""

import argparse
import datetime
import os
import platform
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import tessar
import tessar_cli

BENCH = Path(__file__).resolve().parent
LOG = BENCH.parent.parent / "shared" / "logs" / "wvw-20260430.zevtc"
sys.path.insert(0, str(BENCH))
sys.path.insert(0, str(BENCH.parent / "tests"))
from bench import git_commit  # noqa: E402
from throughput import write_section  # noqa: E402
from webhook_server import FakeWebhook  # noqa: E402

PIECE = 64 * 1024
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system CPU seconds of process `pid` so far (Linux)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def children(pid):
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as f:
            found += [int(c) for c in f.read().split()]
    return found


def worker_of(pid):
    return next(c for c in children(pid) if b"spawn_main" in Path(f"/proc/{c}/cmdline").read_bytes())


def write_like_the_recorder(path, data):
    with open(path, "wb") as f:
        for start in range(0, len(data), PIECE):
            f.write(data[start:start + PIECE])
            f.flush()
            time.sleep(0.005)
    return time.monotonic()


def wait_for_page(page, name, timeout=60):
    """(when the page first held the fight, when it was written again: with the night's charts)."""
    deadline = time.monotonic() + timeout
    last, shown = None, None
    while time.monotonic() < deadline:
        try:
            stamp = page.stat().st_mtime_ns
        except FileNotFoundError:
            stamp = None
        if stamp is not None and stamp != last:
            if shown is not None:
                return shown, time.monotonic()
            last = stamp
            if name in page.read_text("utf-8"):
                shown = time.monotonic()
        time.sleep(0.005)
    raise SystemExit(f"the night page never showed {name} with its charts")


def main(argv=None):
    opts = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    opts.add_argument("--fights", type=int, default=5)
    opts.add_argument("--idle", type=float, default=30.0)
    opts = opts.parse_args(argv)
    if not LOG.is_file():
        print(f"{LOG} not found: nothing to measure")
        return 1
    data = LOG.read_bytes()
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        {str(Path(tessar.__file__).parent), str(Path(tessar_cli.__file__).parent.parent)}))
    rows, load = [], os.getloadavg()[0]
    with tempfile.TemporaryDirectory() as tmp, FakeWebhook() as fake:
        folder, page = Path(tmp) / "logs", Path(tmp) / "night.html"
        folder.mkdir()
        watch = subprocess.Popen([sys.executable, "-m", "tessar_cli", "watch", str(folder), "--summary", str(page),
                                  "--state", str(Path(tmp) / "state.json"), "--discord", fake.url],
                                 env=env, stdout=subprocess.PIPE, text=True)
        try:
            while "watching" not in watch.stdout.readline():
                pass
            worker = worker_of(watch.pid)
            for i in range(opts.fights):
                name = f"20260430-2{i:01d}1500.zevtc"
                before = cpu_seconds(worker)
                written = write_like_the_recorder(folder / name, data)
                shown, charted = wait_for_page(page, name)
                if not fake.wait_for(i + 1, timeout=30):
                    raise SystemExit("no Discord request")
                posted = fake.requests[i]
                time.sleep(1.0)  # nothing else of this fight still runs
                rows.append((posted - written, shown - written, charted - written, cpu_seconds(worker) - before))
                print(f"fight {i + 1}: Discord {rows[-1][0]:.3f} s, page {rows[-1][1]:.3f} s, charts "
                      f"{rows[-1][2]:.3f} s, worker CPU {rows[-1][3]:.2f} s", flush=True)
            time.sleep(2.0)
            pids = [watch.pid, *children(watch.pid)]
            before = sum(map(cpu_seconds, pids))
            time.sleep(opts.idle)
            idle = sum(map(cpu_seconds, pids)) - before
            print(f"idle: {idle:.3f} CPU s in {opts.idle:.0f} s", flush=True)
        finally:
            watch.send_signal(signal.SIGINT)
            watch.wait(timeout=120)
    table = "\n".join(f"| {i} | {d * 1000:.0f} | {p * 1000:.0f} | {c * 1000:.0f} | {w:.2f} |"
                      for i, (d, p, c, w) in enumerate(rows, 1))
    text = (f"## Watch\n\n"
            f"- date: {datetime.date.today().isoformat()}; commit: {git_commit()}\n"
            f"- machine: {len(os.sched_getaffinity(0))} cores, load average before the run {load:.2f} and after "
            f"{os.getloadavg()[0]:.2f} (a shared machine; the worker runs at nice 10, so other work on the machine "
            f"comes first); Python {platform.python_version()}\n"
            f"- method: `tessar watch --summary --discord` against a local webhook; {LOG.name} "
            f"({len(data) / 1e6:.1f} MB) written into the folder in 64 KiB pieces {opts.fights} times under new "
            f"names; from its last byte written to the Discord request arriving, to the night page holding "
            f"the fight (its card, the leaderboards and the accounts, with the night's three charts as they "
            f"were) and to the page again with those charts drawn anew; worker CPU s is what the worker "
            f"spent on the fight (the parse and both pages)\n"
            f"- targets: Discord and page <= 1000 ms; an idle watch near 0 CPU\n\n"
            f"| fight | Discord ms | page ms | charts ms | worker CPU s |\n|---:|---:|---:|---:|---:|\n{table}\n\n"
            f"Median: Discord {statistics.median(r[0] for r in rows) * 1000:.0f} ms, page "
            f"{statistics.median(r[1] for r in rows) * 1000:.0f} ms, charts "
            f"{statistics.median(r[2] for r in rows) * 1000:.0f} ms. Idle: the watch and its worker used "
            f"{idle:.3f} CPU s in {opts.idle:.0f} s ({idle / opts.idle:.2%} of a core).\n")
    write_section(BENCH / "results.md", text, heading="\n## Watch")
    print(f"written to {BENCH / 'results.md'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
