"""A crash of one of our programs fails ./test's run even when a retry of its test passes.

Each case runs CTest as ./test does, with retries, on a test that the harness's own Program class
drives: its first try starts a fake program that ends as the case says and fails, and its second try
passes. The fakes end as our programs have been seen to crash: by themselves, in a child that they
start, whose end only their logs tell of, or in a try that would run into CTest's time limit; one
ends the test program itself, as a crashing C++ test program ends, which only CTest's output tells
of.
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]


def logged(file, line):
    """A fake that leaves a line in a log of the installation, as one of our programs writes it."""
    return f"mkdir logs && echo '[12:00:00.000] {line}' >logs/{file}"


# How Xlib reports an X error as it ends a program.
X_ERROR = ("printf 'X Error of failed request:  BadWindow (invalid Window parameter)\\n  Major "
           "opcode of failed request:  10 (X_UnmapWindow)\\n' >&2; exit 1")

# A first try's fake, whether the run then fails, and what its report says; None where nothing is
# recorded. A fake whose command says "the try hangs" is left running by its try, which then waits
# for ever.
CASES = {
    "signal": ("kill -SEGV $$", True, "crashed: fake in first try: ended by SIGSEGV"),
    "heap": ("echo 'double free or corruption (out)' >&2", True,
             "crashed: fake in first try: double free or corruption (out)"),
    "sanitizer": ("echo '==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x1' >&2",
                  True, "crashed: fake in first try: ==1==ERROR: AddressSanitizer"),
    "undefined behaviour": ("echo 'common/a.cpp:12:5: runtime error: signed integer overflow' >&2",
                            True, "crashed: fake in first try: common/a.cpp:12:5: runtime error"),
    "abort, whose exit code under Wine is no sign": (
        "echo 'abort() ended Halvorn Launcher.exe' >&2; exit 9", True,
        "crashed: Halvorn Launcher under fake in first try: abort() ended Halvorn Launcher.exe"),
    "the game's crash in the launcher's log": (
        logged("launcher_001.log", "the game exited (code 0xC0000005) after 1.0 s"), True,
        "crashed: HalvornRecomp under fake in first try: [12:00:00.000] the game exited"),
    "the achievements run's crash in the launcher's log": (
        logged("launcher_001.log", "achievements: the game ended with code 0x0000008B"), True,
        "crashed: HalvornRecomp under fake in first try: [12:00:00.000] achievements: the game"),
    "the pipeline preparation's crash in the launcher's log": (
        logged("launcher_001.log", "pipelines: the game ended with code 0xC0000409"), True,
        "crashed: HalvornRecomp under fake in first try: [12:00:00.000] pipelines: the game"),
    "the relay's crash in the game's log": (
        logged("HalvornRecomp_001.log", "[online] qorsteam ended with code 139"), True,
        "crashed: qorsteam under fake in first try: [12:00:00.000] [online] qorsteam ended"),
    "the relay's abort under Wine, which it had no console to print, in the game's log": (
        logged("HalvornRecomp_001.log", "[online] qorsteam ended with code 3221226505"), True,
        "crashed: qorsteam under fake in first try: [12:00:00.000] [online] qorsteam ended"),
    "wine exception": (
        "echo 'wine: Unhandled page fault on write access to 0000000000000000 at address "
        "0000000140001582 (thread 0024), starting debugger...' >&2; exit 5", True,
        "crashed: fake in first try: wine: Unhandled page fault"),
    "wine exception after a line left unfinished": (
        "printf 'a line cut sh' >&2; echo 'wine: Unhandled page fault on read access' >&2; exit 5",
        True, "crashed: fake in first try: a line cut shwine: Unhandled page fault"),
    "test program's own report": (
        "echo 'wine: Unhandled page fault on write access to 0000000000000000' >/proc/$PPID/fd/2",
        True, "in the tests' output: flaky: wine: Unhandled page fault"),
    "test program's abort": ("echo 'abort() ended log_test.exe' >/proc/$PPID/fd/2", True,
                             "in the tests' output: flaky: abort() ended log_test.exe"),
    "test program ended by a signal": ("kill -SEGV $PPID", True,
                                       "in the tests' output: 1/1 Test #1: flaky"),
    "a crash in a try that runs out of time": (
        "kill -SEGV $$ # and the try hangs", True, "crashed: fake in first try: ended by SIGSEGV"),
    "wine without a display": ("echo 'error shown: No displays available' >&2; exit 1", False,
                               "Wine did not start: fake in first try: error shown: No displays"),
    "wine's X11 driver failing on an X error": (
        X_ERROR, False, "Wine's X11 driver ended the program on an X error: fake in first try: "
                        "BadWindow (invalid Window parameter) in X_UnmapWindow"),
    "a Linux program failing on an X error of its own": (X_ERROR, False, None),
    "ended by the harness": ("exec sleep 60", False, None),
    "ended by the harness as the try runs out of time": (
        "exec sleep 60 # and the try hangs", False, None),
    "failed without a crash, with the C run-time's code of an abort": ("exit 3", False, None),
    "the game's failure in the launcher's log": (
        logged("launcher_001.log", "the game exited (code 0x00000003) after 1.0 s"), False, None),
    "the relay's end as asked, in the game's log": (
        logged("HalvornRecomp_001.log", "[online] qorsteam ended with code 0"), False, None),
    "printed words of a sanitizer's report": ("echo 'the script: runtime error: x' >&2; exit 1",
                                              False, None),
}
# The cases whose fake stands in for a program under Wine; the others, for one on Linux.
UNDER_WINE = {"wine's X11 driver failing on an X error"}

# The test that CTest runs: argv is a file that marks the first try as over, and the fake's shell
# command. A fake that sleeps is ended by the harness, as a case's clean-up ends a program.
TRY = """
import os
import sys
import time
from pathlib import Path
from system import Program, end_in_time

end_in_time(float(os.environ["TRY_SECONDS"]))
marker, command = Path(sys.argv[1]), sys.argv[2]
first = not marker.exists()
marker.touch()
program = Program(["sh", "-c", command if first else "true"], marker.parent, None,
                  "fake in first try" if first else "fake in a later try")
if first and "the try hangs" in command:
    time.sleep(600)
if "sleep" not in command:
    program.wait()
program.dispose()
sys.exit(1 if first else 0)
"""

# The harness's own limit for a try, far shorter than a real test's, and CTest's, which the harness
# must never reach.
OWN_SECONDS = 3
CTEST_SECONDS = 60
TRIES = 3


class CrashUnderRetryTest(unittest.TestCase):
    def run_retried(self, command, target):
        """The exit status and output of a run of ./test's CTest over one test, tried up to thrice,
        for `target`'s programs."""
        with tempfile.TemporaryDirectory() as folder:
            folder = Path(folder)
            (folder / "try.py").write_text(TRY)
            environment = {"PYTHONPATH": str(SOURCE / "tests" / "support"),
                           "HALVORN_BUILD": str(folder), "HALVORN_TARGET": target,
                           "TRY_SECONDS": OWN_SECONDS}
            (folder / "CTestTestfile.cmake").write_text(
                f"add_test(flaky /usr/bin/python3 -B {json.dumps(str(folder / 'try.py'))} "
                f"{json.dumps(str(folder / 'tried'))} {json.dumps(command)})\n"
                f"set_tests_properties(flaky PROPERTIES TIMEOUT {CTEST_SECONDS} ENVIRONMENT "
                f"{json.dumps(';'.join(f'{k}={v}' for k, v in environment.items()))})\n")
            shell = 'source "$1/scripts/lib.sh" && judged_ctest "$2" --repeat until-pass:' + str(TRIES)
            run = subprocess.run(["bash", "-c", shell, "-", SOURCE, folder], text=True,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 env=dict(os.environ, HALVORN_JOBS="1"),
                                 timeout=TRIES * CTEST_SECONDS + 30)
            return run.returncode, run.stdout

    def test_a_crash_in_a_retried_try_fails_the_run_and_is_named(self):
        for case, (command, fails, reported) in CASES.items():
            with self.subTest(case):
                status, output = self.run_retried(
                    command, "windows" if case in UNDER_WINE else "linux")
                self.assertIn("tests passed", output)  # The retry passed.
                self.assertEqual(status != 0, fails, output)
                if reported:
                    self.assertIn(reported, output)
                else:
                    self.assertNotIn(": fake in first try: ", output)


if __name__ == "__main__":
    unittest.main()
