"""Finding logs under the paths a user names, and the names derived from a log's file name."""

import datetime
import os
import re
from pathlib import Path

# Longest first, so "x.evtc.zip" loses its whole suffix and not only ".zip".
LOG_SUFFIXES = (".evtc.zip", ".zevtc", ".evtc")

# The recorder names its files by local start time: 20260430-201500.zevtc.
_START_TIME = re.compile(r"(?<!\d)(\d{8})-(\d{6})(?!\d)")


def log_suffix(name):
    """The log suffix `name` ends with (any case), or "" when it has none."""
    lower = name.lower()
    return next((s for s in LOG_SUFFIXES if lower.endswith(s)), "")


def log_stem(name):
    """The file name without its log suffix; a file without one loses its last suffix only."""
    suffix = log_suffix(name)
    stem = name[: -len(suffix)] if suffix else Path(name).stem
    return stem or name  # ".zevtc" alone keeps its name


def start_time_from_name(name):
    """The recorder's local start time read from a log's file name (a naive datetime), or None."""
    match = _START_TIME.search(name)
    if not match:
        return None
    try:
        return datetime.datetime.strptime("".join(match.groups()), "%Y%m%d%H%M%S")
    except ValueError:  # digits that are no date, such as 20261399
        return None


def fight_start(start_unix, name):
    """When a fight began, as a naive datetime in this machine's local time: the server's clock that
    the log carries (`start_unix`, the Report's `encounter.start_unix`), else the recorder's local
    time in the file name `name`, else None. A renamed file keeps the first."""
    if start_unix is not None:
        return datetime.datetime.fromtimestamp(start_unix)
    return start_time_from_name(name)


def find_logs(paths, exclude=None):
    """(log path, output stem relative to the output folder) for every log under `paths`.

    A named file is taken whatever its name; folders are walked recursively for the log suffixes,
    and their logs keep their place below the folder so equal names in subfolders stay apart.
    `exclude` (the output folder) is never walked, so earlier outputs never become inputs.
    Raises FileNotFoundError for a path that does not exist. Each log comes once, in path order.
    """
    found, seen = [], set()
    skip = Path(exclude).resolve() if exclude is not None else None

    def add(path, rel_stem):
        key = path.resolve()
        if key not in seen:
            seen.add(key)
            found.append((path, rel_stem))

    for root in map(Path, paths):
        if root.is_dir():
            for folder, dirs, files in os.walk(root):
                dirs[:] = sorted(d for d in dirs if (Path(folder) / d).resolve() != skip)
                for name in sorted(files):
                    if log_suffix(name):
                        path = Path(folder) / name
                        add(path, path.parent.relative_to(root) / log_stem(name))
        elif root.exists():
            add(root, Path(log_stem(root.name)))
        else:
            raise FileNotFoundError(f"no such file or folder: {root}")
    return found
