"""Fingerprint every output: a hash of each Report (or error) per input and flag set, one per line.

    PYTHONPATH=build/<dir> python3 bench/hashes.py > before.txt
    ... change the code, rebuild ...
    PYTHONPATH=build/<dir> python3 bench/hashes.py | diff before.txt -

Inputs: every real log in ../shared/logs (when present) and synthetic fights of both event
encodings (generated once into bench/_work/). Outputs: the Report and the EI document, each with
default flags, each flag alone and all six. A change of code that must not change behaviour leaves
every line as it was.
"""

import hashlib
import json
import sys
from pathlib import Path

BENCH = Path(__file__).resolve().parent
REPO = BENCH.parent
sys.path.insert(0, str(REPO / "tests"))

import tessar  # noqa: E402
from reallogs import all_real_logs  # noqa: E402
import synthetic  # noqa: E402

FLAGS = ("replay", "skill_damage", "timeseries", "missiles", "rotation", "modifiers")
FLAG_SETS = [("default", {})] + [(f, {f: True}) for f in FLAGS] + [("all", {f: True for f in FLAGS})]
SYNTHETIC = [  # (events, seed, build)
    (300_000, 1, synthetic.CLASSIC_BUILD),
    (300_000, 2, synthetic.NEW_BUILD),
    (120_000, 7, synthetic.CLASSIC_BUILD),
    (120_000, 8, synthetic.NEW_BUILD),
]


def synthetic_inputs():
    work = BENCH / "_work"
    work.mkdir(exist_ok=True)
    for events, seed, build in SYNTHETIC:
        path = work / f"hash-{events}-s{seed}-{build}.zevtc"
        if not path.exists():
            synthetic.write(path, events=events, seed=seed, build=build)
        yield path


def fingerprint(parse, source, flags):
    try:
        result = parse(source, **flags)
    except Exception as e:  # the error is part of the behaviour
        return f"{type(e).__name__}: {e}"
    return hashlib.sha256(json.dumps(result, sort_keys=False).encode()).hexdigest()[:20]


def main():
    for path in list(all_real_logs()) + list(synthetic_inputs()):
        data = path.read_bytes()
        for name, flags in FLAG_SETS:
            print(f"{path.name} {name} {fingerprint(tessar.parse_bytes, data, flags)}", flush=True)
        for name, flags in FLAG_SETS:
            print(f"{path.name} ei-{name} {fingerprint(tessar.parse_file_ei, str(path), flags)}", flush=True)


if __name__ == "__main__":
    main()
