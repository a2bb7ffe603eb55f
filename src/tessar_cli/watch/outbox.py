"""Messages for Discord, posted one after another by a thread of their own, so that waiting out a
rate limit never holds up the next log."""

import queue
import threading

from ..discord import DiscordError

_END = object()


class Outbox:
    def __init__(self, webhook, complain):
        self._webhook = webhook
        self._complain = complain  # told, once per message, why it was not posted
        self._queue = queue.Queue()
        self._thread = threading.Thread(target=self._post_all, name="discord", daemon=True)
        self._thread.start()

    def send(self, message, files=()):
        self._queue.put((message, files))

    def close(self, timeout):
        """Post what is queued, waiting at most `timeout` seconds; False when some was left."""
        self._queue.put(_END)
        self._thread.join(timeout)
        return not self._thread.is_alive()

    def _post_all(self):
        while (item := self._queue.get()) is not _END:
            try:
                self._webhook.post(*item)
            except DiscordError as exc:
                self._complain(f"not posted to {self._webhook.masked_url}: {exc}")
