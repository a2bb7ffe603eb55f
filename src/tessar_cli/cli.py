"""The `tessar` command line: argument parsing and the subcommands.

Exit status: 0 when every log succeeded (or was skipped), 1 when some failed, 2 for a usage error
or a Dask scheduler that cannot be reached (nothing was run).
"""

import argparse
import sys
from pathlib import Path

import tessar

from . import discord, runner, watch
from .night import formats as summary_formats
from .atomic import write_atomic
from .info import info_lines
from .logfiles import LOG_SUFFIXES, find_logs
from .night import DEFAULT_TOP, night_summary
from .night.words import left_out_lines
from .plan import plan
from .progress import Reporter
from .review import DEFAULT_MIN_SHARE
from .worker import FLAGS, Job, guarded

EXIT_OK, EXIT_FAILED, EXIT_USAGE = 0, 1, 2
FORMATS = summary_formats.FORMATS


def _at_least_one(text):
    try:
        n = int(text)
    except ValueError:
        n = 0
    if n < 1:
        raise argparse.ArgumentTypeError(f"expected a whole number, at least 1, got {text!r}")
    return n


def _share(text):
    try:
        share = float(text)
    except ValueError:
        share = -1.0
    if not 0.0 <= share <= 1.0:
        raise argparse.ArgumentTypeError(f"expected a share from 0 to 1, got {text!r}")
    return share


def _common(sub, outdir=True):
    sub.add_argument("paths", nargs="+", metavar="PATH", help="log files and folders (searched recursively)")
    if outdir:
        sub.add_argument("-o", "--out", required=True, metavar="OUTDIR", help="folder for the outputs")
        sub.add_argument("--force", action="store_true", help="rewrite outputs that exist")
    sub.add_argument("-j", "--jobs", type=_at_least_one, default=None, metavar="N",
                     help="worker processes (default: the number of CPUs)")
    sub.add_argument("-q", "--quiet", action="store_true", help="no progress bar and no summary; failures still show")
    sub.set_defaults(usage=sub)


def _dask_option(sub, what):
    sub.add_argument("--dask", metavar="ADDRESS",
                     help=f"{what} on this Dask scheduler; the logs must be on storage its workers share "
                          "(exit status 2 when no scheduler answers there)")


def build_parser():
    parser = argparse.ArgumentParser(prog="tessar", description="Guild Wars 2 WvW combat logs, many at a time.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    parse = commands.add_parser("parse", help="write each log's analysis as JSON (NAME.json, or NAME.ei.json)")
    _common(parse)
    parse.add_argument("--ei", action="store_true", help="the Elite Insights layout instead of the native Report")
    parse.add_argument("--compat", action="store_true",
                       help="EI files with the keys the community's top-stats tools read (implies --ei "
                            "--replay --skill-damage --timeseries --rotation --modifiers)")
    for flag in FLAGS:
        parse.add_argument("--" + flag.replace("_", "-"), action="store_true", help=f"add the {flag} blocks")
    parse.add_argument("--all", action="store_true", help="all six of the flags above")
    _dask_option(parse, "parse")

    anonymize = commands.add_parser("anonymize", help="rename every player and wipe guilds (NAME.zevtc)")
    _common(anonymize)

    summary = commands.add_parser("summary", help="the night's leaderboards, accounts and fights",
                                  description="Leaderboards, per-account totals and rates, and per-fight facts "
                                              "of many logs, written in one of several formats.")
    _common(summary, outdir=False)
    summary.add_argument("-o", "--out", metavar="FILE",
                         help="write here (default: standard output; xlsx needs a file)")
    summary.add_argument("--format", choices=FORMATS, default=None,
                         help="default: from the -o file's suffix, else text")
    summary.add_argument("--top", type=_at_least_one, default=DEFAULT_TOP, metavar="N",
                         help=f"entries per leaderboard (default {DEFAULT_TOP})")
    discord.add_option(summary, "the night's recap (leaderboards, damage card and the night page)")
    summary.add_argument("--include-pve", action="store_true",
                         help="count the logs that are no WvW fight too (raids, strikes, golems)")
    summary.add_argument("--min-share", type=_share, default=DEFAULT_MIN_SHARE, metavar="SHARE",
                         help="the share of the night's fight time an account needs to be ranked within its role "
                              f"(default {DEFAULT_MIN_SHARE})")
    _dask_option(summary, "parse")

    replay = commands.add_parser("replay", help="a page that plays back one fight's movements")
    replay.add_argument("path", metavar="LOG")
    replay.add_argument("-o", "--out", required=True, metavar="FILE.html")

    info = commands.add_parser("info", help="a few lines about one log")
    info.add_argument("path", metavar="PATH")
    # Subcommands of their own subpackage add their parser here and set `run(args) -> exit status`.
    for register in _REGISTRARS:
        register(commands)
    return parser


_REGISTRARS = (watch.register,)


def main(argv=None):
    parser = build_parser()
    args = parser.parse_args(argv)
    try:
        if hasattr(args, "run"):
            return args.run(args)
        if args.command == "info":
            return _info(args)
        if args.command == "replay":
            return _replay(args)
        if args.command == "summary":
            return _summary(args.usage, args)
        return _batch(args.usage, args)
    except KeyboardInterrupt:
        return 130


def _logs(parser, args, exclude=None):
    try:
        logs = find_logs(args.paths, exclude=exclude)
    except FileNotFoundError as exc:
        parser.error(str(exc))
    if not logs:
        print(f"tessar: no logs ({', '.join(LOG_SUFFIXES)}) under {', '.join(args.paths)}", file=sys.stderr)
    return logs


def _check_dask(parser, args):
    if getattr(args, "dask", None):
        try:
            import distributed  # noqa: F401
        except ImportError:
            parser.error("--dask needs dask.distributed: pip install 'tessar[dask]'")


def _execute(args, reporter, jobs, failures):
    """Run `jobs` locally or on Dask; returns their (job, value) list, or None when the Dask
    scheduler cannot be reached (reported here)."""
    for path, error in failures:
        reporter.done(path, error)
    dask = getattr(args, "dask", None)
    if dask and jobs:
        try:
            return runner.run_dask(jobs, dask, reporter)
        except runner.SchedulerUnreachable as exc:
            reporter.say(f"tessar: cannot reach the Dask scheduler at {dask}: {exc}")
            return None
    return runner.run_local(jobs, args.jobs or runner.default_workers(), reporter)


def _batch(parser, args):
    out = Path(args.out)
    if out.exists() and not out.is_dir():
        parser.error(f"-o {out}: not a folder")
    _check_dask(parser, args)
    logs = _logs(parser, args, exclude=out)
    if args.command == "anonymize":
        jobs, skipped, failures = plan(logs, out, ".zevtc", args.force, action="anonymize")
    else:
        ei = args.ei or args.compat
        flags = tuple(f for f in FLAGS if args.all or getattr(args, f)
                      or (args.compat and f in ("skill_damage", "timeseries")))
        jobs, skipped, failures = plan(logs, out, ".ei.json" if ei else ".json", args.force,
                                       action="ei" if ei else "parse", flags=flags, compat=args.compat)
    with Reporter(len(jobs) + len(failures), quiet=args.quiet) as reporter:
        if _execute(args, reporter, jobs, failures) is None:
            return EXIT_USAGE
    reporter.summary(skipped)
    return EXIT_FAILED if reporter.failed else EXIT_OK


def _summary(parser, args):
    fmt = args.format or summary_formats.format_for(args.out)
    if fmt in summary_formats.BINARY and not args.out:
        parser.error(f"--format {fmt} needs -o FILE")
    if args.out and Path(args.out).is_dir():
        parser.error(f"-o {args.out}: a folder, not a file")
    missing = summary_formats.missing_library(fmt)
    if missing:
        parser.error(missing)
    _check_dask(parser, args)
    webhook = _webhook(parser, args)
    logs = _logs(parser, args)
    jobs = [Job(str(path), action="summary") for path, _ in logs]
    with Reporter(len(jobs), quiet=args.quiet, done_word="read") as reporter:
        results = _execute(args, reporter, jobs, [])
        if results is None:
            return EXIT_USAGE
    reporter.summary(0)
    summary = night_summary([record for _, record in results], reporter.failures, top=args.top,
                            include_pve=args.include_pve, min_share=args.min_share)
    # Text and markdown on standard output name the logs left out themselves; a CSV file has no place for them.
    if not args.quiet and (args.out or fmt not in ("text", "markdown")):
        for line in left_out_lines(summary):
            print(f"tessar: {line}", file=sys.stderr)
    if not _write(args.out, summary_formats.render(summary, fmt)):
        return EXIT_FAILED
    if webhook is not None:
        try:
            discord.post_recap(webhook, summary)
        except discord.DiscordError as exc:
            print(f"tessar: cannot post to {webhook.masked_url}: {exc}", file=sys.stderr)
            return EXIT_FAILED
    return EXIT_FAILED if reporter.failed else EXIT_OK


def _webhook(parser, args):
    """The webhook of --discord, or None without it; a usage error for a URL that is none."""
    if args.discord is None:
        return None
    try:
        return discord.webhook_for(args.discord)
    except ValueError as exc:
        parser.error(str(exc))


def _write(out, data):
    """Write `data` to the file `out` (whole or not at all), or to standard output when `out` is
    None; False after reporting a failed write."""
    if out is None:
        sys.stdout.buffer.write(data)
        sys.stdout.flush()
        return True
    error = guarded(lambda: write_atomic(out, data))[1]
    if error is not None:
        print(f"tessar: cannot write {out}: {error}", file=sys.stderr)
    return error is None


def _replay(args):
    from .replay_page import replay_page

    report, error = guarded(lambda: tessar.parse_file(args.path, replay=True))
    if error is not None:
        print(f"{args.path}: {error}", file=sys.stderr)
        return EXIT_FAILED
    return EXIT_OK if _write(args.out, replay_page(report, Path(args.path).name).encode()) else EXIT_FAILED


def _info(args):
    report, error = guarded(lambda: tessar.parse_file(args.path))
    if error is not None:
        print(f"{args.path}: {error}", file=sys.stderr)
        return EXIT_FAILED
    print("\n".join(info_lines(report, Path(args.path).name)))
    return EXIT_OK
