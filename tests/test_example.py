"""The example script a new user runs first: it summarises the bundled fight or a log named on its
command line, in a table that fits a 100-column terminal."""

import subprocess
import sys
import unicodedata
from pathlib import Path

import pytest

from reallogs import real_log

SCRIPT = Path(__file__).resolve().parent.parent / "examples" / "summary.py"


def columns(line):
    """What a line takes on a terminal: East Asian wide characters take two columns."""
    return sum(2 if unicodedata.east_asian_width(ch) in "WF" else 1 for ch in line)


def run(*args):
    return subprocess.run([sys.executable, str(SCRIPT), *map(str, args)], capture_output=True, text=True)


@pytest.mark.parametrize("log", [None, "wvw-20260430.zevtc"])
def test_summary_prints_a_table_that_fits_100_columns(log):
    args = [] if log is None else [real_log(log)]
    done = run(*args)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    heading = next(i for i, line in enumerate(lines) if line.startswith("account"))
    table = lines[heading:]
    assert len(table) > 2
    assert max(columns(line) for line in table) <= 100
    if log is not None:
        assert lines[0].startswith(log + ":")


@pytest.mark.parametrize("args, status, text", [
    (["no/such/log.zevtc"], 1, "no/such/log.zevtc"),  # the error names the file
    (["a.zevtc", "b.zevtc"], 2, "unrecognized arguments"),  # nothing is silently ignored
])
def test_summary_reports_bad_arguments(args, status, text):
    done = run(*args)
    assert done.returncode == status
    assert text in done.stderr
