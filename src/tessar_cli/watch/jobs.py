"""What the watch's worker process does: read a log into its fight record (adding the fight to
the history when asked) and write the night page. Both are CPU work that the game must not feel,
so they run in one process of low priority."""

import os
import signal

from ..atomic import write_atomic
from ..worker import guarded
from .priority import lower_priority


def start():
    """The worker's start: low priority, and Ctrl-C left to the watch, which lets the log being
    read finish rather than losing it."""
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    lower_priority()


def ready():
    """Import what the jobs need before the first log arrives; the worker's process id."""
    import tessar  # noqa: F401

    from ..night import html

    html.pyplot()
    return os.getpid()


def read_fight(source, db=None):
    """(fight record or None, error text or None, history error text or None) of one log."""
    from .. import night

    # As the summary's workers read a log, so the watch's fights carry the same figures and review.
    outcome, error = guarded(lambda: night.read_fight(source, with_report=True))
    if error is not None:
        return None, error, None
    record, report = outcome
    history_error = None
    if db:
        from .history import add_to_history

        history_error = guarded(lambda: add_to_history(db, source, report))[1]
    return record, None, history_error


# The night's charts as last drawn. Drawing them takes most of a page's time, so a new fight's
# page is written first with them as they were, and again once they are drawn anew.
_charts = {}


def write_page(path, records, failures, top):
    """Write the night page of `records` to `path`; the error text, or None."""
    from ..night import night_summary
    from ..night.html import html_page, night_charts

    global _charts
    summary = night_summary(records, failures, top=top)
    error = _write(path, lambda: html_page(summary, charts=_charts))
    if error is None:
        charts, error = guarded(lambda: night_charts(summary))
    if error is None:
        _charts = charts
        error = _write(path, lambda: html_page(summary, charts=charts))
    return error


def _write(path, page):
    data, error = guarded(lambda: page().encode())
    return error if error is not None else guarded(lambda: write_atomic(path, data))[1]


def recap(records, failures, top):
    """The night's recap for Discord: (message, files)."""
    from ..discord import recap
    from ..night import night_summary

    return recap(night_summary(records, failures, top=top))
