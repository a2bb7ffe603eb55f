"""`tessar watch`: during the raid, each new log in the recorder's folder is read as soon as it is
complete, at low priority; its fight is posted to Discord, added to the night page and to the fight
history; Ctrl-C ends the watch with the night's recap."""

import sys
from pathlib import Path

from .. import discord
from ..night import DEFAULT_TOP


def register(commands):
    watch = commands.add_parser(
        "watch", help="read each new log of a folder as it is written; post fights to Discord",
        description="Watch the recorder's log folder (and its subfolders) and read each new log once it is "
                    "complete, at low priority. Ctrl-C ends the watch; started again, it reads the logs written "
                    "meanwhile and skips those it has handled. The first watch of a folder leaves the logs "
                    "already there alone.")
    watch.add_argument("folder", metavar="FOLDER")
    discord.add_option(watch, "each fight, and the night's recap when the watch ends")
    watch.add_argument("--summary", metavar="FILE.html", help="keep the night page here, rewritten after each fight")
    watch.add_argument("--db", metavar="URL", help="add each fight to the fight history at this database")
    watch.add_argument("--top", type=int, default=DEFAULT_TOP, metavar="N",
                       help=f"entries per leaderboard of the page and the recap (default {DEFAULT_TOP})")
    watch.add_argument("--state", metavar="FILE",
                       help="where the watch keeps what it has handled (default: one file per folder among the "
                            "user's application state)")
    watch.set_defaults(run=run, usage=watch)


def run(args):
    from .loop import Watch
    from .outbox import Outbox
    from .state import State, default_path

    parser = args.usage
    folder = Path(args.folder)
    if not folder.is_dir():
        parser.error(f"{folder}: no such folder")
    if args.top < 1:
        parser.error(f"--top must be at least 1, got {args.top}")
    if args.summary and not Path(args.summary).resolve().parent.is_dir():
        parser.error(f"--summary {args.summary}: its folder does not exist")
    try:
        webhook = discord.webhook_for(args.discord) if args.discord is not None else None
        if args.db:
            from .history import check_history

            check_history(args.db)
        state = State(args.state or default_path(folder))
    except ValueError as exc:
        parser.error(str(exc))
    outbox = Outbox(webhook, _err) if webhook is not None else None
    if webhook is not None:
        _out(f"posting to {webhook.masked_url}")
    Watch(folder, state, _out, _err, outbox=outbox, page=args.summary, db=args.db, top=args.top).run()
    return 0


def _out(line):
    print(line, flush=True)


def _err(line):
    print(line, file=sys.stderr, flush=True)
