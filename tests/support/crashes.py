"""Crashes of our programs under test, kept where a retry of the test cannot hide them.

A test that fails is tried again in a full run, and a try that passes would hide a crash in the try
before it. So whatever starts one of our programs judges how it ended, and records a crash as a
file in the folder that HALVORN_CRASHES names. ./test lists the records after the run, with the
lines of its output that tell of a test program's crash, and fails if there is a crash among them.
Wine failing to start on its display, or its X11 driver ending a program on an X error, is recorded
too, under its own name, but fails nothing: a retry is the answer to that.

    crashes.py report FOLDER    lists the records in FOLDER and the crashes in the CTest output
                                that it holds as ctest.log; fails if there is a crash
"""

import os
import re
import signal
import sys
import uuid
from pathlib import Path

CRASH = "crashed"
WINE_START = "Wine did not start"
WINE_X_ERROR = "Wine's X11 driver ended the program on an X error"

# What a program prints as it dies of a fault in its memory: the sanitizers' reports (the undefined
# behaviour one's begins with the place in the source, "file.cpp:12:5: runtime error: "), glibc's
# heap checks, Wine's word for an exception that nothing handled (then the exit code is the
# exception code's low byte, which tells nothing), which may follow a line that another thread left
# unfinished, and Wine's word for a thread that it ends since not even the exception's record fits
# on its stack (WINEDEBUG's err+virtual; only that thread ends, and the process may go on or hang).
CRASH_TEXTS = re.compile(r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|WARNING: ThreadSanitizer"
                         r"|:\d+:\d+: runtime error: "
                         r"|\b(malloc|free|realloc|calloc|munmap_chunk|malloc_consolidate)\(\): "
                         r"|double free or corruption|corrupted (size vs\. prev_size|double-linked)"
                         r"|wine: Unhandled |err:virtual:virtual_setup_exception "
                         r"|(abort\(\)|a stack overflow) ended ")
# What each of our programs prints as abort() ends it, std::terminate included, and on Windows as a
# stack overflow does, with its file name (platform/*/abort_report.cpp). On Windows it is the only
# sign that the program's own output gives: Wine's exit code is the low byte of the Windows one.
# There a program that has no output of its own, as one started without a console, tells a debugger
# instead, which Wine prints in quotes ("…\n").
ABORTED = re.compile(r"(abort\(\)|a stack overflow) ended (.+?)(\.exe)?(\\n\")?$", re.MULTILINE)
# A death test's child that a signal ended, as GoogleTest tells it when the test failed.
DEATH_TEST_SIGNAL = re.compile(r"^\s*Terminated by signal \d+")

# A child's exit code that tells of a crash: on Linux, 128 and the number of any signal, unless the
# test sent that signal to the program or to its group; on Windows, an exception's code, of the
# error severity (0xC…) or one of the warnings that end a program (a guard page, a misaligned
# datum, a breakpoint, a single step), as the program that one ended ends with it. Exit code 3 is
# the C run-time's abort, which a program may also give on purpose.
SIGNAL_EXIT_BASE = 128
LAST_SIGNAL = 64
FATAL_WARNINGS = range(0x80000001, 0x80000005)


def is_crash_code(code, sent_signals=()):
    """Whether a child that ended with exit code `code` crashed."""
    if SIGNAL_EXIT_BASE < code <= SIGNAL_EXIT_BASE + LAST_SIGNAL:
        return code - SIGNAL_EXIT_BASE not in sent_signals
    return code >= 0xC0000000 or code in FATAL_WARNINGS


# What our programs' logs say of a crash, and who crashed: the launcher's own crash, as its crash
# handler writes it; and the exit code of each child that one of our programs starts, the game
# started by the launcher to play, to write the achievements or to prepare the pipelines, and the
# relay started by the game. A child that the launcher stopped is logged as "the game, stopped,".
LOGGED_CRASHES = (
    (re.compile(r"crashed: exception 0x"), None, None),
    (re.compile(r"the game exited \(code 0x([0-9A-F]{8})\)"), 16, "HalvornRecomp"),
    (re.compile(r"(achievements|pipelines): the game ended with code 0x([0-9A-F]{8})"), 16,
     "HalvornRecomp"),
    (re.compile(r"qorsteam ended with code (\d+)"), 10, "qorsteam"),
)
# The lines that our programs log as they stop a child of theirs.
STOPPED = re.compile(r"^.*(?:: |, )stopped\b.*$", re.MULTILINE)
# Wine that could not reach its X server: SDL then finds no display.
WINE_START_TEXTS = re.compile(r"No displays available")
# A request of Wine's X11 driver that the X server refused, at any time, such as an unmap of a
# window that the server no longer has: Xlib prints the error and the request, and ends the
# program. No Windows program handles X windows of its own; a Linux one that ends so made the
# request itself, and it is its failure.
UNDER_WINE = os.environ.get("HALVORN_TARGET") == "windows"
WINE_X_ERROR_TEXT = re.compile(r"X Error of failed request: +(.+?) *$"
                               r"(?:\n.*Major opcode of failed request: +\d+ \((\S+)\))?",
                               re.MULTILINE)


def judge(status, printed, sent_signals=(), logged=""):
    """(kind, why, who) for a program that ended with `status` (a negative signal number, as Python
    gives it) and printed `printed`; None if it ended well or as it was told to. Signals in
    `sent_signals` are those that the caller sent it and its group, which its children that the
    logs tell of may have got too. `logged` is what its logs hold, where a program that shows its
    start-up failure in a message box also writes it, and our programs tell how their children
    ended. `who` names the program that crashed when the evidence names one,
    such as a child of the program, and is None for the program itself or when nothing tells."""
    for crash_text, base, who in LOGGED_CRASHES:
        for found in crash_text.finditer(logged):
            if base is None or is_crash_code(int(found.groups()[-1], base), sent_signals):
                return CRASH, _line_at(logged, found.start()), who
    if found := ABORTED.search(printed):
        return CRASH, _line_at(printed, found.start()), found.group(2)
    if found := CRASH_TEXTS.search(printed):
        return CRASH, _line_at(printed, found.start()), None
    if status is not None and status < 0 and -status not in sent_signals:
        return CRASH, f"ended by {_signal_name(-status)}", None
    for text in (printed, logged):
        if UNDER_WINE and (found := WINE_X_ERROR_TEXT.search(text)):
            error, request = found.groups()
            return WINE_X_ERROR, f"{error} in {request}" if request else error, None
        if found := WINE_START_TEXTS.search(text):
            return WINE_START, _line_at(text, found.start()), None
    return None


def _signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"


def _line_at(text, index):
    start = text.rfind("\n", 0, index) + 1
    end = text.find("\n", index)
    return text[start:end if end >= 0 else len(text)].strip()


def folder():
    """Where records go; None outside a run of ./test."""
    named = os.environ.get("HALVORN_CRASHES")
    return Path(named) if named else None


def record(program, verdict):
    """Keeps the verdict of `judge` for a program, described by `program` ("NAME in TEST"), and
    prints it, naming the program that crashed."""
    kind, why, who = verdict
    if who and not program.startswith(f"{who} "):
        program = f"{who} under {program}"
    text = f"{kind}: {program}: {why}"
    print(text, file=sys.stderr)
    if (records := folder()) is not None:
        records.mkdir(parents=True, exist_ok=True)
        (records / f"{uuid.uuid4().hex}.txt").write_text(text + "\n", encoding="utf-8")


# A test's result line in CTest's output, which the test's output follows when it failed.
CTEST_RESULT = re.compile(r"Test +#\d+: (\S+) ")


def crashes_in_output(text):
    """The lines of CTest's output that tell of a crash: a test program ended by a signal (CTest's
    "***Exception:"), or what a program prints as it dies or GoogleTest of a death test's child
    that a signal ended, after the name of the test it is of."""
    crashes = []
    test = None
    for line in text.splitlines():
        if result := CTEST_RESULT.search(line):
            test = result.group(1)
        if "***Exception:" in line:
            crashes.append(line.strip())
        elif CRASH_TEXTS.search(line) or DEATH_TEST_SIGNAL.search(line):
            crashes.append(f"{test}: {line.strip()}" if test else line.strip())
    return crashes


def report(records):
    """Prints the records in the folder, crashes last, and the crashes in the CTest output that it
    holds as ctest.log; 1 if there is a crash."""
    texts = sorted(file.read_text(encoding="utf-8", errors="replace")
                   for file in records.glob("*.txt"))
    crashes = [text.strip() for text in texts if text.startswith(CRASH)]
    ctest_output = (records / "ctest.log").read_text(encoding="utf-8", errors="replace")
    crashes += [f"in the tests' output: {line}" for line in crashes_in_output(ctest_output)]
    for text in (text for text in texts if not text.startswith(CRASH)):
        print(text, end="", file=sys.stderr)
    if crashes:
        print("our programs crashed, whatever the tries of their tests gave:", file=sys.stderr)
        for text in crashes:
            print(f"  {text}", file=sys.stderr)
    return 1 if crashes else 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "report":
        sys.exit(__doc__)
    sys.exit(report(Path(sys.argv[2])))
