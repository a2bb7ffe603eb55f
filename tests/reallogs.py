"""Real recorded logs live beside the project (../shared/logs), never inside it; a user's clone has
none, so tests that use them skip."""

from pathlib import Path

import pytest

LOGS = Path(__file__).resolve().parent.parent.parent / "shared" / "logs"


def real_log(name):
    path = LOGS / name
    if not path.is_file():
        pytest.skip(f"real log {name} not available")
    return path


def all_real_logs():
    """Every real log file, or an empty list when the folder is absent."""
    if not LOGS.is_dir():
        return []
    return sorted(p for p in LOGS.iterdir() if p.suffix in (".zevtc", ".evtc", ".zip"))
