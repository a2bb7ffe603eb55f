"""The commander's review in the terminal, chat, spreadsheet and CSV formats (the page has its own
template): the role boards, then the review's tables."""

from .review_tables import (boon_kind, cell, fight_label, rank_text, review_tables, role_entry_value,
                            role_rules_text)
from .words import number

# What the CSV and spreadsheet rows of an account add.
ACCOUNT_COLUMNS = ["role", "party", "distance_median", "distance_p90", "within_600", "within_1200", "within_2400",
                   "deaths_on_tag", "deaths_near", "deaths_away"]


def account_cells(summary, account):
    review = summary["review"]
    party = max((p for p in review["parties"] for m in p["members"] if m["account"] == account),
                key=lambda p: next(m["time_s"] for m in p["members"] if m["account"] == account), default=None)
    distance = next((p for p in review["distance"]["players"] if p["account"] == account), None)
    if distance is None:
        return [review["roles"].get(account), party and party["subgroup"]] + [None] * 8
    return [review["roles"].get(account), party and party["subgroup"], distance["median"], distance["p90"],
            distance["within_600"], distance["within_1200"], distance["within_2400"],
            *(distance["deaths"][k] for k in ("on tag", "near", "away"))]


def _amounts(summary):
    return {f["key"]: f["amount"] for f in summary["figures"]}


def text_sections(console, summary):
    from rich import box
    from rich.columns import Columns
    from rich.table import Table

    review = summary["review"]
    console.print(f"Roles; rankings: {review['ranking_rule']}", markup=False)
    for line in role_rules_text(review):
        console.print(f"  {line}", markup=False)
    boards, amounts = [], _amounts(summary)
    for role in review["role_boards"]:
        for board in role["boards"]:
            if not board["entries"]:
                continue
            table = Table(title=f"{role['role'].capitalize()}: {board['label']}", box=box.SIMPLE, show_header=False,
                          title_justify="left", pad_edge=False)
            table.add_column(justify="right")
            table.add_column(no_wrap=True, max_width=24)
            table.add_column(justify="right", no_wrap=True)
            for entry in board["entries"]:
                table.add_row(rank_text(entry), entry["account"], role_entry_value(entry, board["key"], amounts))
            boards.append(table)
    console.print(Columns(boards, equal=True))
    for role in review["role_boards"]:
        if not role["ranked"]:
            console.print(f"No {role['role']} player ranked.", markup=False)
        if role["unranked"]:
            console.print(f"Not ranked as {role['role']} (under {review['min_share']:.0%} of the night): "
                          + ", ".join(role["unranked"]), markup=False)
    for t in review_tables(summary):
        table = Table(title=t.title, caption=t.note, box=box.SIMPLE, title_justify="left", caption_justify="left")
        for n, (name, kind) in enumerate(zip(t.header, t.kinds)):
            # Names and times keep their line; long lists fold.
            table.add_column(name, justify="left" if kind == "text" else "right", no_wrap=n == 0 or kind != "text",
                             overflow="fold")
        for row in t.rows:
            table.add_row(*(cell(kind, v) for kind, v in zip(t.kinds, row)))
        console.print(table)


def markdown_lines(summary, md):
    """Short enough for a chat message: the first board of each role, each party's uptimes, the
    deaths by distance, the night's worst bombs and the enemy teams."""
    review = summary["review"]
    lines = ["", f"**Roles** (ranked: {review['ranking_rule']})"]
    amounts = _amounts(summary)
    for role in review["role_boards"]:
        board = role["boards"][0]
        ranked = " · ".join(f"{rank_text(e)}. {md(e['account'])} {role_entry_value(e, board['key'], amounts)}"
                            for e in board["entries"]) or "nobody"
        lines.append(f"- {role['role']}, {board['label'].lower()}: {ranked}")
    if review["parties"]:
        lines += ["", "**Parties** (uptime over the members' time)"]
        for party in review["parties"]:
            uptimes = ", ".join(f"{b['boon']} {cell(boon_kind(b['boon']), b['uptime'])}" for b in party["boons"])
            lines.append(f"- {party['subgroup']} ({len(party['members'])}): {uptimes}")
    counts = review["distance"]["death_counts"]
    if review["distance"]["fights"]:
        lines += ["", (f"**Deaths by distance to the commander**: {counts['on tag']} on tag, {counts['near']} near, "
                       f"{counts['away']} away, {counts['commander_dead']} after the commander died")]
    if review["bombs"]["worst"]:
        lines += ["", "**Worst bombs**"]
        for w in review["bombs"]["worst"]:
            lines.append(f"- {md(fight_label(summary['fights'][w['fight']]))} at {cell('clock', w['time_ms'])}: "
                         f"{number(w['damage'])} damage, {cell('int', w['downs'])} downs, "
                         f"stability on {cell('share', w['stability'])}")
    if review["enemies"]["teams"]:
        lines += ["", "**Enemies**: " + " · ".join(
            f"{t['team']} {t['players']} in {t['fights']} fight{'s' if t['fights'] != 1 else ''} ("
            + ", ".join(f"{n} {md(elite or prof)}" for prof, elite, n in t["specs"][:3]) + ")"
            for t in review["enemies"]["teams"])]
    if review["allies"]:
        lines.append(f"**Allies outside the squad**: {', '.join(md(a['account']) for a in review['allies'])}")
    return lines


def add_sheets(book, summary):
    """One sheet per review table, values as numbers; then the role boards."""
    for t in review_tables(summary):
        sheet = book.create_sheet(t.key.replace("_", " ").capitalize())
        sheet.append(t.header)
        for row in t.rows:
            sheet.append(row)
        sheet.freeze_panes = "B2"
    roles = book.create_sheet("Roles")
    roles.append(["role", "figure", "rank", "tied", "account", "per_s", "total"])
    for role in summary["review"]["role_boards"]:
        for board in role["boards"]:
            for e in board["entries"]:
                roles.append([role["role"], board["label"], e["rank"], e["tied"], e["account"], e["rate"], e["total"]])
