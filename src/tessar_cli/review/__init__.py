"""What a commander reviews after a fight and over a night: the squad's parties and their boons,
distance to the commander's tag, the enemy's pushes (bombs), the enemy's make-up, each player's
role with rankings within it, and the allies outside the squad.

Pure functions on plain data. `fight_review` reduces one fight's Report (parsed with
`REPORT_FLAGS`) and the players' timelines from its EI document (`player_timelines`, parsed with
`EI_FLAGS`) to a few kilobytes that JSON holds; `night_review` combines a night of them.
"""

from .combine import night_review
from .common import BOONS, STACKED_BOONS, account_name
from .fight import EI_FLAGS, REPORT_FLAGS, fight_review, fight_view
from .roles import DEFAULT_MIN_SHARE, ROLE_FIGURES, ROLE_RULES, ROLES
from .timelines import player_timelines

__all__ = ["BOONS", "DEFAULT_MIN_SHARE", "EI_FLAGS", "REPORT_FLAGS", "ROLES", "ROLE_FIGURES", "ROLE_RULES",
           "STACKED_BOONS", "account_name", "fight_review", "fight_view", "night_review", "player_timelines"]
