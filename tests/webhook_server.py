"""Discord's webhook endpoint played by a local HTTP server on 127.0.0.1: it checks every request
against Discord's documented limits, can answer one request with 429 and a retry_after, and
records what it took. Limits are written out here, not imported, so a wrong limit in the package
shows."""

import email
import email.policy
import json
import re
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

WEBHOOK_ID = "112233445566778899"
TOKEN = "Zq9-secret-token_4f1c2a9be77d0c3e5a6b"


def limit_problems(payload, files):
    """Every way the message breaks one of Discord's limits (empty when none)."""
    problems = []

    def over(what, text, limit):
        if len(text) > limit:  # characters, not bytes
            problems.append(f"{what}: {len(text)} characters, more than {limit}")

    over("content", payload.get("content", ""), 2000)
    embeds = payload.get("embeds", [])
    if len(embeds) > 10:
        problems.append(f"{len(embeds)} embeds")
    total = 0
    for embed in embeds:
        texts = {"title": (embed.get("title", ""), 256), "description": (embed.get("description", ""), 4096),
                 "footer": (embed.get("footer", {}).get("text", ""), 2048),
                 "author": (embed.get("author", {}).get("name", ""), 256)}
        fields = embed.get("fields", [])
        if len(fields) > 25:
            problems.append(f"{len(fields)} fields")
        for i, field in enumerate(fields):
            texts[f"field {i} name"] = (field["name"], 256)
            texts[f"field {i} value"] = (field["value"], 1024)
            if not field["name"] or not field["value"]:
                problems.append(f"field {i} empty")
        for what, (text, limit) in texts.items():
            over(what, text, limit)
            total += len(text)
        url = embed.get("image", {}).get("url", "")
        if url.startswith("attachment://") and url[len("attachment://"):] not in files:
            problems.append(f"{url} not attached")
    if total > 6000:
        problems.append(f"embeds hold {total} characters, more than 6000")
    if len(files) > 10 or sum(map(len, files.values())) > 10 * 1024 * 1024:
        problems.append(f"{len(files)} files of {sum(map(len, files.values()))} bytes")
    return problems


class FakeWebhook:
    """Started on entry. `messages` holds (payload, {file name: bytes}) of every message taken;
    `problems` every limit broken or request malformed; `throttled` how many were answered 429."""

    def __init__(self, throttle=(), retry_after=0.4, answer=None):
        self.throttle = set(throttle)  # the request numbers (from 1) answered 429
        self.retry_after = retry_after
        self.answer = answer  # (status, JSON) to answer every request with instead of taking it
        self.messages, self.problems, self.requests = [], [], []
        self.throttled = 0
        self._lock = threading.Condition()
        self._server = ThreadingHTTPServer(("127.0.0.1", 0), self._handler())

    @property
    def url(self):
        return f"http://127.0.0.1:{self._server.server_address[1]}/api/webhooks/{WEBHOOK_ID}/{TOKEN}"

    def __enter__(self):
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()

    def wait_for(self, count, timeout=30.0):
        """Wait until `count` messages have been taken; False when they did not come in time."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while len(self.messages) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self._lock.wait(left)
        return True

    def _take(self, handler):
        body = handler.rfile.read(int(handler.headers.get("Content-Length", 0)))
        with self._lock:
            self.requests.append(time.monotonic())
            number = len(self.requests)
        parts = urlsplit(handler.path)
        if not re.fullmatch(rf"/api/webhooks/{WEBHOOK_ID}/{TOKEN}", parts.path) or \
                parse_qs(parts.query).get("wait") != ["true"]:
            return 404, {"message": "Unknown Webhook", "code": 10015}
        if self.answer:
            return self.answer
        if number in self.throttle:
            self.throttled += 1
            return 429, {"message": "You are being rate limited.", "retry_after": self.retry_after, "global": False}
        payload, files = _decode(handler.headers.get("Content-Type", ""), body)
        with self._lock:
            self.problems += limit_problems(payload, files)
            self.messages.append((payload, files))
            self._lock.notify_all()
        return 200, {"id": str(number), "content": payload.get("content", "")}

    def _handler(self):
        fake = self

        class Handler(BaseHTTPRequestHandler):
            def do_POST(self):
                try:
                    status, answer = fake._take(self)
                except Exception as exc:  # a malformed request: recorded, answered as Discord would
                    fake.problems.append(f"malformed request: {exc!r}")
                    status, answer = 400, {"message": "Cannot send an empty message", "code": 50006}
                data = json.dumps(answer).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                if status == 429:
                    self.send_header("Retry-After", "1")
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        return Handler


def _decode(content_type, body):
    if content_type.startswith("application/json"):
        return json.loads(body), {}
    assert content_type.startswith("multipart/form-data"), content_type
    message = email.message_from_bytes(b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body,
                                       policy=email.policy.HTTP)
    payload, files = None, {}
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        data = part.get_payload(decode=True)
        if name == "payload_json":
            payload = json.loads(data)
        else:
            assert re.fullmatch(r"files\[\d\]", name), name
            files[part.get_filename()] = data
    listed = [a["filename"] for a in payload.get("attachments", [])]
    assert sorted(listed) == sorted(files), (listed, list(files))
    return payload, files
