"""Lowering the priority of the process that parses, so the game beside it keeps its frame rate:
its CPU share (nice) and its disk share (the lowest best-effort I/O class on Linux; background
mode on Windows, which lowers both)."""

import ctypes
import os
import platform
import sys

NICE = 10
# ioprio_set's system call number per architecture (it has no libc wrapper).
_IOPRIO_SET = {"x86_64": 251, "i686": 289, "i386": 289, "aarch64": 30, "armv7l": 314, "riscv64": 30,
               "ppc64le": 273}
_IOPRIO_WHO_PROCESS = 1
IOPRIO_BEST_EFFORT_LOWEST = (2 << 13) | 7  # class best-effort, level 7 of 0 (highest) to 7
_PROCESS_MODE_BACKGROUND_BEGIN = 0x00100000


def lower_priority():
    """Lower this process's CPU and I/O priority as far as the system allows; what could not be
    done is left as it was (the parse still runs, only without yielding)."""
    if sys.platform == "win32":
        kernel32 = ctypes.windll.kernel32
        kernel32.SetPriorityClass(kernel32.GetCurrentProcess(), _PROCESS_MODE_BACKGROUND_BEGIN)
        return
    try:
        os.nice(NICE)
    except OSError:
        pass
    number = _IOPRIO_SET.get(platform.machine())
    if sys.platform.startswith("linux") and number is not None:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.syscall(number, _IOPRIO_WHO_PROCESS, 0, IOPRIO_BEST_EFFORT_LOWEST)
