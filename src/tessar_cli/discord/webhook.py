"""Posting to a Discord webhook over HTTPS with the standard library.

A webhook URL carries its token, which lets anyone holding it post to the channel; it is never
shown: every text this module hands out (errors included) has the token replaced by ***."""

import ipaddress
import json
import re
import time
import urllib.error
import urllib.parse
import urllib.request
import uuid

# discord.com/api/webhooks/ID/TOKEN, also with an API version (api/v10/...) or another host name.
_WEBHOOK_PATH = re.compile(r"/webhooks/(\d+)/([^/]+)/?$")
# Discord's edge refuses some generic library agents; name ourselves.
_USER_AGENT = "tessar (Discord webhook)"
MASK = "***"


class DiscordError(Exception):
    """A message Discord did not take; the text names the reason, never the token."""


class Webhook:
    """One webhook. `post` waits out rate limits (HTTP 429 and an exhausted bucket) and retries
    Discord's passing faults a few times; it raises DiscordError when the message is refused or
    cannot be delivered."""

    def __init__(self, url, timeout=15.0, attempts=5, longest_wait=300.0):
        parts = urllib.parse.urlsplit(url)
        match = _WEBHOOK_PATH.search(parts.path)
        if parts.scheme not in ("https", "http") or not parts.hostname or not match:
            raise ValueError("not a Discord webhook URL (https://discord.com/api/webhooks/ID/TOKEN)")
        if parts.scheme == "http" and not _loopback(parts.hostname):
            raise ValueError("a webhook URL must use https, so that its token is not sent in the clear "
                             "(plain http only to this machine)")
        self._token = match.group(2)
        # wait=true: Discord answers only once the message is posted, so a refusal comes back here.
        query = [(k, v) for k, v in urllib.parse.parse_qsl(parts.query) if k != "wait"] + [("wait", "true")]
        self._url = urllib.parse.urlunsplit(parts._replace(query=urllib.parse.urlencode(query), fragment=""))
        self.masked_url = self.mask(urllib.parse.urlunsplit(parts._replace(query="", fragment="")))
        self.timeout, self.attempts, self.longest_wait = timeout, attempts, longest_wait
        self._ready_at = 0.0  # monotonic time before which the bucket has no request left

    def mask(self, text):
        return text.replace(self._token, MASK)

    def post(self, payload, files=()):
        """Post one message: `payload` is the message's JSON object, `files` (name, bytes, media type)
        its attachments, which its embeds may show as attachment://name."""
        body, content_type = _encode(payload, files)
        problem = "no attempt made"
        for attempt in range(self.attempts):
            time.sleep(max(0.0, self._ready_at - time.monotonic()))
            request = urllib.request.Request(self._url, data=body, method="POST",
                                             headers={"Content-Type": content_type, "User-Agent": _USER_AGENT})
            try:
                with urllib.request.urlopen(request, timeout=self.timeout) as response:
                    self._note_bucket(response.headers)
                    return
            except urllib.error.HTTPError as exc:
                answer = _read(exc)
                self._note_bucket(exc.headers)
                if exc.code == 429:
                    wait = _retry_after(answer, exc.headers)
                    if wait > self.longest_wait:
                        raise DiscordError(f"Discord asks to wait {wait:.0f} s before posting again") from None
                    problem = "Discord kept asking to wait (rate limited)"
                    time.sleep(wait)
                    continue
                problem = f"Discord answered {exc.code}: {_message(answer) or exc.reason}"
                if exc.code < 500:
                    raise DiscordError(self.mask(problem)) from None
            except (urllib.error.URLError, OSError) as exc:  # no connection, a timeout, a dropped link
                problem = f"cannot reach Discord: {getattr(exc, 'reason', None) or exc}"
            time.sleep(min(2.0 ** attempt, 30.0))
        raise DiscordError(self.mask(f"{problem} (after {self.attempts} attempts)"))

    def _note_bucket(self, headers):
        if headers is not None and headers.get("X-RateLimit-Remaining") == "0":
            try:
                self._ready_at = time.monotonic() + float(headers.get("X-RateLimit-Reset-After", "0"))
            except ValueError:
                pass


def _loopback(host):
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return host == "localhost"


def _encode(payload, files):
    """The request body and its media type: JSON alone, or multipart with the JSON as payload_json
    and the files as files[0], files[1], ..."""
    if not files:
        return json.dumps(payload).encode(), "application/json"
    payload = dict(payload, attachments=[{"id": i, "filename": name} for i, (name, _, _) in enumerate(files)])
    boundary = uuid.uuid4().hex
    parts = [(b'name="payload_json"', "application/json", json.dumps(payload).encode())]
    parts += [(f'name="files[{i}]"; filename="{name}"'.encode(), media, data)
              for i, (name, data, media) in enumerate(files)]
    body = b"".join(b"--%s\r\nContent-Disposition: form-data; %s\r\nContent-Type: %s\r\n\r\n%s\r\n"
                    % (boundary.encode(), disposition, media.encode(), data) for disposition, media, data in parts)
    return body + b"--%s--\r\n" % boundary.encode(), f"multipart/form-data; boundary={boundary}"


def _read(exc):
    try:
        return json.loads(exc.read() or b"null")
    except (ValueError, OSError):
        return None


def _message(answer):
    return str(answer.get("message", ""))[:200] if isinstance(answer, dict) else ""


def _retry_after(answer, headers):
    """Seconds to wait, from the answer's retry_after or else the Retry-After header (1 s when
    neither can be read)."""
    for value in ((answer or {}).get("retry_after") if isinstance(answer, dict) else None,
                  headers.get("Retry-After") if headers is not None else None):
        try:
            return max(0.0, float(value))
        except (TypeError, ValueError):
            continue
    return 1.0
