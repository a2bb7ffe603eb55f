"""The messages posted to Discord: one per fight, and the night's recap. Both are built from the
night summary's plain data (a fight's record, the night's summary) and fitted to Discord's limits."""

import datetime
from collections import Counter

from ..night.words import chat_boards, duration, entry_value, headline, number, shorten
from ..night.words import markdown_escape as escape
from .limits import UPLOAD_BYTES, fit

COLOUR = 0x3A78C9
FIGHT_TOP = 3  # entries per figure in a fight's message
NAME = 32  # characters of a name; longer ones are cut
CARD = "night-damage.png"
PAGE = "night.html"
# Left free of the upload limit for the message's JSON and the form's framing.
_UPLOAD_MARGIN = 64 * 1024
# Nobody is pinged by a name in a log, whatever it holds.
_NO_MENTIONS = {"parse": []}


# How a fight's figures are read from its record: the record's keys are named here only.

def kills(record):
    """Enemy players the squad killed."""
    return record["squad_kills"]


def deaths(record):
    return record["squad_deaths"]


def _squad_damage(record):
    return record["squad_damage"]


def _downs(record):
    return record["squad_downs"]


def _enemies_per_team(record):
    teams = Counter()
    for group in record["enemies"]:
        teams[group["team"]] += group["count"]
    return sorted(teams.items(), key=lambda kv: (-kv[1], kv[0]))


def _figure(key):
    return lambda player: player["figures"].get(key, 0)


def _generation(boon):
    return lambda player: player["generation"].get(boon, 0.0)


# (field name, how a player's value is read, how a value is shown)
_FIGHT_FIELDS = (
    ("Damage", _figure("damage"), number),
    ("Down contribution", _figure("down_contribution"), number),
    ("Strips", _figure("strips"), number),
    ("Cleanses", _figure("cleanses"), number),
    ("Stability generation", _generation("Stability"), lambda v: f"{v:.2f}"),  # average stacks
)


def fight_message(record):
    """One fight's message: a single embed with the map, duration, who fought, kills and deaths,
    and the top three of each main figure."""
    start = _start(record)
    title = " · ".join(filter(None, (start and start.strftime("%H:%M"), record["map"],
                                     duration(record["duration_ms"] / 1000))))
    teams = " · ".join(f"{team.capitalize()} {count}" for team, count in _enemies_per_team(record))
    teams = teams or "no enemy players"
    description = "\n".join((
        f"**Squad {record['squad_size']}** vs {teams}",
        f"**{number(kills(record))}** enemy players killed · **{deaths(record)}** squad deaths",
        f"{number(_squad_damage(record))} squad damage · {_downs(record)} downs",
    ))
    fields = []
    for name, read, show in _FIGHT_FIELDS:
        lines = [f"{rank}. {escape(shorten(account, NAME))} · {show(value)}"
                 for rank, (account, value) in enumerate(_top(record, read), 1)]
        if lines:
            fields.append({"name": name, "value": lines, "inline": True})
    embed = {"title": title, "description": description, "color": COLOUR, "fields": fields,
             "footer": {"text": record["log"] or "tessar"}}
    if start:
        embed["timestamp"] = start.isoformat()
    return fit({"embeds": [embed], "allowed_mentions": _NO_MENTIONS})


def _top(record, read):
    """The FIGHT_TOP accounts with the largest value (summed over an account's characters), ties
    by account name; nobody with nothing."""
    totals = Counter()
    for player in record["players"]:
        totals[player["account"]] += read(player)
    ranked = sorted(((a, v) for a, v in totals.items() if v > 0), key=lambda av: (-av[1], av[0]))
    return ranked[:FIGHT_TOP]


def _start(record):
    """The fight's start as an aware time (the recorder names logs by local time), or None."""
    if not record.get("start"):
        return None
    return datetime.datetime.fromisoformat(record["start"]).astimezone()


def recap_message(summary, page=None, card=None):
    """The night's recap: (message, files). One embed with the headline and the leaderboards (the
    ones a reader looks for first at the top), `card` (PNG bytes) as its picture, and `page` (the
    night page's bytes) attached when both fit Discord's upload limit."""
    fields = [{"name": board["label"], "inline": True,
               "value": [f"{rank}. {escape(shorten(e['account'], NAME))} · {entry_value(board, e)}"
                         for rank, e in enumerate(board["entries"], 1)]}
              for board in chat_boards(summary)]
    starts = sorted(f["start"] for f in summary["fights"] if f["start"])
    title = f"Night recap · {starts[0][:10]}" if starts else "Night recap"
    embed = {"title": title, "description": headline(summary), "color": COLOUR, "fields": fields,
             "footer": {"text": "tessar"}}
    files = []
    if card is not None:
        files.append((CARD, card, "image/png"))
        embed["image"] = {"url": f"attachment://{CARD}"}
    if page is not None and len(page) + sum(len(f[1]) for f in files) <= UPLOAD_BYTES - _UPLOAD_MARGIN:
        files.append((PAGE, page, "text/html"))
    return fit({"embeds": [embed], "allowed_mentions": _NO_MENTIONS}), files
