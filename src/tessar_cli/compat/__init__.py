"""--compat: the keys the community's top-stats tools read beyond the EI layout, accounts in the form
they match, and target names in theirs, added to an EI document.

Every figure is read from the document; what it does not give is written as 0 (README's compat
section lists those keys and why).
"""

from .lookups import add_to_buff_map, add_to_skill_map
from .players import add_to_player, used_extensions
from .shared import account, indirect_skills
from .targets import add_placeholder_entries, add_to_target, placeholder_target
from .times import NO_TIME, duration_text, fight_times

__all__ = ["NO_TIME", "compat", "duration_text", "fight_times"]


def compat(ei, log_name, tz=None, modified=None):
    """Adds the tools' keys to the EI document `ei`, in place (it is the size of the whole fight, and
    a copy would cost as much as the keys), and returns it. Its objects' new keys are not in sorted
    order: write it with `jsontext.dumps(doc, sort_keys=True)`.

    `log_name` is the log's file name, whose recorder time gives `timeStart` and `timeEnd`;
    `modified` the file's modification time (Unix seconds), the end when the name has no time;
    `tz` the zone of those times (a tzinfo), the local zone when None.
    """
    duration = ei["durationMS"]
    players, targets = ei["players"], ei["targets"]
    if not targets:
        for p in players:
            add_placeholder_entries(p)
        targets.append(placeholder_target(players))
    recorded_by = ei.get("recordedBy")
    recorder = account(recorded_by or "")
    indirect = indirect_skills(players)
    for index, t in enumerate(targets):
        add_to_target(t, index, players, duration)
    for p in players:
        add_to_player(p, duration, indirect, len(players))
    add_to_buff_map(ei["buffMap"])
    add_to_skill_map(ei["skillMap"])
    ei["timeStart"], ei["timeEnd"] = fight_times(log_name, duration, modified, tz)
    ei.update({
        "duration": duration_text(duration),
        "recordedBy": None if recorded_by is None else recorder,
        "recordedAccountBy": recorder,
        "uploadLinks": [""],
        "usedExtensions": used_extensions(players, recorder),
    })
    ei.setdefault("combatReplayMetaData", {"inchToPixel": 1.0, "pollingRate": 300})
    return ei
