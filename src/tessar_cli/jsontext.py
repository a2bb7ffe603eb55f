"""JSON text of a result: orjson when it is installed (several times faster), else the standard
library, with the same content either way (compact, UTF-8, keys in the order of the dict)."""

import json

try:
    import orjson
except ImportError:  # optional: pip install 'tessar[fast]'
    orjson = None


def dumps_stdlib(obj):
    return json.dumps(obj, ensure_ascii=False, separators=(",", ":"), allow_nan=False).encode()


def dumps(obj):
    """UTF-8 JSON bytes of `obj`."""
    return orjson.dumps(obj) if orjson is not None else dumps_stdlib(obj)
