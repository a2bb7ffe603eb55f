"""Print a per-player summary of one fight.

    python3 examples/summary.py                      # the synthetic fight beside this script
    python3 examples/summary.py path/to/fight.zevtc

The example fight was written by the project's generator:
    python3 tests/synthetic.py --events 6000 --seed 7 --out examples/synthetic-fight.zevtc
"""

import argparse
import sys
import unicodedata
from pathlib import Path

import tessar

DEFAULT_LOG = Path(__file__).resolve().parent / "synthetic-fight.zevtc"


def boon(player, name, key="presence_pct"):
    entry = next(b for b in player["boons"] if b["name"] == name)
    return round(entry.get(key) or 0.0, 1)


COLUMNS = (  # heading, width, value of one player; the row fits a 100-column terminal
    ("account", 15, lambda p: p["account"] or p["character"]),
    ("spec", 12, lambda p: p["elite_spec"] or p["profession"]),
    ("grp", 3, lambda p: p["subgroup"] or "-"),
    ("damage", 9, lambda p: p["damage"]["total"]),
    ("dps", 6, lambda p: round(p["damage"]["dps"])),
    ("taken", 9, lambda p: p["damage_taken"]),
    ("downs", 5, lambda p: p["downs_dealt"]),
    ("kills", 5, lambda p: p["kills_dealt"]),
    ("deaths", 6, lambda p: p["deaths"]),
    ("strips", 6, lambda p: p["support"]["strips"]),
    ("cleanses", 8, lambda p: p["support"]["cleanses"]),
    ("might", 5, lambda p: boon(p, "Might", "avg_stacks")),
)

TEXT_COLUMNS = ("account", "spec")


def fit(text, width, right):
    """Cut and pad to a terminal width; East Asian wide characters take two columns."""
    out, used = "", 0
    for ch in str(text):
        w = 2 if unicodedata.east_asian_width(ch) in "WF" else 1
        if used + w > width:
            break
        out, used = out + ch, used + w
    pad = " " * (width - used)
    return pad + out if right else out + pad


def row(cells):
    return " ".join(fit(c, w, heading not in TEXT_COLUMNS) for c, (heading, w, _) in zip(cells, COLUMNS))


def main(argv):
    parser = argparse.ArgumentParser(description="Print a per-player summary of one fight.")
    parser.add_argument("log", nargs="?", type=Path, default=DEFAULT_LOG,
                        help="a .evtc, .zevtc or .evtc.zip log (default: the example fight)")
    path = parser.parse_args(argv[1:]).log
    try:
        report = tessar.parse_file(str(path))
    except (OSError, ValueError) as e:
        print(f"{path}: {e}", file=sys.stderr)
        return 1
    enc = report["encounter"]
    print(f"{path.name}: {enc['map']}, {enc['duration_ms'] / 1000:.1f} s, build {enc['build']}, "
          f"recorded by {enc['recorded_by'] or 'unknown'}")
    print("teams: " + ", ".join(f"{t['color']} {t['team_id']}" for t in enc["teams"]))
    commanders = [p["character"] for p in report["players"] if p["commander"]]
    print(f"commander: {', '.join(commanders) or 'none'}; "
          f"{len(report['players'])} players, {len(report['enemies'])} enemies\n")
    print(row([heading for heading, _, _ in COLUMNS]))
    print(row(["-" * w for _, w, _ in COLUMNS]))
    for player in sorted(report["players"], key=lambda p: (p["subgroup"] or 99, -p["damage"]["total"])):
        print(row([value(player) for _, _, value in COLUMNS]))
    for warning in report.get("warnings", []):
        print(f"warning: {warning}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
