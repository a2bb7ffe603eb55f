"""When a log is complete. The recorder writes a log in pieces, and a log read too early is a
broken one; a log is taken once its size and modification time have held still for a moment and,
for a zip archive, its central directory (written last) can be read."""

import os
import time
import zipfile

from ..logfiles import log_suffix

ZIP_SETTLE = 0.2  # seconds a zip's size must hold, with its central directory readable
RAW_SETTLE = 1.0  # seconds a raw .evtc's size must hold: it has no end to recognise
# Seconds after which a zip whose size holds but whose directory cannot be read is taken anyway,
# so that a broken log is reported rather than waited for forever.
GIVE_UP = 10.0
CHECK = 0.05  # seconds between looks at a log being written


def is_zip(path):
    return log_suffix(os.path.basename(path)) in (".zevtc", ".evtc.zip")


class Arrivals:
    """Logs being written, by path; `complete()` hands each one out once it is whole."""

    def __init__(self, clock=time.monotonic):
        self._clock = clock
        self._pending = {}  # path -> (size and mtime, since when they held)

    def touch(self, path):
        """Something happened to `path`: (re)start watching it."""
        self._pending[path] = (None, self._clock())

    def due(self):
        """Seconds until the next look, or None when no log is being written."""
        return CHECK if self._pending else None

    def complete(self):
        """The logs that are complete now; each is handed out once per touch."""
        now, done = self._clock(), []
        for path, (seen, since) in list(self._pending.items()):
            try:
                stat = os.stat(path)
            except OSError:  # moved away or deleted before it was complete
                del self._pending[path]
                continue
            now_seen = (stat.st_size, stat.st_mtime_ns)
            if now_seen != seen:
                self._pending[path] = (now_seen, now)
                continue
            quiet = now - since
            if is_zip(path):
                ready = quiet >= GIVE_UP or (quiet >= ZIP_SETTLE and _directory_readable(path, stat.st_size))
            else:
                ready = (quiet >= RAW_SETTLE and stat.st_size > 0) or quiet >= GIVE_UP
            if ready:
                del self._pending[path]
                done.append(path)
        return done


def _directory_readable(path, size):
    """True when the archive's central directory reads and its entries lie within the file."""
    try:
        with zipfile.ZipFile(path) as archive:
            entries = archive.infolist()
    except (zipfile.BadZipFile, OSError, ValueError, EOFError):
        return False
    return bool(entries) and all(e.header_offset + e.compress_size <= size for e in entries)
