"""Time tessar against plain zlib inflation and measure its peak memory, in one run.

    PYTHONPATH=build/<dir> python3 bench/bench.py [--quick]

Inputs: the real WvW log wvw-20260430.zevtc and the largest real log (both from ../shared/logs,
skipped when that folder is absent) and synthetic fights of 2, 0.2 and 8 million events, generated
once into bench/_work/ and reused while the generator and its parameters are unchanged.

Per input, each mode runs a few times and the fastest run counts (CPU time of this process: other
work on a shared machine slows a run down, never speeds it up); the modes take turns, round after
round, so that a burst of other work slows all of them alike rather than one:
  inflate     zlib raw inflation of the zip entry, the floor every parse has to pay
  parse       tessar.parse_bytes on the file's bytes, default flags
  heavy       tessar.parse_bytes with skill_damage, timeseries and rotation
  file        tessar.parse_file, default flags
  parse-all   tessar.parse_file, every flag set
  ei          tessar.parse_file_ei, default flags
  ei-all      tessar.parse_file_ei, every flag set
The 0.2 and 8 million event fights run inflate and parse only: with the 2 million one they show
whether the cost stays linear in the log (LINEARITY_TARGET).
Peak memory is the growth of the peak resident size over one call, measured in a fresh child
process per input and mode after the input bytes are loaded, against the raw image size.
Results are printed and written to bench/results.md, each row marked against the targets below
(TIME_TARGETS, MEMORY_TARGETS, LINEARITY_TARGET). The sections of that file from KEPT_SECTIONS on
(bench/throughput.py's and bench/review.py's figures, and a profile written by hand from a perf run)
are kept when the file is rewritten.
"""

import datetime
import hashlib
import multiprocessing
import os
import platform
import resource
import struct
import subprocess
import sys
import time
import zlib
from pathlib import Path

BENCH = Path(__file__).resolve().parent
REPO = BENCH.parent
LOGS = REPO.parent / "shared" / "logs"
WORK = BENCH / "_work"
sys.path.insert(0, str(REPO / "tests"))
tessar = None  # imported in main() or, in a child, from the directory the parent found it in

SYNTHETIC = dict(events=2_000_000, seed=1, build="20260430")
SCALING_EVENTS = (200_000, 8_000_000)  # with SYNTHETIC's size, the linearity check
ALL_FLAGS = dict(replay=True, skill_damage=True, timeseries=True, missiles=True, rotation=True, modifiers=True)
HEAVY_FLAGS = dict(skill_damage=True, timeseries=True, rotation=True)
MODES = ("inflate", "parse", "heavy", "file", "parse-all", "ei", "ei-all")
SCALING_MODES = ("inflate", "parse")
BUDGET_S = 2.0  # time per mode and input
MIN_RUNS = 5  # every mode runs at least this often per input
# Targets of this round: time as a multiple of inflation per mode, peak memory as a multiple of
# the raw image per mode, and the largest spread of the parse ratio over the synthetic sizes.
TIME_TARGETS = {"parse": 1.0, "heavy": 1.5, "parse-all": 3.5, "ei": 2.5, "ei-all": 3.5}
MEMORY_TARGETS = {"parse": 1.5, "parse-all": 3.0, "ei": 3.0, "ei-all": 3.0}
LINEARITY_TARGET = 0.15


def zip_entry(data):
    """The compressed bytes of a .zevtc's first entry."""
    name_len, extra_len = struct.unpack_from("<HH", data, 26)
    size = struct.unpack_from("<I", data, 18)[0]
    start = 30 + name_len + extra_len
    return memoryview(data)[start:start + size]


def inflate(data):
    return zlib.decompressobj(-15).decompress(zip_entry(data))


def event_count(raw):
    agents = struct.unpack_from("<I", raw, 16)[0]
    skills = struct.unpack_from("<I", raw, 20 + 96 * agents)[0]
    return (len(raw) - 24 - 96 * agents - 68 * skills) // 64


def run(mode, path, data):
    if mode == "inflate":
        return inflate(data)
    if mode == "parse":
        return tessar.parse_bytes(data)
    if mode == "heavy":
        return tessar.parse_bytes(data, **HEAVY_FLAGS)
    if mode == "file":
        return tessar.parse_file(str(path))
    if mode == "parse-all":
        return tessar.parse_file(str(path), **ALL_FLAGS)
    if mode == "ei":
        return tessar.parse_file_ei(str(path))
    return tessar.parse_file_ei(str(path), **ALL_FLAGS)


def inputs():
    found = []
    if LOGS.is_dir():
        found.append(LOGS / "wvw-20260430.zevtc")
        # The largest log by raw size among those the reader accepts (revision 1).
        sizes = {}
        for p in sorted(LOGS.glob("*.zevtc")):
            raw = inflate(p.read_bytes())
            if raw[12] == 1:
                sizes[p] = len(raw)
        largest = max(sizes, key=sizes.get)
        if largest not in found:
            found.append(largest)
    else:
        print(f"{LOGS} not found: real logs skipped")
    found.append(synthetic_fight(SYNTHETIC["events"]))
    return found


def synthetic_fight(events):
    import synthetic
    # The file name carries the parameters and a digest of the generator, so a stale file is
    # never reused.
    digest = hashlib.sha256(b"".join((REPO / "tests" / f).read_bytes()
                                     for f in ("synthetic.py", "builder.py"))).hexdigest()[:8]
    params = dict(SYNTHETIC, events=events)
    path = WORK / "synthetic-{events}-s{seed}-{build}-{digest}.zevtc".format(digest=digest, **params)
    if not path.exists():
        WORK.mkdir(exist_ok=True)
        for old in WORK.glob(f"synthetic-{events}-*.zevtc"):
            old.unlink()
        print(f"generating {path.name} ...")
        synthetic.write(path, **params)
    return path


def timed(mode, path, data):
    """CPU seconds of one call of `mode`, freeing its result included."""
    start = time.process_time()
    run(mode, path, data)
    return time.process_time() - start


def time_modes(modes, path, data):
    """CPU seconds of the fastest run of each mode on one input (None for a mode that is not
    available). The modes take turns, round after round, each spreading its runs over all rounds:
    a burst of other work on the machine then slows runs of every mode alike, and each mode's
    ratio to inflation compares runs made in the same minutes rather than whichever mode happened
    to run during the burst."""
    first = {}
    for mode in modes:
        try:
            first[mode] = timed(mode, path, data)
        except NotImplementedError:
            pass
    runs = {mode: max(MIN_RUNS, min(50, int(BUDGET_S / max(s, 1e-6)))) for mode, s in first.items()}
    rounds = max(runs.values(), default=0)
    times = {mode: [] for mode in first}
    for r in range(rounds):
        for mode, n in runs.items():
            if (r + 1) * n // rounds > r * n // rounds:
                times[mode].append(timed(mode, path, data))
    return {mode: min(times[mode]) if mode in times else None for mode in modes}


def peak_growth(ctx, mode, path):
    """Peak RSS growth in bytes of one call in a fresh child process; None when unavailable."""
    module_dir = str(Path(tessar.__file__).resolve().parent)
    receive, send = ctx.Pipe(duplex=False)
    proc = ctx.Process(target=child, args=(mode, str(path), module_dir, send))
    proc.start()
    send.close()
    try:
        growth = receive.recv()
    except EOFError:
        raise RuntimeError(f"memory child for {mode} {path.name} died (exit code {proc.exitcode})")
    proc.join()
    return growth


def child(mode, path, module_dir, send):
    global tessar
    sys.path.insert(0, module_dir)
    import tessar
    path = Path(path)
    data = path.read_bytes()
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    try:
        run(mode, path, data)
    except NotImplementedError:
        send.send(None)
        return
    after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    send.send((after - before) * 1024)  # ru_maxrss is in KiB on Linux


def git_commit():
    try:
        head = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=REPO, capture_output=True,
                              text=True, check=True).stdout.strip()
        # The results file is rewritten by every run, so it does not make the code uncommitted.
        dirty = subprocess.run(["git", "status", "--porcelain", "--untracked-files=no", "--", ".",
                                ":!bench/results.md"], cwd=REPO, capture_output=True, text=True).stdout.strip()
        return head + (" (with uncommitted changes)" if dirty else "")
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def main(argv):
    global BUDGET_S, tessar
    # A child's peak RSS starts from its parent's peak (Linux carries it over fork and exec), so
    # the memory children are forked from a server started now, while this process is small.
    ctx = multiprocessing.get_context("forkserver")
    warm_up = ctx.Process(target=len, args=((),))
    warm_up.start()
    warm_up.join()
    import tessar
    if "--quick" in argv:
        BUDGET_S = 0.1
    rows = []
    print("  ".join(c.rjust(w) for c, w in zip(COLUMNS, WIDTHS)))
    runs = [(path, MODES) for path in inputs()]
    runs += [(synthetic_fight(events), SCALING_MODES) for events in SCALING_EVENTS]
    for path, modes in runs:
        data = path.read_bytes()
        raw = inflate(data)
        events = event_count(raw)
        seconds_of = time_modes(modes, path, data)
        floor = seconds_of["inflate"]
        for mode in modes:
            seconds = seconds_of[mode]
            peak = peak_growth(ctx, mode, path) if seconds is not None else None
            rows.append((path.name, mode, events, seconds, floor, peak, len(raw)))
            print("  ".join(c.rjust(w) for c, w in zip(format_row(rows[-1]), WIDTHS)), flush=True)
        del data, raw

    header = "| " + " | ".join(COLUMNS) + " |\n|---|---|---:|---:|---:|---:|---:|---:|---|\n"
    table = header + "\n".join("| " + " | ".join(format_row(r)) + " |" for r in rows)
    table += "\n\n" + linearity_text(rows)
    print("\n" + linearity_text(rows))
    text = (f"# Benchmark results\n\n"
            f"- date: {datetime.date.today().isoformat()}\n"
            f"- commit: {git_commit()}\n"
            f"- machine: {len(os.sched_getaffinity(0))} cores (nproc), {platform.machine()}, {platform.system()} "
            f"{platform.release()}; Python {platform.python_version()}\n"
            f"- method: CPU time of the fastest of several runs per mode (at least {MIN_RUNS}, about "
            f"{BUDGET_S:g} s each), so that other work on the machine adds as little as it can; the modes "
            f"of an input take turns round after round, so that its ratios compare runs of the same minutes; "
            f"peak memory is the growth of the peak RSS over one call in a fresh process, "
            f"'x raw' its ratio to the inflated EVTC image (Python's zlib alone, the inflate row, "
            f"peaks at about 2 x raw: it collects the output in blocks and joins them)\n"
            f"- targets: {targets_text()}; 'target' says whether a row meets them\n\n"
            f"{table}\n")
    results = BENCH / "results.md"
    old = results.read_text(encoding="utf-8") if results.exists() else ""
    kept = [old.index(heading) for heading in KEPT_SECTIONS if heading in old]
    if kept:
        text += old[min(kept):]
    results.write_text(text, encoding="utf-8")
    print(f"\nwritten to {BENCH / 'results.md'}")
    return 0


# Headings of the sections of results.md that other tools or people write; a rewrite keeps them.
KEPT_SECTIONS = ("\n## Throughput", "\n## The commander's review", "\n## Profile")
COLUMNS = ("input", "mode", "events", "ms", "events/s", "x inflate", "peak MB", "x raw", "target")
WIDTHS = (46, 9, 8, 9, 12, 9, 8, 6, 6)


def targets_text():
    return "; ".join([f"{mode} <= {limit:g} x inflate" for mode, limit in TIME_TARGETS.items()]
                     + [f"peak memory of {mode} <= {limit:g} x raw image" for mode, limit in MEMORY_TARGETS.items()]
                     + [f"parse ratios of the synthetic fights within {LINEARITY_TARGET:.0%} of each other"])


def verdict(mode, ratio, memory):
    """'ok' or 'MISSED' for the rows that have targets, '' for the others."""
    if mode not in TIME_TARGETS and mode not in MEMORY_TARGETS:
        return ""
    met = memory <= MEMORY_TARGETS.get(mode, float("inf")) and ratio <= TIME_TARGETS.get(mode, float("inf"))
    return "ok" if met else "MISSED"


def linearity_text(rows):
    """The spread of the default parse ratio over the synthetic fights of every size."""
    ratios = {events: seconds / floor for name, mode, events, seconds, floor, _, _ in rows
              if mode == "parse" and name.startswith("synthetic-") and seconds is not None}
    if len(ratios) < 2:
        return "linearity: fewer than two synthetic sizes measured"
    spread = max(ratios.values()) / min(ratios.values()) - 1
    listed = ", ".join(f"{events:,} events {ratio:.2f}" for events, ratio in sorted(ratios.items()))
    met = "ok" if spread <= LINEARITY_TARGET else "MISSED"
    return f"linearity: parse / inflate on the synthetic fights: {listed}; spread {spread:.0%} ({met})"


def format_row(r):
    name, mode, events, seconds, floor, peak, raw_size = r
    if seconds is None:
        return [name, mode, f"{events}", "n/a", "n/a", "n/a", "n/a", "n/a", ""]
    ratio, memory = seconds / floor, peak / raw_size
    return [name, mode, f"{events}", f"{seconds * 1000:.1f}", f"{events / seconds:,.0f}",
            f"{ratio:.2f}", f"{peak / 2**20:.1f}", f"{memory:.2f}", verdict(mode, ratio, memory)]


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
