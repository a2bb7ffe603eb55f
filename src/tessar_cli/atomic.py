"""Writing a file so that readers see either the old file or the whole new one, never a part."""

import os
from pathlib import Path


def write_atomic(path, data):
    """Write `data` to a new file beside `path`, flush it to disk, then rename it over `path`.

    On any failure (disk full, a file-size limit, an interrupt) the temporary file is removed and
    an existing file at `path` is left as it was.
    """
    path = Path(path)
    tmp = path.with_name(f".{path.name}.{os.urandom(6).hex()}.tmp")
    # O_EXCL: never write through a file or link someone else put there; 0o666 lets the umask
    # give the result the same permissions as any other file the user creates.
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except BaseException:
        tmp.unlink(missing_ok=True)
        raise
