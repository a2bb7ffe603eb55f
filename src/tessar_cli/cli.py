"""The `tessar` command line: argument parsing and the three subcommands.

Exit status: 0 when every log succeeded (or was skipped), 1 when some failed, 2 for a usage error.
"""

import argparse
import sys
from pathlib import Path

import tessar

from . import runner
from .info import info_lines
from .logfiles import LOG_SUFFIXES, find_logs
from .plan import plan
from .progress import Reporter
from .worker import FLAGS, guarded

EXIT_OK, EXIT_FAILED, EXIT_USAGE = 0, 1, 2


def _workers(text):
    try:
        n = int(text)
    except ValueError:
        n = 0
    if n < 1:
        raise argparse.ArgumentTypeError(f"expected a whole number of processes, at least 1, got {text!r}")
    return n


def _common(sub):
    sub.add_argument("paths", nargs="+", metavar="PATH", help="log files and folders (searched recursively)")
    sub.add_argument("-o", "--out", required=True, metavar="OUTDIR", help="folder for the outputs")
    sub.add_argument("-j", "--jobs", type=_workers, default=None, metavar="N",
                     help="worker processes (default: the number of CPUs)")
    sub.add_argument("--force", action="store_true", help="rewrite outputs that exist")
    sub.add_argument("-q", "--quiet", action="store_true", help="no progress bar and no summary; failures still show")


def build_parser():
    parser = argparse.ArgumentParser(prog="tessar", description="Guild Wars 2 WvW combat logs, many at a time.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    parse = commands.add_parser("parse", help="write each log's analysis as JSON (NAME.json, or NAME.ei.json)")
    _common(parse)
    parse.set_defaults(usage=parse)
    parse.add_argument("--ei", action="store_true", help="the Elite Insights layout instead of the native Report")
    parse.add_argument("--compat", action="store_true",
                       help="EI files with the keys the community's top-stats tools read "
                            "(implies --ei --skill-damage --timeseries)")
    for flag in FLAGS:
        parse.add_argument("--" + flag.replace("_", "-"), action="store_true", help=f"add the {flag} blocks")
    parse.add_argument("--all", action="store_true", help="all six of the flags above")
    parse.add_argument("--dask", metavar="ADDRESS",
                       help="parse on this Dask scheduler; the logs must be on storage its workers share")

    anonymize = commands.add_parser("anonymize", help="rename every player and wipe guilds (NAME.zevtc)")
    _common(anonymize)
    anonymize.set_defaults(usage=anonymize)

    info = commands.add_parser("info", help="a few lines about one log")
    info.add_argument("path", metavar="PATH")
    return parser


def main(argv=None):
    parser = build_parser()
    args = parser.parse_args(argv)
    try:
        if args.command == "info":
            return _info(args)
        return _batch(args.usage, args)
    except KeyboardInterrupt:
        return 130


def _batch(parser, args):
    out = Path(args.out)
    if out.exists() and not out.is_dir():
        parser.error(f"-o {out}: not a folder")
    dask = getattr(args, "dask", None)
    if dask:
        try:
            import distributed  # noqa: F401
        except ImportError:
            parser.error("--dask needs dask.distributed: pip install 'tessar[dask]'")
    try:
        logs = find_logs(args.paths, exclude=out)
    except FileNotFoundError as exc:
        parser.error(str(exc))
    if args.command == "anonymize":
        jobs, skipped, failures = plan(logs, out, ".zevtc", args.force, action="anonymize")
    else:
        ei = args.ei or args.compat
        flags = tuple(f for f in FLAGS if args.all or getattr(args, f)
                      or (args.compat and f in ("skill_damage", "timeseries")))
        jobs, skipped, failures = plan(logs, out, ".ei.json" if ei else ".json", args.force,
                                       action="ei" if ei else "parse", flags=flags, compat=args.compat)
    if not logs:
        print(f"tessar: no logs ({', '.join(LOG_SUFFIXES)}) under {', '.join(args.paths)}", file=sys.stderr)
    with Reporter(len(jobs) + len(failures), quiet=args.quiet) as reporter:
        for path, error in failures:
            reporter.done(path, error)
        if dask and jobs:
            try:
                runner.run_dask(jobs, dask, reporter)
            except OSError as exc:  # no scheduler at that address
                reporter.say(f"tessar: cannot reach the Dask scheduler at {dask}: {exc}")
                return EXIT_FAILED
        else:
            runner.run_local(jobs, args.jobs or runner.default_workers(), reporter)
    reporter.summary(skipped)
    return EXIT_FAILED if reporter.failed else EXIT_OK


def _info(args):
    report, error = guarded(lambda: tessar.parse_file(args.path))
    if error is not None:
        print(f"{args.path}: {error}", file=sys.stderr)
        return EXIT_FAILED
    print("\n".join(info_lines(report, Path(args.path).name)))
    return EXIT_OK
