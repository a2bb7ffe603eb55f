"""Discord's documented limits on one webhook message, and fitting a message within them.

Discord refuses a whole message that breaks any of these, so a message is made to fit instead:
texts are cut (counting characters, as Discord does, not bytes), a field keeps the lines that fit,
and when all embeds together are too long the lowest entries go first, one line at a time from the
field that has the most."""

from ..night.words import shorten

CONTENT = 2000
EMBEDS = 10
TITLE = 256
DESCRIPTION = 4096
FIELDS = 25
FIELD_NAME = 256
FIELD_VALUE = 1024
FOOTER = 2048
AUTHOR_NAME = 256
EMBEDS_TOTAL = 6000  # title, description, field names and values, footer and author of every embed
FILES = 10
UPLOAD_BYTES = 10 * 1024 * 1024  # all files of one message together


def fit(payload):
    """A copy of `payload` (a webhook message whose fields hold their value as a list of lines,
    best first) within every limit above, with each field's lines joined into its value."""
    message = dict(payload)
    if "content" in message:
        message["content"] = shorten(message["content"], CONTENT)
    embeds = [_fit_embed(e) for e in payload.get("embeds", ())[:EMBEDS]]
    while sum(map(_size, embeds)) > EMBEDS_TOTAL and _drop_lowest_line(embeds):
        pass
    while sum(map(_size, embeds)) > EMBEDS_TOTAL and len(embeds) > 1:
        embeds.pop()
    for embed in embeds:  # only texts without fields can still be too long: cut the description
        excess = _size(embed) - EMBEDS_TOTAL
        if excess > 0 and embed.get("description"):
            embed["description"] = shorten(embed["description"], max(1, len(embed["description"]) - excess))
        embed["fields"] = [dict(f, value="\n".join(f["value"])) for f in embed["fields"]]
        if not embed["fields"]:
            del embed["fields"]
    if "embeds" in payload:
        message["embeds"] = embeds
    return message


def _fit_embed(embed):
    embed = dict(embed)
    for key, limit in (("title", TITLE), ("description", DESCRIPTION)):
        if key in embed:
            embed[key] = shorten(embed[key], limit)
    for key, text, limit in (("footer", "text", FOOTER), ("author", "name", AUTHOR_NAME)):
        if key in embed:
            embed[key] = dict(embed[key], **{text: shorten(embed[key][text], limit)})
    fields = []
    for field in embed.get("fields", ())[:FIELDS]:
        lines = [shorten(line, FIELD_VALUE) for line in field["value"]]
        while len("\n".join(lines)) > FIELD_VALUE:
            lines.pop()
        if lines:  # Discord refuses an empty value
            fields.append(dict(field, name=shorten(field["name"], FIELD_NAME), value=lines))
    embed["fields"] = fields
    return embed


def _size(embed):
    texts = [embed.get("title", ""), embed.get("description", ""), embed.get("footer", {}).get("text", ""),
             embed.get("author", {}).get("name", "")]
    fields = embed.get("fields", ())
    return (sum(map(len, texts)) + sum(len(f["name"]) for f in fields)
            + sum(len(line) + 1 for f in fields for line in f["value"]) - len(fields))


def _drop_lowest_line(embeds):
    """Remove the last line of the field with the most lines (the later one of equals); a field
    left without lines goes. False when no field is left."""
    fields = [(len(f["value"]), i, j) for i, e in enumerate(embeds) for j, f in enumerate(e["fields"])]
    if not fields:
        return False
    _, i, j = max(fields)
    field = embeds[i]["fields"][j]
    field["value"] = field["value"][:-1]
    if not field["value"]:
        del embeds[i]["fields"][j]
    return True
