"""The harness gives up in time: however many of a system test's waits fail, they end before
CTest's timeout and say what they waited for; a C++ test program that hangs ends itself, naming
the test under way; pictures that differ say how, at once."""

import json
import re
import subprocess
import tempfile
import unittest
from pathlib import Path

from PIL import Image

from crashes import crashes_in_output
from pictures import assert_same_picture
from system import BUILD, KEPT_FOR_CLEAN_UP_SECONDS, WINDOWS, program_file

SOURCE = Path(__file__).resolve().parents[2]

# Three waits of the harness's usual patience, in a test that CTest gives less than one of them,
# then a tool run on a desktop, as a wait's condition does.
WAITS = """
import sys
import system

desktop = system.Desktop((64, 64), managed=False)
for attempt in range(3):
    try:
        system.wait_until(lambda: False, f"sign {attempt}")
    except AssertionError as failure:
        print(failure, flush=True)
print("the tool said", desktop.run("echo", "hello"), flush=True)
desktop.close()
sys.exit(1)
"""
TEST_SECONDS = 70

# CTest's limit for the tests of tests/scripts/hanging_tests.cpp, and how long before it their
# watchdog ends them (kWatchdogKeptSeconds in tests/support/wait.h).
HANGING_TEST_SECONDS = 50
WATCHDOG_KEPT_SECONDS = 30
# Each test of the program that CTest runs, with whether it passes. The death test that begins
# late begins further into the program than the watchdog's margin: its child must end with the
# program, and not its own limit later, after CTest's.
HANGING_TESTS = {"Ends.AtOnce": True, "Hangs.InAWaitWithoutALimit": False,
                 "EndsDeathTest.InItsChild": True, "HangsDeathTest.InItsChild": False,
                 "HangsDeathTest.LateInItsChild": False}


def run_ctest(folder, tests, seconds, environment):
    """CTest's output for `tests`, (name, command) each, which it gives `seconds` each."""
    (folder / "CTestTestfile.cmake").write_text("".join(
        f"add_test({name} {' '.join(json.dumps(str(word)) for word in command)})\n"
        f"set_tests_properties({name} PROPERTIES TIMEOUT {seconds} ENVIRONMENT "
        f"{json.dumps(';'.join(environment))})\n" for name, command in tests))
    return subprocess.run(["ctest", "--output-on-failure", "--parallel", str(len(tests))],
                          cwd=folder, text=True, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=2 * seconds)


class HarnessLimitsTest(unittest.TestCase):
    def test_failing_waits_end_before_ctests_timeout_and_say_what_they_awaited(self):
        with tempfile.TemporaryDirectory() as folder:
            folder = Path(folder)
            (folder / "waits.py").write_text(WAITS)
            environment = [f"PYTHONPATH={SOURCE / 'tests' / 'support'}", f"HALVORN_BUILD={folder}",
                           "HALVORN_TARGET=linux", f"HALVORN_TEST_SECONDS={TEST_SECONDS}"]
            run = run_ctest(folder, [("waits", ["/usr/bin/python3", "-B", folder / "waits.py"])],
                            TEST_SECONDS, environment)
        self.assertNotEqual(run.returncode, 0, run.stdout)
        self.assertNotIn("Timeout", run.stdout)
        # The first wait ends when the test's time is all but spent, not before, and the others
        # at once; a quick tool still ends after them.
        first = re.search(r"waited (\d+\.\d) s, until the test's time was all but spent, in vain "
                          r"for sign 0", run.stdout)
        self.assertTrue(first, run.stdout)
        self.assertGreater(float(first[1]), TEST_SECONDS - KEPT_FOR_CLEAN_UP_SECONDS - 1)
        for attempt in (1, 2):
            self.assertRegex(run.stdout, rf"waited 0\.\d s, until the test's time was all but "
                                         rf"spent, in vain for sign {attempt}")
        self.assertIn("the tool said hello", run.stdout)

    def test_a_test_program_that_hangs_ends_itself_naming_the_test_under_way(self):
        program = [BUILD / "tests" / program_file("hanging_tests")]
        if WINDOWS:
            program = [SOURCE / "scripts" / "with-wine", BUILD / "bin", *program]
        tests = [(f"test{index}", [*program, f"--gtest_filter={name}"])
                 for index, name in enumerate(HANGING_TESTS)]
        environment = [f"HALVORN_TEST_SECONDS={HANGING_TEST_SECONDS}"]
        with tempfile.TemporaryDirectory() as folder:
            run = run_ctest(Path(folder), tests, HANGING_TEST_SECONDS, environment)
        self.assertNotIn("Timeout", run.stdout)
        self.assertEqual(crashes_in_output(run.stdout), [])
        for (test, _), (name, passes) in zip(tests, HANGING_TESTS.items()):
            with self.subTest(name):
                result = re.search(rf"Test +#\d+: {test} \.+ *(\S+) +(\d+\.\d+) sec", run.stdout)
                self.assertTrue(result, run.stdout)
                self.assertEqual(result[1], "Passed" if passes else "***Failed", run.stdout)
                if passes:
                    continue
                # The watchdog ends it with its CTest's time all but spent, and not before: as
                # CTest counts it, from before the program's start, however late a busy machine
                # lets the watchdog's thread run.
                self.assertRegex(run.stdout, rf"watchdog: {re.escape(name)} had not ended after "
                                             rf"\d+ s: ended here")
                watched = HANGING_TEST_SECONDS - WATCHDOG_KEPT_SECONDS
                self.assertGreaterEqual(float(result[2]), watched, run.stdout)
                self.assertLess(float(result[2]), watched + 10, run.stdout)

    def test_pictures_that_differ_say_how_many_pixels_and_where(self):
        grey = Image.new("RGB", (1280, 720), (128, 128, 128))
        bluer, glow = grey.copy(), grey.copy()
        bluer.putpixel((7, 3), (128, 128, 129))
        glow.paste((204, 204, 204), (773, 300, 1173, 480))
        for image, text in [
                (bluer, "1 of 921600 pixels differ, within the box (7, 3, 8, 4); the first: "
                        "(7, 3): (128, 128, 129) for (128, 128, 128)"),
                (glow, "72000 of 921600 pixels differ, within the box (773, 300, 1173, 480); the "
                       "first: (773, 300): (204, 204, 204) for (128, 128, 128), (774, 300): "),
                (grey.crop((0, 0, 640, 360)), "a picture of 640x360 in RGB where one of 1280x720 "
                                              "in RGB was expected")]:
            with self.subTest(text):
                with self.assertRaises(AssertionError) as raised:
                    assert_same_picture(image, grey, "these")
                self.assertTrue(str(raised.exception).startswith(f"these: {text}"),
                                raised.exception)
        assert_same_picture(grey.copy(), grey, "the same")


if __name__ == "__main__":
    unittest.main()
