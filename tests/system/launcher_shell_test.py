"""The launcher's window, frame and main loop, whatever its pages show."""

import signal

from launcher_driver import ACCENT, LAUNCHER_LOG, LauncherTest
from system import WINDOWS, main, wait_until

UNDERLINE_ROW = 70
FULL_SCREEN_PLAY = (100, 790)  # Where the Play button lies at that size alone.


def underline(picture):
    """The columns in which the lit tab is underlined."""
    return [x for x in range(picture.width) if picture.getpixel((x, UNDERLINE_ROW)) == ACCENT]


def asks_a_question(picture):
    # Only a confirmation has the accent just below and right of the middle.
    return any(picture.getpixel((860, y)) == ACCENT for y in range(380, 440))


class ShellTest(LauncherTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.create_profile()


class SmallScreenTest(ShellTest):
    SCREEN = (1366, 728)

    def test_the_window_fits_the_screen_and_its_size_is_kept(self):
        self.open_launcher()
        self.wait_for_launcher_log("window 1128x669 on a 1366x728 work area at 100 %\n")
        self.wait_for_launcher_log("page: Play")
        self.close_launcher()
        self.assertRegex(self.log(LAUNCHER_LOG), "(?s)window was closed.*options saved.*] closed")
        self.assertIn("launcher_ui_width = 1128\n", self.options())


class FrameTest(ShellTest):
    def test_keys_and_clicks_change_the_tab(self):
        window = self.open_ready()
        picture = window.wait_for_picture(underline, "launcher_frame")
        self.assertEqual(picture.size, (1280, 760))
        play_tab = underline(picture)
        self.assertEqual(picture.getpixel((play_tab[9], 71)), ACCENT)
        self.assertNotEqual(picture.getpixel((play_tab[9], 72)), ACCENT)
        red, green, _ = picture.getpixel((925, 400))
        self.assertGreater(red, green + 30, "the artwork's red horn")

        self.press_for_page("q", "Settings: Display")
        window.wait_for_picture(lambda p: min(underline(p), default=0) > 800, "launcher_last_tab")
        for page in ("Play", "DLC", "Achievements", "Mods: Highway"):
            self.press_for_page("e", page)
        window.click(play_tab[9], 36)
        self.wait_for_launcher_log("page: Play", count=3)

    def test_quitting_needs_a_deliberate_answer(self):
        window = self.open_ready()
        window.press("Escape")
        window.wait_for_picture(asks_a_question, "launcher_quit")
        window.press("Return")
        wait_until(lambda: not asks_a_question(window.screenshot()), "the question to go")
        self.assertNotIn("closing", self.log(LAUNCHER_LOG))

        window.press("Escape")
        window.wait_for_picture(asks_a_question, "launcher_quit")
        window.press("Right", "Return")
        self.assert_ends_well(self.launcher)
        self.assertNotIn("Play: starting", self.log(LAUNCHER_LOG))

    def test_full_screen_is_saved_at_once(self):
        window = self.open_ready()
        window.press("F11")
        self.wait_for_launcher_log("fullscreen on")
        wait_until(lambda: "launcher_ui_fullscreen = true" in self.options(), "the option")
        window.wait_for_picture(
            lambda p: p.size == self.SCREEN and p.getpixel(FULL_SCREEN_PLAY) == ACCENT, "launcher_full")

    def test_full_screen_on_a_steam_deck_leaves_the_option_alone(self):
        window = self.open_ready(SteamDeck="1")
        self.wait_for_launcher_log("at 100 %, fullscreen")
        for state in ("off", "on"):
            window.press("F11")
            self.wait_for_launcher_log(f"fullscreen {state}")
        self.close_launcher()
        self.assertIn("launcher_ui_fullscreen = false", self.options())

    def test_a_full_screen_key_whose_save_fails_holds_up_no_close(self):
        window = self.open_ready()
        # Nothing can replace the options file while a folder has its temporary name.
        (self.installation / "halvorn_options.toml.tmp").mkdir()
        window.press("F11")
        self.wait_for_launcher_log("fullscreen on")
        if WINDOWS:
            window.close()
        else:
            self.launcher.send(signal.SIGTERM)
        self.assert_ends_well(self.launcher)
        log = self.log(LAUNCHER_LOG)
        self.assertIn("the options could not be saved", log)
        self.assertNotIn("error shown", log)
        self.assertIn("] closed", log)


if __name__ == "__main__":
    main()
