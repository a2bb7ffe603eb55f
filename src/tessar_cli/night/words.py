"""How the night's figures read in every format: numbers, durations, leaderboard entries, the
headline, a fight's title and the logs left out."""


# Numbers as people read them: totals with thousands separators, rates whole from 100 up.

def number(value):
    if value is None:
        return "-"
    if isinstance(value, int):
        return f"{value:,}"
    return f"{value:,.0f}" if abs(value) >= 100 else f"{value:,.1f}"


def entry_value(board, entry):
    """A leaderboard entry's figure as shown: an amount with its rate, a count, or a generation."""
    if board["kind"] == "amount":
        return f"{number(entry['value'])} ({number(entry['rate'])}/s)"
    if board["kind"] == "count":
        return number(entry["value"])
    return f"{entry['value']:.2f}" if board["kind"] == "stacks" else f"{entry['value']:.1f}%"


def duration(seconds):
    minutes, seconds = divmod(int(round(seconds)), 60)
    return f"{minutes}m {seconds:02d}s"


def headline(summary):
    failed = len(summary["failed"])
    parts = [f"{summary['logs']} fights", duration(summary["time_s"]) + " in fight", f"{len(summary['accounts'])} accounts",
             f"healing add-on in {summary['healing_logs']} of {summary['logs']}"]
    if failed:
        parts.append(f"{failed} log{'s' if failed != 1 else ''} unreadable")
    return ", ".join(parts)


def enemies_text(fight):
    return ", ".join(f"{e['count']} {e['profession']} ({e['team']})" for e in fight["enemies"]) or "none"


def fight_title(fight):
    return f"{fight['start'] or fight['log']}  {fight['map']}"


# What a chat reader looks for first; the other leaderboards follow in their usual order.
_CHAT_FIRST = ("damage", "down_contribution", "downs", "kills", "strips", "cleanses", "generation_stability",
               "healing", "barrier", "resurrects", "cc", "generation_aegis", "generation_protection",
               "generation_resistance", "generation_quickness", "generation_alacrity")


def chat_boards(summary):
    """The leaderboards that have entries, the ones a chat reader looks for first at the top."""
    boards = [b for b in summary["leaderboards"] if b["entries"]]
    first = {key: i for i, key in enumerate(_CHAT_FIRST)}
    return sorted(boards, key=lambda b: first.get(b["key"], len(first)))


def shorten(text, limit):
    """`text` cut to at most `limit` characters (not bytes), its end marked with an ellipsis."""
    return text if len(text) <= limit else text[: limit - 1] + "…"


def markdown_escape(text):
    """Text shown as itself in Markdown: account and character names may hold * _ ` and the like."""
    return "".join("\\" + c if c in "\\`*_[]<>|#~" else c for c in text)


def left_out_lines(summary):
    """The logs the summary left out, and why: one line for those that are no WvW fight, one per
    repeated fight."""
    lines = []
    names = [e["log"] or e["source"] for e in summary["not_wvw"]]
    if len(names) == 1:
        lines.append(f"1 log is not a WvW fight: {names[0]}")
    elif names:
        lines.append(f"{len(names)} logs are not WvW fights: {', '.join(names)}")
    for e in summary["set_aside"]:
        log, kept = e["log"] or e["source"], e["duplicate_of_log"] or e["duplicate_of"]
        if e["reason"] == "same content":
            lines.append(f"{log} set aside: the same file as {kept}")
        else:
            lines.append(f"{log} set aside: the same fight as {kept}, the longest recording of it")
    return lines
