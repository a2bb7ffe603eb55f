"""JSON text of a result: orjson when it is installed (several times faster), else the standard
library, with the same content either way (compact, UTF-8, keys in the order of the dict unless
sorted)."""

import json

try:
    import orjson
except ImportError:  # optional: pip install 'tessar[fast]'
    orjson = None


def dumps_stdlib(obj, sort_keys=False):
    return json.dumps(obj, ensure_ascii=False, separators=(",", ":"), allow_nan=False,
                      sort_keys=sort_keys).encode()


def dumps(obj, sort_keys=False):
    """UTF-8 JSON bytes of `obj`, with every object's keys sorted when `sort_keys`."""
    if orjson is None:
        return dumps_stdlib(obj, sort_keys)
    return orjson.dumps(obj, option=orjson.OPT_SORT_KEYS if sort_keys else 0)
