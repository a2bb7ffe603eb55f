"""The fight's start and end as the tools print them, and its length."""

import datetime

from ..logfiles import start_time_from_name

# Only for a log whose name has no time and whose file date the clock cannot hold.
NO_TIME = "1970-01-01 00:00:00 +00:00"


def fight_times(log_name, duration_ms, modified=None, tz=None):
    """(start, end) as "YYYY-MM-DD HH:MM:SS +HH:MM" texts in the zone `tz` (the local zone when None).

    The start is the recorder's local time in the log's name; for a name without one (or with a date
    the clock cannot hold) the end is `modified`, the file's modification time in Unix seconds: the
    recorder writes the file when the fight ends.
    """
    span = datetime.timedelta(milliseconds=duration_ms)

    def from_name():
        start = start_time_from_name(log_name)
        # Through UTC, so a clock change during the fight shows in the end's offset.
        return None if start is None else start.replace(tzinfo=tz).astimezone(datetime.timezone.utc)

    def from_modified():
        return None if modified is None else datetime.datetime.fromtimestamp(modified, datetime.timezone.utc) - span

    for start_of in (from_name, from_modified):
        try:
            start = start_of()
            if start is not None:
                return _text(start.astimezone(tz)), _text((start + span).astimezone(tz))
        except (OverflowError, ValueError, OSError):  # a date the clock cannot hold
            pass
    return NO_TIME, NO_TIME


def _text(moment):
    minutes = int(moment.utcoffset().total_seconds()) // 60
    sign = "-" if minutes < 0 else "+"
    return f"{moment:%Y-%m-%d %H:%M:%S} {sign}{abs(minutes) // 60:02d}:{abs(minutes) % 60:02d}"


def duration_text(ms):
    """"MMm SSs mmmms", as the tools print a fight's length."""
    return f"{ms // 60000:02d}m {ms // 1000 % 60:02d}s {ms % 1000:03d}ms"
