"""The tools' fields of the buff and skill maps: classification, icon and the proc flags."""

from .shared import CONDITION_IDS, defaults

ICON_BASE = "https://wiki.guildwars2.com/wiki/Special:FilePath/"
# The wiki's image of each boon and condition by buff id; a condition's image is named after the
# state it leaves (Blinded, Poisoned), not after the condition.
BUFF_IMAGES = {
    740: "Might", 725: "Fury", 718: "Regeneration", 726: "Vigor", 719: "Swiftness", 717: "Protection",
    743: "Aegis", 873: "Resolution", 1122: "Stability", 1187: "Quickness", 26980: "Resistance",
    30328: "Alacrity",
    720: "Blinded", 721: "Crippled", 722: "Chilled", 723: "Poisoned", 727: "Immobile", 736: "Bleeding",
    737: "Burning", 738: "Vulnerability", 742: "Weakness", 791: "Fear", 861: "Confusion", 19426: "Torment",
    26766: "Slow", 27705: "Taunt",
}
# The log says nothing of where a skill comes from; the tools read these as "not a proc".
NO_PROC = {"isTraitProc": False, "isGearProc": False, "isUnconditionalProc": False}


def icon(buff_id):
    """The image of a boon or condition; "" for any other id (the log carries no images)."""
    image = BUFF_IMAGES.get(buff_id)
    return f"{ICON_BASE}{image}.png" if image else ""


def add_to_buff_map(buffs):
    """`buffMap` holds the boons and, with the condition states, the conditions."""
    for key, entry in buffs.items():
        buff_id = int(key[1:])
        entry.update(classification="Condition" if buff_id in CONDITION_IDS else "Boon", icon=icon(buff_id))


def add_to_skill_map(skills):
    for key, entry in skills.items():
        # A condition's damage comes under the condition's own id, so it gets the condition's image.
        defaults(entry, {"autoAttack": False, "icon": icon(int(key[1:])), **NO_PROC})
