"""A crash of one of our programs fails ./test's run even when a retry of its test passes.

Each case runs CTest as ./test does, with retries, on a test that the harness's own Program class
drives: its first try starts a fake program that ends as the case says and fails, and its second try
passes. The fakes end as our programs have been seen to crash: by themselves, in a child that they
start, whose end only their logs tell of, in a child that outlives them, or in a try that would run
into CTest's time limit; one ends the test program itself, as a crashing C++ test program ends,
which only CTest's output tells of.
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


# A fake's child that outlives it, as the relay outlives the game: a shell named as the relay, which
# learns when the fake has gone from its process id, then waits a moment, so that the fake is
# judged before.
LEFT_BEHIND = "cp /bin/sh qorsteam; ./qorsteam -c "
WHEN_PARENT_GONE = "while kill -0 $1 2>/dev/null; do :; done; timeout 0.3 tail -f /dev/null;"
# As Wine starts a program of ours: in a session of its own, and named as the program's file. A
# case whose name begins "under Wine" runs the harness as for the Windows programs.
UNDER_WINE = "cp /bin/sh {0}.exe; setsid ./{0}.exe -c "
STOPPED_RELAY = logged("HalvornRecomp_001.log", "[online] qorsteam had not left: stopped")
KILLED_WHEN_PARENT_GONE = f"'{WHEN_PARENT_GONE} kill -KILL $$' x $$ & exit 1"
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
    "the game under the launcher killed, as the out-of-memory killer does": (
        logged("launcher_001.log", "the game exited (code 0x00000089) after 1.0 s"), True,
        "crashed: HalvornRecomp under fake in first try: [12:00:00.000] the game exited"),
    "the game's exception outside a fixed list, which Wine's printed line names none for": (
        logged("launcher_001.log", "the game exited (code 0xC0000096) after 1.0 s") +
        "; echo 'wine: Unhandled privileged instruction at address 0000000140001582' >&2", True,
        "crashed: HalvornRecomp under fake in first try: [12:00:00.000] the game exited"),
    "the pipeline preparation's breakpoint in the launcher's log": (
        logged("launcher_001.log", "pipelines: the game ended with code 0x80000003"), True,
        "crashed: HalvornRecomp under fake in first try: [12:00:00.000] pipelines: the game"),
    "the relay killed, in the game's log": (
        logged("HalvornRecomp_001.log", "[online] qorsteam ended with code 159"), True,
        "crashed: qorsteam under fake in first try: [12:00:00.000] [online] qorsteam ended"),
    "a stack overflow under Wine, whose exit code is no sign": (
        "echo 'a stack overflow ended HalvornRecomp.exe' >&2; exit 253", True,
        "crashed: HalvornRecomp under fake in first try: a stack overflow ended HalvornRecomp.exe"),
    "a thread that Wine ended for a stack overflow": (
        "echo '0024:err:virtual:virtual_setup_exception stack overflow 1808 bytes addr "
        "0x170031281 stack 0x208f0 (0x20000-0x21000-0x220000)' >&2; exit 1", True,
        "crashed: fake in first try: 0024:err:virtual:virtual_setup_exception stack overflow"),
    "the relay's crash after its parent has gone": (
        f"{LEFT_BEHIND}'{WHEN_PARENT_GONE} kill -SEGV $$' qorsteam $$ & exit 1", True,
        "crashed: qorsteam under fake in first try: ended by SIGSEGV"),
    "the relay's abort after its parent has gone": (
        f"{LEFT_BEHIND}'{WHEN_PARENT_GONE} echo \"abort() ended qorsteam\" >&2; kill -ABRT $$' "
        "qorsteam $$ & exit 1", True,
        "crashed: qorsteam under fake in first try: abort() ended qorsteam"),
    "under Wine, the game killed after it had stopped the relay": (
        f"{STOPPED_RELAY}; {UNDER_WINE.format('HalvornRecomp')}{KILLED_WHEN_PARENT_GONE}",
        True, "crashed: HalvornRecomp under fake in first try: ended by SIGKILL"),
    "a relay left behind that crashes as the try runs out of time": (
        f"{LEFT_BEHIND}'kill -SEGV $$' & exit 1 # and the try hangs", True,
        "crashed: qorsteam under fake in first try: ended by SIGSEGV"),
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
    "death test's child ended by a signal": (
        "echo '            Terminated by signal 11 (core dumped)' >/proc/$PPID/fd/1", True,
        "in the tests' output: flaky: Terminated by signal 11 (core dumped)"),
    "a crash in a try that runs out of time": (
        "kill -SEGV $$ # and the try hangs", True, "crashed: fake in first try: ended by SIGSEGV"),
    "wine without a display": ("echo 'error shown: No displays available' >&2; exit 1", False,
                               "Wine did not start: fake in first try: error shown: No displays"),
    "under Wine, its X11 driver failing on an X error": (
        X_ERROR, False, "Wine's X11 driver ended the program on an X error: fake in first try: "
                        "BadWindow (invalid Window parameter) in X_UnmapWindow"),
    "a Linux program failing on an X error of its own": (X_ERROR, False, None),
    "ended by the harness": ("exec sleep 60", False, None),
    "ended by the harness as the try runs out of time": (
        "exec sleep 60 # and the try hangs", False, None),
    "a relay left behind that the harness ends as the try runs out of time": (
        f"mkfifo never; {LEFT_BEHIND}'read x <never' & exit 1", False, None),
    "the game under the launcher ended by the harness": (
        "mkdir logs; trap \"echo '[12:00:00.000] the game exited (code 0x0000008C) after 1.0 s' "
        ">logs/launcher_001.log; exit 1\" USR2; sleep 60 & wait", False, None),
    "failed without a crash, with the C run-time's code of an abort": ("exit 3", False, None),
    "under Wine, the relay that the game stopped, which Wine killed": (
        f"{STOPPED_RELAY}; {UNDER_WINE.format('qorsteam')}{KILLED_WHEN_PARENT_GONE}",
        False, None),
    "under Wine, a relay that the game started, both ended by the harness": (
        f"mkfifo never; {UNDER_WINE.format('qorsteam')}'touch started; read x <never' & "
        "exec sleep 60", False, None),
    "the achievements run stopped by the launcher": (
        logged("launcher_001.log", "achievements: the game, stopped, ended with code 0x00000089"),
        False, None),
    "the game's failure in the launcher's log": (
        logged("launcher_001.log", "the game exited (code 0x00000003) after 1.0 s"), False, None),
    "the relay's end as asked, in the game's log": (
        logged("HalvornRecomp_001.log", "[online] qorsteam ended with code 0"), False, None),
    "printed words of a sanitizer's report": ("echo 'the script: runtime error: x' >&2; exit 1",
                                              False, None),
}

# The test that CTest runs: argv is a file that marks the first try as over, and the fake's shell
# command. A fake that sleeps is ended by the harness, as a case's clean-up ends a program, once it
# has made the file "started" if its command makes one.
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
while first and "started" in command and not (marker.parent / "started").exists():
    time.sleep(0.01)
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
        with the harness of the target's programs."""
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
                target = "windows" if case.startswith("under Wine") else "linux"
                status, output = self.run_retried(command, target)
                self.assertIn("tests passed", output)  # The retry passed.
                if "the try hangs" not in command and "runs out of time" not in case:
                    self.assertNotIn("the test had not ended", output)
                self.assertEqual(status != 0, fails, output)
                if reported:
                    self.assertIn(reported, output)
                else:
                    self.assertNotIn(": fake in first try: ", output)


if __name__ == "__main__":
    unittest.main()
