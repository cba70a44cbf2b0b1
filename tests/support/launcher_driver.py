"""Drives the real launcher: see tests/system/launcher_shell_test.py for examples."""

from system import LAUNCHER, SystemTest, wait_until

ACCENT = (0xC5, 0xDC, 0x3A)
LAUNCHER_LOG = "launcher_*.log"


class LauncherTest(SystemTest):
    """On this screen the window is 1280 x 760 at UI scale 1, so design pixels are screen pixels."""

    def options(self):
        """The text of the options file."""
        return (self.installation / "halvorn_options.toml").read_text(encoding="utf-8")

    def wait_for_option(self, line):
        wait_until(lambda: f"\n{line}\n" in self.options(),
                   lambda: f"{line} in {self.options()}the logs:\n{self.logs()}")

    def create_profile(self):
        """Without one, the launcher would open on the question who is playing."""
        folder = self.store / "profiles" / "player"
        folder.mkdir(parents=True)
        (folder / "profile.toml").write_text('schema = 1\nname = "Player"\n')
        (self.store / "store.toml").write_text('schema = 1\ncurrent = "player"\n')

    def open_launcher(self, *arguments, options="", **environment):
        """Starts it in a window, and sets `self.launcher` and `self.window`.

        `options` are further lines for the options file, which is written only if there is none.
        """
        file = self.installation / "halvorn_options.toml"
        if not file.exists():
            file.write_text("launcher_ui_fullscreen = false\nlauncher_check_updates = false\n"
                            + options, encoding="utf-8")
        self.launcher = self.start(LAUNCHER, *arguments, **environment)

        def window():
            found = self.desktop.find_window(f"^{LAUNCHER}$")
            if not found and not self.launcher.running():
                raise AssertionError(
                    f"the launcher ended without a window; the logs:\n{self.logs()}")
            return found

        self.window = wait_until(window, lambda: f"the launcher's window; the logs:\n{self.logs()}")
        self.window.focus()
        return self.window

    def open_ready(self, *arguments, **environment):
        """The launcher, once it takes presses: under Wine one before the window has its focus is
        lost. The game that writes the list of achievements may take the focus for a moment, and
        the list is written on a thread of its own, before or after the window has its focus. A
        launcher started again finds the list there and writes none; its focus is in its own log,
        not in those of the launchers before it."""
        earlier = set(self.log_names(LAUNCHER_LOG))
        window = self.open_launcher(*arguments, **environment)

        def ready(log):
            own = "".join(self.log(name) for name in self.log_names(LAUNCHER_LOG)
                          if name not in earlier)
            return ("achievements: the list written" in log
                    and own.rfind("focus back") > own.rfind("focus lost"))

        self.wait_for_launcher(ready, "the list of achievements written and the window's focus")
        return window

    def wait_for_launcher_log(self, text, count=1):
        self.wait_for_launcher(lambda log: log.count(text) >= count, repr(text))

    def wait_for_launcher(self, holds, what):
        """Waits until the launcher's log holds. On failure, shows `logs()`."""
        wait_until(lambda: holds(self.log(LAUNCHER_LOG)),
                   lambda: f"{what} in the launcher's log; the logs:\n{self.logs()}")

    def logs(self):
        """Every log of the installation, a game's telling why it ended, and what the launcher
        printed, which holds what the games it started printed."""
        found = sorted((self.installation / "logs").glob("*.log"))
        text = "".join(f"--- {file.name}\n{self.log(file.name)}" for file in found)
        launcher = getattr(self, "launcher", None)
        return text + (f"--- printed\n{launcher.output()}" if launcher else "")

    def press_for_page(self, key, page):
        """Presses a key, and waits until the log says that the page has opened once more."""
        line = f"page: {page}\n"
        count = self.log(LAUNCHER_LOG).count(line)
        self.window.press(key)
        self.wait_for_launcher_log(line, count + 1)

    def close_launcher(self):
        self.window.close()
        try:
            self.assertEqual(self.launcher.wait(), 0, self.launcher.output())
        except AssertionError:
            print(f"The launcher's log:\n{self.log(LAUNCHER_LOG)}")
            raise
