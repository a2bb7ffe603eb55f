"""What a run shows: a progress bar on a terminal, one line per failed log, a closing summary."""

import sys
import time


def _progress_bar(stream):
    # rich is imported only when a bar is drawn: a quiet or piped run starts that much sooner.
    from rich.console import Console
    from rich.progress import BarColumn, MofNCompleteColumn, Progress, ProgressColumn, TimeRemainingColumn
    from rich.text import Text

    class RateColumn(ProgressColumn):
        """Logs per second (rich's own speed columns count bytes)."""

        def render(self, task):
            speed = task.finished_speed or task.speed
            return Text(f"{speed:.1f} logs/s" if speed else "- logs/s", style="progress.data.speed")

    return Progress(BarColumn(), MofNCompleteColumn(), RateColumn(), TimeRemainingColumn(),
                    console=Console(file=stream), transient=True)


class Reporter:
    """Counts outcomes and shows them. The bar is drawn only when the error stream is a terminal
    and not `quiet`; failures are always reported, each once, with the log's path."""

    def __init__(self, total, quiet=False, stream=None, done_word="written"):
        self.stream = stream or sys.stderr
        self.quiet = quiet
        self.done_word = done_word
        self.written = self.failed = 0
        self.failures = []  # (log, error text)
        self.started = time.monotonic()
        self._bar = None
        if not quiet and self.stream.isatty():
            self._bar = _progress_bar(self.stream)
            self._task = self._bar.add_task("logs", total=total)

    def __enter__(self):
        if self._bar is not None:
            self._bar.start()
        return self

    def __exit__(self, *exc):
        if self._bar is not None:
            self._bar.stop()

    def done(self, source, error):
        """One log finished: `error` is None or the text to report."""
        if error is None:
            self.written += 1
        else:
            self.failed += 1
            self.failures.append((source, error))
            self.say(f"{source}: {error}")
        if self._bar is not None:
            self._bar.advance(self._task)

    def say(self, line):
        if self._bar is not None:
            self._bar.console.print(line, markup=False, highlight=False, emoji=False, soft_wrap=True)  # paths are no markup
        else:
            print(line, file=self.stream, flush=True)

    def summary(self, skipped):
        if not self.quiet:
            seconds = time.monotonic() - self.started
            kept = f", {skipped} skipped (output exists; --force rewrites)" if skipped else ""
            self.say(f"{self.written} {self.done_word}{kept}, {self.failed} failed, {seconds:.1f} s")
