"""The night summary as one self-contained HTML page: leaderboards, a sortable table of every
account, a card per fight, and charts drawn by matplotlib as inline SVG, so the page needs nothing
but itself to open, offline, in any browser."""

import functools
import io
import warnings

from markupsafe import Markup

from ..pages import TEAM_COLOURS, template
from . import words as fmt
from .review_tables import cell, rank_text, review_tables, role_entry_value, role_rules_text
from .summary import STACKED_BOONS

_INK, _GRID = "#2b2f36", "#d8dce3"


def html_page(summary, charts=None):
    """The page of `summary`; the night's charts are drawn unless given (from `night_charts`)."""
    plt = pyplot()
    if charts is None:
        charts = night_charts(summary)
    review = summary["review"]
    fights = [dict(f, chart=_fight_dps(plt, f), review=r) for f, r in zip(summary["fights"], review["fights"])]
    filters = dict(number=fmt.number, duration=fmt.duration, cell=lambda value, kind: cell(kind, value))
    return template("night.html.j2", **filters).render(
        s=summary, headline=fmt.headline(summary), charts=charts, fights=fights, entry_value=fmt.entry_value,
        left_out=fmt.left_out_lines(summary), team_colours=TEAM_COLOURS, review=review,
        tables=review_tables(summary), rank_text=rank_text, role_rules=role_rules_text(review),
        role_entry_value=role_entry_value, amounts={f["key"]: f["amount"] for f in summary["figures"]})


def night_charts(summary):
    """The night's charts as inline SVG, by name; None for a chart without data."""
    plt = pyplot()
    return {
        "damage": _bars(plt, summary, "damage", "Damage"),
        "down_contribution": _bars(plt, summary, "down_contribution", "Down contribution (damage)"),
        "boons": _heat_map(plt, summary),
        "distance": _distance_chart(plt, summary),
    }


def pyplot():
    import matplotlib

    matplotlib.use("Agg")  # no display: the page carries the charts as SVG
    import matplotlib.pyplot as plt

    plt.rcParams.update({"svg.fonttype": "none", "font.size": 9, "axes.edgecolor": _GRID, "axes.labelcolor": _INK,
                         "xtick.color": _INK, "ytick.color": _INK, "svg.hashsalt": "tessar"})
    return plt


def _svg(plt, fig):
    out = io.StringIO()
    with warnings.catch_warnings():
        # Text stays text in the SVG and the browser draws it with its own fonts; matplotlib's
        # fonts lacking a glyph (CJK names) only makes its measuring approximate.
        warnings.filterwarnings("ignore", message="Glyph .* missing from")
        fig.savefig(out, format="svg", metadata={"Date": None})
    plt.close(fig)
    text = out.getvalue()
    return Markup(text[text.index("<svg"):])  # the XML prologue has no place inside HTML


def _bars(plt, summary, key, title, count=10):
    fig = bars_figure(plt, summary, key, title, count)
    return None if fig is None else _svg(plt, fig)


def bars_figure(plt, summary, key, title, count=10):
    """Horizontal bars of the `count` accounts with the largest total of figure `key`, largest on
    top; None when nobody has any."""
    board = sorted((a for a in summary["accounts"] if a["totals"][key]),
                   key=lambda a: (-a["totals"][key], a["account"]))[:count]
    if not board:
        return None
    fig, ax = plt.subplots(layout="constrained", figsize=(6, 0.35 * len(board) + 0.8))
    names = [fmt.shorten(a["account"], 24) for a in board][::-1]  # a long name would squeeze the bars away
    values = [a["totals"][key] for a in board][::-1]
    # By position, with the names as labels: two names alike up to their cut stay two bars.
    ax.barh(range(len(values)), values, color="#3a78c9")
    ax.set_yticks(range(len(names)), names)
    for y, value in enumerate(values):
        ax.text(value, y, f" {value:,}", va="center", fontsize=8, color=_INK)
    ax.set_title(title, loc="left", color=_INK)
    ax.xaxis.set_major_formatter(lambda v, _: f"{v / 1e6:g}M" if v >= 1e6 else f"{v / 1e3:g}k" if v else "0")
    ax.margins(x=0.18)
    ax.spines[["top", "right"]].set_visible(False)
    return fig


def _heat_map(plt, summary):
    """Squad generation per account and boon. Each column is scaled to its own largest value, since
    Might counts stacks and the others percent; cells show the figures."""
    rows = [a for a in summary["accounts"] if any(a["generation"].values())]
    if not rows:
        return None
    boons = summary["boons"]
    rows.sort(key=lambda a: a["account"].lower())
    values = [[a["generation"][b] for b in boons] for a in rows]
    peaks = [max(v[i] for v in values) or 1.0 for i in range(len(boons))]
    shade = [[v[i] / peaks[i] for i in range(len(boons))] for v in values]
    fig, ax = plt.subplots(layout="constrained", figsize=(1.0 + 0.62 * len(boons), 0.8 + 0.24 * len(rows)))
    ax.imshow(shade, cmap="Blues", aspect="auto", vmin=0, vmax=1.25)
    ax.set_xticks(range(len(boons)), boons, rotation=35, ha="right")
    ax.set_yticks(range(len(rows)), [a["account"] for a in rows])
    ax.xaxis.tick_top()
    for y, row in enumerate(values):
        for x, value in enumerate(row):
            if value:
                ax.text(x, y, f"{value:.1f}" if boons[x] in STACKED_BOONS else f"{value:.0f}%", ha="center", va="center",
                        fontsize=7, color="white" if shade[y][x] > 0.6 else _INK)
    ax.tick_params(length=0)
    for spine in ax.spines.values():
        spine.set_visible(False)
    return _svg(plt, fig)


def _fight_dps(plt, fight):
    series = fight["squad_damage_series"]
    return _dps_chart(plt, series["resolution_ms"], tuple(series["values"]))


# A watch rewrites the page after every fight: each fight's chart is drawn once.
@functools.lru_cache(maxsize=512)
def _dps_chart(plt, resolution_ms, values):
    if not values:
        return None
    step = resolution_ms / 1000
    fig, ax = plt.subplots(layout="constrained", figsize=(4.2, 1.4))
    ax.fill_between([i * step for i in range(len(values))], [v / step for v in values], step="post",
                    color="#3a78c9", alpha=0.35, linewidth=0)
    ax.step([i * step for i in range(len(values))], [v / step for v in values], where="post", color="#3a78c9",
            linewidth=1)
    ax.set_xlabel("seconds", fontsize=7)
    ax.set_ylabel("squad dps", fontsize=7)
    ax.yaxis.set_major_formatter(lambda v, _: f"{v / 1e3:g}k" if v else "0")
    ax.tick_params(labelsize=7)
    ax.margins(x=0)
    ax.spines[["top", "right"]].set_visible(False)
    return _svg(plt, fig)


def _distance_chart(plt, summary, count=40):
    """Each account's time near the commander: the shares within 600, 1200 and 2400 units and beyond,
    for the accounts with the most samples, the closest on top."""
    players = sorted((p for p in summary["review"]["distance"]["players"] if p["samples"]),
                     key=lambda p: -p["samples"])[:count]
    if not players:
        return None
    players.sort(key=lambda p: (-(p["within_600"] + p["within_1200"] + p["within_2400"]), p["account"]))
    fig, ax = plt.subplots(layout="constrained", figsize=(6, 0.22 * len(players) + 1.0))
    names = [p["account"] for p in players][::-1]
    bands = (("within_600", "up to 600", "#1f5fa8"), ("within_1200", "600-1200", "#5b93d3"),
             ("within_2400", "1200-2400", "#a9c8ec"), (None, "beyond 2400", "#e3e6eb"))
    below = [0.0] * len(players)
    for key, label, colour in bands:
        share = [(p[key] if key else 1.0) for p in players][::-1]
        ax.barh(names, [s - b for s, b in zip(share, below)], left=below, color=colour, label=label)
        below = share
    ax.set_xlim(0, 1)
    ax.margins(y=0.01)
    ax.xaxis.set_major_formatter(lambda v, _: f"{v:.0%}")
    ax.set_title("Time near the commander", loc="left", color=_INK, pad=16)
    ax.legend(ncols=4, loc="lower left", bbox_to_anchor=(0, 1.0), frameon=False, fontsize=7, borderaxespad=0.2)
    ax.tick_params(labelsize=7)
    ax.spines[["top", "right"]].set_visible(False)
    return _svg(plt, fig)
