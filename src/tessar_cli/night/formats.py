"""The night summary written out: a terminal table, a chat message, one CSV or spreadsheet row per
account, the whole summary as JSON, or the HTML page (html)."""

import csv
import importlib.util
import io
import shutil
from pathlib import Path

from .. import jsontext
from . import review_formats
from .words import (chat_boards, duration, enemies_text, entry_value, fight_title, headline, left_out_lines,
                    number, shorten)
from .words import markdown_escape as _md

FORMATS = ("text", "markdown", "csv", "json", "html", "xlsx")
BINARY = frozenset({"xlsx"})
_SUFFIXES = {".txt": "text", ".md": "markdown", ".csv": "csv", ".json": "json", ".html": "html", ".htm": "html",
             ".xlsx": "xlsx"}
_LIBRARIES = {"xlsx": ("openpyxl", "pip install 'tessar[xlsx]'")}


def format_for(out):
    """The format an output file's suffix asks for; text for standard output or another suffix."""
    return _SUFFIXES.get(Path(out).suffix.lower(), "text") if out else "text"


def missing_library(fmt):
    """None, or what to install for `fmt`."""
    module, install = _LIBRARIES.get(fmt, (None, None))
    if module and importlib.util.find_spec(module) is None:
        return f"--format {fmt} needs {module}: {install}"
    return None


def render(summary, fmt):
    """The bytes of `summary` in format `fmt`."""
    if fmt == "json":
        return jsontext.dumps(summary)
    if fmt == "html":
        from .html import html_page
        return html_page(summary).encode()
    if fmt == "xlsx":
        return _xlsx(summary)
    return {"text": _text, "markdown": _markdown, "csv": _csv}[fmt](summary).encode()


def _text(summary):
    from rich import box
    from rich.columns import Columns
    from rich.console import Console
    from rich.table import Table

    out = io.StringIO()
    # As wide as the terminal the command runs in (120 columns elsewhere), plain text either way.
    width = shutil.get_terminal_size((120, 40)).columns
    console = Console(file=out, width=width, color_system=None, highlight=False, emoji=False)
    console.print(f"Night summary: {headline(summary)}", markup=False)
    boards = []
    for board in summary["leaderboards"]:
        table = Table(title=board["label"], box=box.SIMPLE, show_header=False, title_justify="left", pad_edge=False)
        table.add_column(justify="right")
        table.add_column(no_wrap=True, max_width=24)
        table.add_column(justify="right", no_wrap=True)
        for rank, entry in enumerate(board["entries"], 1):
            table.add_row(str(rank), entry["account"], entry_value(board, entry))
        if not board["entries"]:
            table.add_row("", "nobody", "")
        boards.append(table)
    console.print(Columns(boards, equal=True))
    fights = Table(title="Fights", box=box.SIMPLE, title_justify="left")
    numbers = ("squad", "damage", "downs", "kills", "all kills", "deaths")
    for name in ("start", "map", "duration", "squad", "enemies") + numbers[1:]:
        fights.add_column(name, justify="right" if name in numbers else "left")
    for fight in summary["fights"]:
        fights.add_row(fight["start"] or fight["log"], fight["map"], duration(fight["duration_ms"] / 1000),
                       str(fight["squad_size"]), enemies_text(fight), number(fight["squad_damage"]),
                       number(fight["squad_downs"]), number(fight["squad_kills"]), number(fight["squad_all_kills"]),
                       number(fight["squad_deaths"]))
    console.print(fights)
    for line in left_out_lines(summary):
        console.print(line, markup=False)
    review_formats.text_sections(console, summary)
    for failure in summary["failed"]:
        console.print(f"unreadable: {failure['source']}: {failure['error']}", markup=False)
    return out.getvalue()


CHAT_LIMIT = 2000  # characters in one chat message (Discord's limit)
_CHAT_NAME = 32  # characters of a name in a chat message; a longer one is cut
_CHAT_BOARDS_FIRST = 6  # leaderboards before the fights


def _markdown(summary):
    """One chat message of at most CHAT_LIMIT characters: the leaderboards a reader looks for first,
    a line per fight, then the other leaderboards and the commander's review; what does not fit is
    left out and the last line says how much. Logs are named by file name only: a chat is no place
    for local paths."""
    boards = [f"**{board['label']}**: " + " · ".join(
        f"{rank}. {_md(shorten(e['account'], _CHAT_NAME))} {entry_value(board, e)}"
        for rank, e in enumerate(board["entries"], 1)) for board in chat_boards(summary)]
    fights = [f"- {_md(fight_title(fight))}, {duration(fight['duration_ms'] / 1000)}: "
              f"{fight['squad_size']} vs {fight['enemy_players']}; {number(fight['squad_damage'])} damage, "
              f"{number(fight['squad_downs'])} downs, {number(fight['squad_kills'])} kills "
              f"({number(fight['squad_all_kills'])} in all), "
              f"{fight['squad_deaths']} deaths" for fight in summary["fights"]]
    # The logs left out (no WvW fight, a repeated fight) are named first: a reader must know what the
    # figures leave out.
    left_out = [_md(line) for line in left_out_lines(summary)]
    for failure in summary["failed"]:
        name = Path(failure["source"]).name
        fights.append(f"- unreadable: {_md(name)}: {_md(failure['error'].replace(failure['source'], name))}")
    first, rest = boards[:_CHAT_BOARDS_FIRST], boards[_CHAT_BOARDS_FIRST:]
    if fights:
        fights = ["", "**Fights**", *fights] + ([""] if rest else [])
    return _within([f"**Night summary**: {headline(summary)}", *left_out, "", *first, *fights, *rest,
                    *review_formats.markdown_lines(summary, _md)], CHAT_LIMIT)


def _within(lines, limit):
    """`lines` as text of at most `limit` characters: all of them when they fit, else those that
    fit, in order, and a last line counting the ones left out."""
    text = "\n".join(lines) + "\n"
    if len(text) <= limit:
        return text
    kept, size = [], 0
    for line in lines:
        if size + len(line) + 1 + len(_left_out(len(lines) - len(kept))) + 1 > limit:
            break
        kept.append(line)
        size += len(line) + 1
    return "\n".join(kept + [_left_out(len(lines) - len(kept))]) + "\n"


def _left_out(count):
    return f"… {count} more line{'s' if count != 1 else ''} in the whole summary (--format html)"


def account_columns(summary):
    """The header and the rows of one line per account (CSV and spreadsheet)."""
    keys = [f["key"] for f in summary["figures"]]
    header = ["account", "characters", "fights", "time_s"]
    header += [k for key in keys for k in (key, key + "_per_s")]
    header += [boon.lower() + "_generation" for boon in summary["boons"]]
    header += review_formats.ACCOUNT_COLUMNS
    rows = []
    for a in summary["accounts"]:
        characters = "; ".join(f"{c['character']} ({c['elite_spec'] or c['profession']})" for c in a["characters"])
        row = [a["account"], characters, a["fights"], a["time_s"]]
        row += [v for key in keys for v in (a["totals"][key], a["rates"][key])]
        row += [a["generation"][boon] for boon in summary["boons"]]
        row += review_formats.account_cells(summary, a["account"])
        rows.append(row)
    return header, rows


def fight_columns(summary):
    header = ["log", "start", "map", "duration_s", "squad_size", "enemy_players", "enemies", "squad_damage",
              "squad_downs", "squad_kills", "squad_all_kills", "squad_deaths", "healing_addon"]
    rows = [[f["log"], f["start"], f["map"], f["duration_ms"] / 1000, f["squad_size"], f["enemy_players"],
             enemies_text(f), f["squad_damage"], f["squad_downs"], f["squad_kills"], f["squad_all_kills"],
             f["squad_deaths"], f["healing_addon"]] for f in summary["fights"]]
    return header, rows


def left_out_columns(summary):
    """One row per log the summary left out: the log, why, and the log kept in its place."""
    header = ["log", "reason", "kept"]
    rows = [[e["source"], "not a WvW fight", None] for e in summary["not_wvw"]]
    rows += [[e["source"], e["reason"], e["duplicate_of"]] for e in summary["set_aside"]]
    return header, rows


def _csv(summary):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    header, rows = account_columns(summary)
    writer.writerow(header)
    writer.writerows(["" if v is None else v for v in row] for row in rows)
    return out.getvalue()


def _xlsx(summary):
    from openpyxl import Workbook

    book = Workbook()
    for sheet, (header, rows) in zip((book.active, book.create_sheet()),
                                     (account_columns(summary), fight_columns(summary))):
        sheet.append(header)
        for row in rows:
            sheet.append(row)
        sheet.freeze_panes = "B2"
    book.active.title, book.worksheets[1].title = "Accounts", "Fights"
    header, rows = left_out_columns(summary)
    if rows:
        left_out = book.create_sheet("Left out")
        for row in [header, *rows]:
            left_out.append(row)
    if summary["failed"]:
        failed = book.create_sheet("Unreadable")
        failed.append(["log", "error"])
        for failure in summary["failed"]:
            failed.append([failure["source"], failure["error"]])
    review_formats.add_sheets(book, summary)
    out = io.BytesIO()
    book.save(out)
    return out.getvalue()
