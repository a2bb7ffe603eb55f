"""Posting the night's figures to a Discord channel through its webhook: a message per fight and
the night's recap, each within Discord's limits."""

from .messages import fight_message, recap_message
from .webhook import DiscordError, Webhook

__all__ = ["DiscordError", "Webhook", "fight_message", "post_recap", "recap", "recap_message"]


def recap(summary):
    """The recap of `summary` (from `night_summary`) with its damage card and the night page:
    (message, files)."""
    from ..night.html import html_page
    from .card import damage_card

    return recap_message(summary, page=html_page(summary).encode(), card=damage_card(summary))


def post_recap(webhook, summary):
    webhook.post(*recap(summary))


ENV_URL = "TESSAR_DISCORD_WEBHOOK"


def add_option(parser, what):
    parser.add_argument("--discord", nargs="?", const="", metavar="WEBHOOK_URL",
                        help=f"post to this Discord webhook: {what}; without a URL, the one in ${ENV_URL} "
                             "(which keeps the token out of the shell's history and the process list)")


def webhook_for(option):
    """The Webhook that a --discord option names. Raises ValueError, never naming the URL."""
    import os

    url = option or os.environ.get(ENV_URL, "")
    if not url:
        raise ValueError(f"--discord without a URL needs the webhook URL in ${ENV_URL}")
    return Webhook(url)
