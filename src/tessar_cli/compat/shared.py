"""What the compat modules share: the EI document's one-phase arrays and the few rules of the
tools' layout used in more than one place."""

CONDITION_IDS = frozenset({720, 721, 722, 723, 727, 736, 737, 738, 742, 791, 861, 19426, 26766, 27705})


def phase(wrapped):
    """The one fight-phase element of an EI per-phase array, or [] when the key is absent."""
    return wrapped[0] if wrapped else []


def defaults(obj, added):
    """Adds to `obj` the keys of `added` that it does not have."""
    for key, value in added.items():
        obj.setdefault(key, value)


def account(text):
    """An account as the tools match it: without the log's leading colon (":Name.1234")."""
    return text.removeprefix(":")


def seconds(ms):
    """Milliseconds as the EI layout writes a time in seconds: whole seconds as an integer."""
    ms = max(ms, 0)
    return ms // 1000 if ms % 1000 == 0 else ms / 1000


def indirect_skills(players):
    """The skills whose damage arrives as buff damage: the conditions and every skill some player's
    distribution marks indirect. Their damage is the "condition" side of the tools' power/condition
    split, the rest is direct."""
    return CONDITION_IDS | {
        e["id"] for p in players for e in phase(p.get("totalDamageDist")) if e.get("indirectDamage")}
