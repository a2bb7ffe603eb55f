"""`tessar replay`: one fight played back in a self-contained page, from the Report's `replay`
block: every tracked player on the map's plane, coloured by team, the squad's commander
highlighted, downs and deaths marked, with play, pause, speed and a time slider."""

import json

from markupsafe import Markup

from .pages import TEAM_COLOURS, template


def replay_data(report):
    """What the page draws, compact: each track's sample times and its positions rounded to a
    tenth of a map unit (far finer than a marker on screen)."""
    replay = report["replay"]
    tracks = []
    for track in replay["tracks"]:
        samples = track["samples"]
        tracks.append({
            "name": track["name"], "team": track["team"], "commander": track["commander"], "squad": track["is_squad"],
            "t": [s[0] for s in samples],
            "xy": [round(v, 1) for s in samples for v in (s[1], s[2])],
            "down": track["down_intervals"], "dead": track["dead_intervals"],
        })
    end = max([report["encounter"]["duration_ms"]] + [t["t"][-1] for t in tracks if t["t"]])
    return {"map": report["encounter"]["map"], "duration_ms": end, "poll_ms": replay["poll_ms"],
            "bounds": replay["bounds"], "focus": _focus(replay), "tracks": tracks}


def _focus(replay, share=0.04):
    """Where the fight is: the box of all positions without the outermost `share` at each side,
    so one player far away on the map (running in, waiting at a camp) does not shrink the fight to
    a corner. The bounds when there are too few samples to leave any out."""
    xs = sorted(s[1] for t in replay["tracks"] for s in t["samples"] if s[1] == s[1])  # no NaN
    ys = sorted(s[2] for t in replay["tracks"] for s in t["samples"] if s[2] == s[2])
    cut = int(len(xs) * share)
    if not cut:
        return replay["bounds"]
    return {"min_x": xs[cut], "max_x": xs[-1 - cut], "min_y": ys[cut], "max_y": ys[-1 - cut]}


def replay_page(report, log_name=""):
    """The page's HTML for a Report parsed with `replay=True`."""
    data = replay_data(report)
    # Inside <script> only "</" could end the element early; JSON allows "<\/" for it.
    script_json = Markup(json.dumps(data, ensure_ascii=False, separators=(",", ":")).replace("</", "<\\/"))
    return template("replay.html.j2").render(data=script_json, map=data["map"], log=log_name,
                                                     colours=Markup(json.dumps(TEAM_COLOURS)))
