"""The night summary written out: a terminal table, a chat message, one CSV or spreadsheet row per
account, the whole summary as JSON, or the HTML page (html)."""

import csv
import importlib.util
import io
import shutil
from pathlib import Path

from .. import jsontext
from . import review_formats
from .words import duration, enemies_text, entry_value, fight_title, headline, number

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
    for name in ("start", "map", "duration", "squad", "enemies", "damage", "downs", "deaths"):
        fights.add_column(name, justify="right" if name in ("squad", "damage", "downs", "deaths") else "left")
    for fight in summary["fights"]:
        fights.add_row(fight["start"] or fight["log"], fight["map"], duration(fight["duration_ms"] / 1000),
                       str(fight["squad_size"]), enemies_text(fight), number(fight["squad_damage"]),
                       str(fight["squad_downs"]), str(fight["squad_deaths"]))
    console.print(fights)
    review_formats.text_sections(console, summary)
    for failure in summary["failed"]:
        console.print(f"unreadable: {failure['source']}: {failure['error']}", markup=False)
    return out.getvalue()


def _markdown(summary):
    """Short enough for a chat message: one line per leaderboard."""
    lines = [f"**Night summary**: {headline(summary)}", ""]
    for board in summary["leaderboards"]:
        if board["entries"]:
            ranked = " · ".join(f"{rank}. {_md(e['account'])} {entry_value(board, e)}"
                                for rank, e in enumerate(board["entries"], 1))
            lines.append(f"**{board['label']}**: {ranked}")
    if summary["fights"] or summary["failed"]:
        lines += ["", "**Fights**"]
    for fight in summary["fights"]:
        lines.append(f"- {_md(fight_title(fight))}, {duration(fight['duration_ms'] / 1000)}: "
                     f"{fight['squad_size']} vs {fight['enemy_players']} ({_md(enemies_text(fight))}); "
                     f"{number(fight['squad_damage'])} damage, {fight['squad_downs']} downs, "
                     f"{fight['squad_deaths']} deaths")
    for failure in summary["failed"]:
        lines.append(f"- unreadable: {_md(failure['source'])}: {_md(failure['error'])}")
    lines += review_formats.markdown_lines(summary, _md)
    return "\n".join(lines) + "\n"


def _md(text):
    """Text shown as itself in Markdown: account and character names may hold * _ ` and the like."""
    return "".join("\\" + c if c in "\\`*_[]<>|#~" else c for c in text)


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
              "squad_downs", "squad_kills", "squad_deaths", "healing_addon"]
    rows = [[f["log"], f["start"], f["map"], f["duration_ms"] / 1000, f["squad_size"], f["enemy_players"],
             enemies_text(f), f["squad_damage"], f["squad_downs"], f["squad_kills"], f["squad_deaths"],
             f["healing_addon"]] for f in summary["fights"]]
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
    if summary["failed"]:
        failed = book.create_sheet("Unreadable")
        failed.append(["log", "error"])
        for failure in summary["failed"]:
            failed.append([failure["source"], failure["error"]])
    review_formats.add_sheets(book, summary)
    out = io.BytesIO()
    book.save(out)
    return out.getvalue()
