"""A recorded webhook message drawn as a chat shows it, so that a test can look at it in a
browser: embeds with their colour bar, title, description, fields three to a row, picture and
footer. Only the little Markdown the messages use is rendered: bold and backslash escapes."""

import base64
import datetime
import html
import re


def _markdown(text):
    text = html.escape(text)
    text = re.sub(r"\*\*(.+?)\*\*", r"<strong>\1</strong>", text)
    return re.sub(r"\\(.)", r"\1", text).replace("\n", "<br>")


def message_page(payload, files):
    embeds = []
    for embed in payload.get("embeds", []):
        fields = "".join(
            f'<div class="field{" inline" if f.get("inline") else ""}"><div class="name">{_markdown(f["name"])}</div>'
            f'<div class="value">{_markdown(f["value"])}</div></div>' for f in embed.get("fields", []))
        image = ""
        url = embed.get("image", {}).get("url", "")
        if url.startswith("attachment://") and url[13:] in files:
            data = base64.b64encode(files[url[13:]]).decode()
            image = f'<img class="image" src="data:image/png;base64,{data}">'
        footer = html.escape(embed.get("footer", {}).get("text", ""))
        if "timestamp" in embed:
            footer += " • " + datetime.datetime.fromisoformat(embed["timestamp"]).strftime("%d/%m/%Y %H:%M")
        embeds.append(
            f'<div class="embed" style="border-color: #{embed.get("color", 0x202225):06x}">'
            f'<div class="title">{html.escape(embed.get("title", ""))}</div>'
            f'<div class="description">{_markdown(embed.get("description", ""))}</div>'
            f'<div class="fields">{fields}</div>{image}<div class="footer">{footer}</div></div>')
    attached = "".join(f'<div class="file">{html.escape(name)}</div>' for name in files
                       if not any(e.get("image", {}).get("url") == f"attachment://{name}" for e in payload["embeds"]))
    return f"""<!doctype html><meta charset="utf-8"><title>message</title>
<style>
  body {{ background: #313338; color: #dbdee1; font: 15px/1.35 "Noto Sans", "DejaVu Sans", sans-serif; margin: 0;
         padding: 16px 16px 16px 72px; width: 560px; }}
  .author {{ font-weight: 600; color: #f2f3f5; margin-bottom: 4px; }}
  .author span {{ background: #5865f2; color: #fff; font-size: 10px; border-radius: 3px; padding: 1px 4px;
                  margin-left: 4px; vertical-align: 2px; }}
  .embed {{ background: #2b2d31; border-left: 4px solid; border-radius: 4px; padding: 8px 16px 16px 12px;
            margin-top: 4px; font-size: 14px; }}
  .title {{ font-weight: 600; color: #f2f3f5; font-size: 16px; margin: 8px 0; }}
  .fields {{ display: grid; grid-template-columns: repeat(3, 1fr); gap: 8px; margin-top: 8px; }}
  .field:not(.inline) {{ grid-column: 1 / -1; }}
  .field .name {{ font-weight: 600; color: #f2f3f5; margin-bottom: 2px; }}
  .image {{ max-width: 100%; border-radius: 4px; margin-top: 16px; }}
  .footer {{ font-size: 12px; color: #b5bac1; margin-top: 8px; }}
  .file {{ background: #2b2d31; border: 1px solid #1e1f22; border-radius: 8px; padding: 10px; margin-top: 8px;
           color: #00a8fc; width: fit-content; }}
</style>
<div class="author">tessar<span>APP</span></div>
{"".join(embeds)}{attached}
"""
