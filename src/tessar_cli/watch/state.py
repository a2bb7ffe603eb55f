"""What a watch has handled, kept in a small JSON file so that a watch started again skips the logs
it has seen and goes on with the same night.

A night is the fights handled with no more than NIGHT_GAP between one and the next: a watch
restarted during the raid adds to the same night (its page and its recap), one started the next
evening begins a new one."""

import hashlib
import json
import os
import time
from pathlib import Path

from ..atomic import write_atomic

NIGHT_GAP = 6 * 3600  # seconds
_VERSION = 1


def default_path(folder):
    """The state file of a watch of `folder`, among the user's application state."""
    from platformdirs import user_state_dir

    key = hashlib.sha256(os.fsencode(Path(folder).resolve())).hexdigest()[:16]
    return Path(user_state_dir("tessar", appauthor=False)) / "watch" / f"{key}.json"


class State:
    """`handled` maps a log's path relative to the folder to what became of it: "ok", "failed",
    or "before" (there before the first watch, left alone). `records` and `failures` are the
    night's fight records and unreadable logs (path, error)."""

    def __init__(self, path, clock=time.time):
        self.path = Path(path)
        self._clock = clock
        try:
            data = json.loads(self.path.read_text("utf-8"))
            if data.get("version") != _VERSION:
                raise ValueError(f"version {data.get('version')}")
        except FileNotFoundError:
            data = None
        except (OSError, ValueError) as exc:
            raise ValueError(f"cannot read the watch's state {self.path}: {exc}") from None
        self.first = data is None
        data = data or {}
        self.handled = data.get("handled", {})
        self.last = data.get("last", 0.0)
        new_night = self._clock() - self.last > NIGHT_GAP
        self.records = [] if new_night else data.get("records", [])
        self.failures = [] if new_night else [tuple(f) for f in data.get("failures", [])]

    def known(self, name):
        return name in self.handled

    def left_alone(self, names):
        for name in names:
            self.handled[name] = "before"

    def done(self, name, source, record=None, error=None):
        """The log `name` at `source` handled: its fight record, or the error that kept it from
        being read."""
        self.handled[name] = "ok" if error is None else "failed"
        if error is None:
            self.records.append(record)
        else:
            self.failures.append((str(source), error))
        self.last = self._clock()

    def save(self):
        self.path.parent.mkdir(parents=True, exist_ok=True)
        data = {"version": _VERSION, "last": self.last, "handled": self.handled, "records": self.records,
                "failures": self.failures}
        # ASCII: a file name that is no valid UTF-8 is kept as its escaped stand-ins.
        write_atomic(self.path, json.dumps(data).encode())
