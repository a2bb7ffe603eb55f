"""The fight history's part in a watch: with --db, each fight the watch reads is added to it."""


def check_history(url):
    """Raise ValueError, naming no password, when the history at `url` cannot be written."""
    raise ValueError("--db: the fight history is not part of this installation")


def add_to_history(url, source, report):
    """Add the fight of the log at `source`, whose Report is `report`, to the history at `url`.
    Runs in the watch's worker process."""
    raise ValueError("the fight history is not part of this installation")
