"""Runs the real programs as a player would: from a fresh copy of bin/, on a desktop of their own.

The same tests run against both targets; the Windows programs run under Wine. A test file derives
from SystemTest and ends with `main()`. Run one with `./test linux system_NAME_test`, and set
HALVORN_ONLY=word to run only the cases whose names hold that word. Screenshots that are given a
name stay in build/<preset>/screenshots.
"""

import contextlib
import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

from PIL import ImageGrab

import crashes

BUILD = Path(os.environ["HALVORN_BUILD"])
WINDOWS = os.environ["HALVORN_TARGET"] == "windows"
SOURCE = Path(__file__).resolve().parents[2]

GAME = "HalvornRecomp"
LAUNCHER = "Halvorn Launcher"
RELAY = "qorsteam"
TITLE_ID = "48560001"

# The environment of a program that runs under the Vulkan validation layer, synchronisation
# validation included. A loader of any age finds the layer through this.
VALIDATED = {"VK_INSTANCE_LAYERS": "VK_LAYER_KHRONOS_validation",
             "VK_LAYER_ENABLES": "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT"}

# A line that the runtime logged at level error or above, or a message of the validation layer.
LOGGED_ERRORS = r"(?m)^\S+ \S+ (error|critical) |Validation (Error|Warning)"

# Only a failing test waits this long.
PATIENCE_SECONDS = 90

# CTest ends a test after HALVORN_TEST_SECONDS (cmake/targets.cmake). Waits give up this long
# before, however many there were, so that a failure says what it waited for, and the clean-up
# still ends and judges each program.
KEPT_FOR_CLEAN_UP_SECONDS = 60
WAITS_END = (time.monotonic() + float(os.environ.get("HALVORN_TEST_SECONDS", "inf"))
             - KEPT_FOR_CLEAN_UP_SECONDS)


# What a tool run on the desktop still gets once the test's time is all but spent: a quick one
# still ends, so that the failure is that of the wait it serves, not a tool killed as it began.
TOOL_GRACE_SECONDS = 5


class Limit:
    """The end of one wait: after its seconds, or sooner if the test's time runs out first, though
    not before `grace`."""

    def __init__(self, seconds, grace=0):
        self.start = time.monotonic()
        self.cut_short = WAITS_END < self.start + seconds
        self.deadline = min(self.start + seconds, max(WAITS_END, self.start + grace))

    def left(self):
        return max(0, self.deadline - time.monotonic())

    def failure(self, what):
        """The failure of a wait for `what`, a text or a function that makes one."""
        spent = f"{time.monotonic() - self.start:.1f} s"
        if self.cut_short:
            spent += ", until the test's time was all but spent,"
        return AssertionError(f"waited {spent} in vain for {what() if callable(what) else what}")


def wait_until(condition, what, seconds=PATIENCE_SECONDS):
    """Gives the condition's first true value. `what` is a text, or a function that makes one."""
    limit = Limit(seconds)
    while not (value := condition()):
        if not limit.left():
            raise limit.failure(what)
        time.sleep(0.03)
    return value


def _ended(process, seconds):
    """Whether the process ends within `seconds`; one that does not is killed."""
    try:
        process.wait(seconds)
        return True
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return False


def finish(process, what, seconds=PATIENCE_SECONDS):
    """Waits for a process that must end by itself; one that has not is killed, and fails the
    test."""
    limit = Limit(seconds)
    if not _ended(process, limit.left()):
        raise limit.failure(f"{what}; killed it")


def end(process, seconds=10):
    """Gives a process a while to end, then kills it, so that no clean-up waits without limit."""
    if not _ended(process, seconds):
        print(f"{process.args[0]} had not ended after {seconds} s; killed", file=sys.stderr)


def program_file(name):
    return name + ".exe" if WINDOWS else name


# The names that the system gives the processes of our programs: the program file's name, cut to
# 15 bytes.
OUR_PROCESSES = {program_file(name)[:15]: name for name in (GAME, LAUNCHER, RELAY)}

# Whatever a program leaves behind becomes this process's child once the program has gone, so that
# the test learns how it ended too: the relay that outlives the game, and under Wine every program
# that a Windows program starts, which Wine starts as an orphan.
PR_SET_CHILD_SUBREAPER = 36
ctypes.CDLL(None).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

# How long a program's processes that are still there once it has ended get to end by themselves.
LEFT_BEHIND_SECONDS = 5


def _stat(process):
    """(name, state, parent, group, session, start) of a process, from /proc/ID/stat; the start
    in clock ticks since the system's."""
    stat = Path("/proc", str(process), "stat").read_text()
    fields = stat[stat.rindex(")") + 2:].split()
    state, parent, group, session, start = fields[0], *map(int, fields[1:4]), int(fields[19])
    return stat[stat.index("(") + 1:stat.rindex(")")], state, parent, group, session, start


def _children():
    """(id, name, group, session, start, ended) of each child of this process, those ended but not
    yet waited for included."""
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit():
            continue
        try:
            name, state, parent, group, session, start = _stat(entry.name)
        except OSError:
            continue
        if parent == os.getpid():
            yield int(entry.name), name, group, session, start, state in "ZX"


def native_path(path):
    """A path as the programs under test must be given it."""
    return "Z:" + str(path).replace("/", "\\") if WINDOWS else str(path)


class Desktop:
    """An X server with a window manager, unless `managed` is false, and, for the Windows target,
    a Wine of its own."""

    opened = set()  # Those not yet closed.

    def __init__(self, size, managed=True):
        Desktop.opened.add(self)
        self._folder = Path(tempfile.mkdtemp(prefix="desktop-", dir=BUILD))
        self._server = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-screen", "0", "%dx%dx24" % size, "-nolisten", "tcp",
             "-noreset"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        # The server prints its display's number once it takes connections.
        wait_until(lambda: select.select([self._server.stdout], [], [], 0.1)[0],
                   "the X server to name its display")
        self.display = ":" + self._server.stdout.readline().strip()
        self.environment = dict(os.environ, DISPLAY=self.display, LC_ALL="C.UTF-8")
        self.environment.pop("WAYLAND_DISPLAY", None)

        self.managed = managed
        self._manager = None
        if managed:
            ready = self._folder / "ready"
            self._manager = self._spawn("openbox", "--sm-disable", "--startup", f"touch '{ready}'")
            wait_until(ready.exists, "the window manager")
        if WINDOWS:
            self._start_wine()

    def _start_wine(self):
        # A Wine server belongs to one display. Hard links make the copy quick, but the registry
        # files are copied: Wine writes a file with more than one link in place, and so would write
        # into the prefix that every desktop is copied from, from servers that run side by side.
        prefix = self._folder / "wine"
        self.run("cp", "-al", BUILD.parent / "wine", prefix)
        for registry in prefix.glob("*.reg"):
            content = registry.read_bytes()
            registry.unlink()
            registry.write_bytes(content)
        self.environment.update(WINEPREFIX=str(prefix), WINEDLLOVERRIDES="mscoree,mshtml=")
        self.environment.setdefault("WINEDEBUG", "-all,err+virtual,warn+debugstr")  # as lib.sh
        finish(self._spawn("wineserver", "--persistent"), "the Wine server to start")
        finish(self._spawn("wine", "cmd", "/c", "exit"), "a first program under Wine to end")

    def close(self):
        Desktop.opened.discard(self)
        if WINDOWS:
            end(self._spawn("wineserver", "--kill"))
        for process in filter(None, (self._manager, self._server)):
            process.terminate()
            end(process)
        self._server.stdout.close()
        shutil.rmtree(self._folder, ignore_errors=True)

    def _spawn(self, *command):
        return subprocess.Popen(command, env=self.environment, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def run(self, *command, seconds=PATIENCE_SECONDS):
        """The output of a tool run on this desktop; empty if it fails. One that has not ended
        after `seconds` fails the test."""
        command = [str(word) for word in command]
        limit = Limit(seconds, grace=TOOL_GRACE_SECONDS)
        try:
            return subprocess.run(command, env=self.environment, text=True,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  timeout=limit.left()).stdout.strip()
        except subprocess.TimeoutExpired:
            raise limit.failure(f"{' '.join(command)} to end; killed it") from None

    def find_window(self, title, not_of=None):
        """The newest visible window whose title matches the regular expression, or None; never
        one of the program whose process id is `not_of`, as of one that is closing for another of
        its name. The X server may give the new program's window the closed one's id."""
        found = self.run("xdotool", "search", "--onlyvisible", "--name", title).split()
        if not_of:
            found = [found_id for found_id in found if Window(self, found_id).process() != not_of]
        return Window(self, found[-1]) if found else None

    def window(self, title, not_of=None):
        """Waits for such a window."""
        return wait_until(lambda: self.find_window(title, not_of), f"a window titled {title!r}")


class Window:
    """Positions are in pixels from the top left corner inside the frame."""

    def __init__(self, desktop, identifier):
        self.desktop = desktop
        self.id = identifier

    def title(self):
        return self.desktop.run("xdotool", "getwindowname", self.id)

    def process(self):
        """The process id that the window's program gave it (under Wine, the Unix one), as text;
        empty when it gave none or the window has gone."""
        return self.desktop.run("xdotool", "getwindowpid", self.id)

    def area(self):
        """(left, top, width, height) on the screen."""
        lines = self.desktop.run("xwininfo", "-id", self.id).splitlines()
        facts = dict(line.strip().split(":", 1) for line in lines if ":" in line)
        names = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
        return tuple(int(facts[name]) for name in names)

    def size(self):
        return self.area()[2:]

    def shown(self):
        """Whether the window is mapped, as a minimised one is not."""
        return "Map State: IsViewable" in self.desktop.run("xwininfo", "-id", self.id)

    def focus(self):
        # Without a manager there is no active window, only the server's input focus.
        asked, given = (("getactivewindow", "windowactivate") if self.desktop.managed
                        else ("getwindowfocus", "windowfocus"))

        def has_focus():
            if self.desktop.run("xdotool", asked) == self.id:
                return True
            self.desktop.run("xdotool", given, self.id)
            return False

        wait_until(has_focus, "the window to take the focus")

    def press(self, *keys):
        """Keys by their X names: "Return", "F11", "shift+a"."""
        self.focus()
        self.desktop.run("xdotool", "key", "--delay", "60", *keys)

    def type(self, text):
        self.focus()
        self.desktop.run("xdotool", "type", "--delay", "30", text)

    def click(self, x, y, button=1):
        self.focus()
        left, top, _, _ = self.area()
        self.desktop.run("xdotool", "mousemove", left + x, top + y, "click", button)

    def close(self):
        """As the frame's close button does."""
        self.desktop.run("wmctrl", "-i", "-c", self.id)

    def screenshot(self, name=None):
        """An RGB image of the Python Imaging Library."""
        left, top, width, height = self.area()
        image = ImageGrab.grab((left, top, left + width, top + height),
                               xdisplay=self.desktop.display).convert("RGB")
        if name:
            (BUILD / "screenshots").mkdir(exist_ok=True)
            image.save(BUILD / "screenshots" / f"{name}.png")
        return image

    def wait_for_picture(self, condition, name):
        """Waits until the condition holds of a screenshot, which is kept under `name` either way.

        A failure says what the last screenshot held, since a later attempt overwrites the file."""
        last = None

        def holds():
            nonlocal last
            last = self.screenshot()
            return condition(last)

        def described():
            most_listed = 4
            width, height = last.size
            colours = last.getcolors(most_listed)
            return (f"the picture {name!r}; the last was {width}x{height}, drawn within "
                    f"{last.getbbox()}, " +
                    (f"in the colours {sorted(colours, reverse=True)}" if colours
                     else f"in more than {most_listed} colours"))

        try:
            wait_until(holds, described)
        finally:
            image = self.screenshot(name)
        return image


class Program:
    """A running program, with everything that it starts. A crash of it is recorded as it ends
    (crashes.py), whatever the test then makes of it; `described` names it there. `sent` are the
    signals that the test has it sent, which end it as intended."""

    # Every program started and not yet disposed of, for the end of a test that runs out of time,
    # after which no other starts. The lock guards both.
    _undisposed = set()
    _out_of_time = False
    _started = threading.RLock()

    def __init__(self, command, folder, environment, described, sent=()):
        self._output = tempfile.TemporaryFile()
        self._described = described
        self._logs = Path(folder) / "logs"
        self._earlier_logs = set(self._logs.glob("*.log"))
        self._sent = set(sent)  # and those that dispose sent
        self._judged = False
        self._judged_bytes = 0  # of the output when it was judged
        self._failed_left_behind = set()  # the names of those that ended with an exit code
        self._left_behind_judged = False
        # Held while the program is judged and while its output is put away, which the end of a
        # test that runs out of time may do from another thread.
        self._judging = threading.Lock()
        with Program._started:
            if Program._out_of_time:
                raise RuntimeError("the test has run out of time: no program starts now")
            self.process = subprocess.Popen(command, cwd=folder, env=environment,
                                            stdin=subprocess.DEVNULL, stdout=self._output,
                                            stderr=subprocess.STDOUT, start_new_session=True)
            Program._undisposed.add(self)
            self._start = _stat(self.process.pid)[5]

    def running(self):
        return self.process.poll() is None

    def send(self, ending):
        """Sends the program a signal that the test means to end it by, which is then no crash."""
        self.expect(ending)
        self.process.send_signal(ending)

    def expect(self, ending):
        """Notes that what the test asks for ends the program by the signal, as Wine's end of the
        session ends a program that is still there by SIGKILL."""
        self._sent.add(ending)

    def wait(self):
        """The exit code."""
        wait_until(lambda: not self.running(), lambda: f"the program to end:\n{self.output()}")
        self._judge()
        return self.process.returncode

    def _judge(self):
        with self._judging:
            if self._judged:
                return
            self._judged = True
            self._judged_bytes = self._output_size()
            verdict = crashes.judge(self.process.returncode, self.output(), self._sent,
                                    self._logged())
            if verdict:
                crashes.record(self._described, verdict)

    def _logged(self):
        return "".join(file.read_text(encoding="utf-8", errors="replace")
                       for file in set(self._logs.glob("*.log")) - self._earlier_logs)

    def output(self):
        """Standard output and error so far; after `dispose`, all that the program printed."""
        if self._output.closed:
            return self._printed
        return self._printed_since(0)

    def _output_size(self):
        return os.fstat(self._output.fileno()).st_size

    def _printed_since(self, start):
        descriptor = self._output.fileno()
        return os.pread(descriptor, os.fstat(descriptor).st_size - start, start).decode(
            errors="replace")

    def dispose(self):
        # What the program left behind and has ended has ended before the signals that follow.
        if not self.running():
            self._wait_for_left_behind()
        self._reap_left_behind(set(self._sent))
        # First a signal that gives a moment to end: a program of the coverage build writes its
        # counts on SIGUSR2, which SIGKILL would lose. SIGTERM is the programs' own, a request to
        # quit that a test may make; the Windows build has no counts to write.
        first = signal.SIGTERM if WINDOWS else signal.SIGUSR2
        for ending in (first, signal.SIGKILL):
            if self.running():
                self._sent.add(ending)
            try:
                os.killpg(self.process.pid, ending)
            except ProcessLookupError:
                break
            if ending == first:
                try:
                    self.process.wait(2)
                except subprocess.TimeoutExpired:
                    pass
        self.process.wait()
        self._end_left_behind()
        self._judge()
        self._judge_left_behind(group_sent={first, signal.SIGKILL})
        with self._judging:
            self._printed = self.output()
            self._output.close()
        with Program._started:
            Program._undisposed.discard(self)

    def _left_behind(self):
        """(id, name, ended) of each process of ours that the program left behind and that is now
        this process's child: those in its group and, under Wine, which gives a session of its own
        to each program that it starts without a console, whatever has one, started since the
        program and not another program's own."""
        with Program._started:
            programs = {program.process.pid for program in Program._undisposed}
        return [(child, OUR_PROCESSES[name], ended)
                for child, name, group, session, start, ended in _children()
                if child not in programs and child != self.process.pid and start >= self._start
                and name in OUR_PROCESSES
                and (group == self.process.pid or WINDOWS and session == child)]

    def _end_left_behind(self):
        """Kills what the program left behind outside its group, as Wine's programs are, which the
        signals to the group have not ended."""
        for child, _, ended in self._left_behind():
            if not ended:
                with contextlib.suppress(ProcessLookupError):
                    os.kill(child, signal.SIGKILL)

    def _wait_for_left_behind(self):
        limit = Limit(LEFT_BEHIND_SECONDS)
        while not all(ended for _, _, ended in self._left_behind()) and limit.left():
            time.sleep(0.05)

    def _reap_left_behind(self, sent):
        """Judges how each program that the program left behind and that has ended ended, by the
        signals in `sent` as the test's own, and SIGKILL too once the test has run out of time.
        Our programs log when they stop a child of theirs, which under Wine may end by SIGKILL:
        Wine kills a process that does not end at once when it is told to."""
        stopped = {RELAY if RELAY in line else GAME
                   for line in crashes.STOPPED.findall(self._logged())} if WINDOWS else set()
        with Program._started:
            if Program._out_of_time:
                sent.add(signal.SIGKILL)
            for child, name, ended in self._left_behind():
                if not ended:
                    continue
                try:
                    _, status = os.waitpid(child, 0)
                except ChildProcessError:  # waited for meanwhile by the end of a test out of time
                    continue
                code = os.waitstatus_to_exitcode(status)
                if code:
                    self._failed_left_behind.add(name)
                if verdict := crashes.judge(code, "", sent | ({signal.SIGKILL} if name in stopped
                                                               else set())):
                    crashes.record(self._described, (*verdict[:2], name))

    def _judge_left_behind(self, group_sent):
        """Once the program has ended, with the signals in `group_sent` sent to its group: judges
        how the rest of what it left behind ended, and what was printed after it had ended."""
        with self._judging:
            if self._left_behind_judged:
                return
            self._left_behind_judged = True
            self._wait_for_left_behind()
            self._reap_left_behind(self._sent | group_sent)
            # Printed by a program left behind, which an abort's line names, or else the one that
            # failed, if only one did.
            verdict = crashes.judge(None, self._printed_since(self._judged_bytes))
            if verdict and verdict[0] == crashes.CRASH:
                failed = self._failed_left_behind
                who = verdict[2] or (next(iter(failed)) if len(failed) == 1 else None)
                crashes.record(self._described if who else
                               f"a program that {self._described} left behind",
                               (*verdict[:2], who))


def end_in_time(seconds):
    """Ends the test after that long, so that CTest's own limit, which ends it unjudged, is never
    reached: a crash in it would be lost, and might then pass at the retry. Every program still
    there is killed, every one is judged, and the desktops are closed."""
    def give_up():
        print(f"the test had not ended after {seconds} s: its programs are killed and judged",
              file=sys.stderr)
        try:
            with Program._started:
                Program._out_of_time = True
                undisposed = list(Program._undisposed)
            for program in undisposed:
                program._reap_left_behind(set(program._sent))
                if program.running():
                    program.expect(signal.SIGKILL)
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(program.process.pid, signal.SIGKILL)
                program.process.wait()
                program._end_left_behind()
                program._judge()
                program._judge_left_behind(group_sent={signal.SIGKILL})
            for desktop in list(Desktop.opened):
                with contextlib.suppress(Exception):
                    desktop.close()
        finally:
            # Whatever the test's own thread does meanwhile, the test fails.
            sys.stdout.flush()
            sys.stderr.flush()
            os._exit(1)

    timer = threading.Timer(seconds, give_up)
    timer.daemon = True
    timer.start()


# The test ends itself this long before CTest's limit, after its waits have given up and before
# CTest would end it unjudged.
KEPT_FOR_JUDGING_SECONDS = 30

if "HALVORN_TEST_SECONDS" in os.environ:
    end_in_time(float(os.environ["HALVORN_TEST_SECONDS"]) - KEPT_FOR_JUDGING_SECONDS)


class SystemTest(unittest.TestCase):
    """Each case gets `self.folder`, and in it `self.installation` and `self.store` (the profiles)."""

    SCREEN = (1920, 1080)
    WINDOW_MANAGER = True

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(cls.SCREEN, cls.WINDOW_MANAGER)
        cls.addClassCleanup(cls.desktop.close)

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="halvorn-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.installation = self.folder / "Halvorn"
        shutil.copytree(BUILD / "bin", self.installation)
        self.store = self.folder / "store"
        self.started = []  # (name, Program) of each program that the case started

        home = self.folder / "home"
        home.mkdir()
        inherited = {name: value for name, value in self.desktop.environment.items()
                     if not name.startswith("XDG_")}
        self.environment = dict(inherited, HOME=str(home), SDL_AUDIO_DRIVER="dummy",
                                TREVIK_RECOMPS_DIR=native_path(self.store))
        if "TSAN_OPTIONS" in self.environment:
            # The game ends at once on purpose, its guest threads still there (QorApp::OnClosing):
            # ThreadSanitizer would call every one of them leaked.
            self.environment["TSAN_OPTIONS"] += ":report_thread_leaks=0"

    def install_game_files(self):
        """As if the sample disc had been extracted."""
        shutil.copytree(BUILD / "sample_disc", self.installation / "assets")

    def start(self, name, *arguments, **environment):
        """Starts a program of the installation; it is killed when the case ends."""
        command = [str(self.installation / program_file(name)), *map(str, arguments)]
        program = Program(["wine", *command] if WINDOWS else command, self.installation,
                          dict(self.environment, **environment), f"{name} in {self.id()}")
        self.addCleanup(program.dispose)
        self.started.append((name, program))
        return program

    def assert_ends_well(self, program):
        """Waits for the program to end with exit code 0; if it does not, shows what it printed and
        the installation's logs."""
        code = program.wait()
        self.assertEqual(code, 0, f"{program.output()}\n{self.log()}")

    def make_unchangeable(self, path):
        """Lets no program delete, replace or write `path` until the case ends. It takes root: the
        file system's immutable flag holds for every user."""
        subprocess.run(["chattr", "+i", str(path)], check=True)
        self.addCleanup(subprocess.run, ["chattr", "-i", str(path)], check=True)

    def log_names(self, files="*.log"):
        """The names of the installation's matching log files, oldest first."""
        return sorted(file.name for file in (self.installation / "logs").glob(files))

    def log(self, files="*.log"):
        """The text of the installation's matching log files, oldest first."""
        folder = self.installation / "logs"
        return "".join((folder / name).read_text(encoding="utf-8", errors="replace")
                       for name in self.log_names(files))

    def wait_for_log(self, text, files="*.log", count=1, seconds=PATIENCE_SECONDS):
        """On failure, shows the log and what each program that the case started printed."""
        def shown():
            printed = "".join(f"--- printed by {name}\n{program.output()}"
                              for name, program in self.started)
            return f"{text!r} in the log:\n{self.log(files)}{printed}"

        wait_until(lambda: self.log(files).count(text) >= count, shown, seconds)


def run_alone(case):
    """Runs the one case of a script's SystemTest class, `runTest`; exits with its failure."""
    case.setUpClass()
    try:
        result = case().run()
    finally:
        case.doClassCleanups()
    for _, trouble in result.errors + result.failures:
        sys.exit(trouble)


def main():
    only = os.environ.get("HALVORN_ONLY")
    unittest.main(argv=sys.argv + (["-k", only] if only else []))
