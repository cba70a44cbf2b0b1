"""From a disc image to Play and back, through the real launcher."""

import shutil
import signal
import subprocess
import time
import tomllib

from drag_and_drop import drop_file
from launcher_driver import ACCENT, LAUNCHER_LOG, LauncherTest
from system import BUILD, GAME, LAUNCHER, TITLE_ID, WINDOWS, main, program_file, wait_until

ERROR_RED = (0xF0, 0x7B, 0x6B)
WARNING_FILL = (0x3A, 0x1F, 0x1C)

# Places in a window of 1280 x 760.
PLAY_BUTTON = (66, 556)
NOTICE = (62, 126)
MAIN_BUTTON = (76, 615)  # Above the lower extract button.
EXTRACT_BUTTON = (66, 648)
BADGE = (84, 100)  # The last step's.


def count_pixels(image, color):
    return sum(count for count, value in image.getcolors(1 << 24) if value == color)


def wait_for_pixel(window, place, color, name):
    return window.wait_for_picture(lambda image: image.getpixel(place) == color, name)


class GameTest(LauncherTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.create_profile()
        self.game = self.installation / program_file(GAME)

    def play(self, *arguments):
        self.open_launcher(*arguments)
        wait_for_pixel(self.window, PLAY_BUTTON, ACCENT, "play_page")
        self.window.press("Return")

    def play_scripted_game(self, *arguments):
        shutil.copy(BUILD / "tests" / program_file("scripted_game"), self.game)
        self.play(*arguments)
        wait_until((self.installation / "started").exists, "the game to start")

    def show_game_window(self):
        (self.installation / "show").touch()
        self.wait_for_launcher_log("the game's window is on screen: the launcher hides")
        wait_until(lambda: not self.desktop.find_window(f"^{LAUNCHER}$"), "the launcher to hide")

    def wait_for_game_window_to_go(self):
        wait_until(lambda: not self.desktop.find_window("^Scripted game$"), "the game to end")


class PlayTest(GameTest):
    def test_the_launcher_makes_way_for_the_game_and_comes_back_with_its_error(self):
        # The second launcher argument stands in quotes on the command line, so it is no launcher's.
        self.play_scripted_game("--game_data_root", "a b", "--launcher_update_url=x",
                                "--launcher_x quoted", "-v")
        self.assertEqual((self.installation / "started").read_text(),
                         "--game_data_root\na b\n--launcher_x quoted\n-v\n")
        self.show_game_window()

        (self.installation / "exit").write_text("3")
        self.wait_for_launcher_log("the game exited (code 0x00000003)")
        self.wait_for_launcher_log("back: in front")
        self.window = self.desktop.window(f"^{LAUNCHER}$")
        wait_for_pixel(self.window, NOTICE, WARNING_FILL, "play_page_after_an_error")

        (self.installation / "exit").write_text("0")
        self.window.press("Return")
        self.wait_for_launcher_log("the game exited (code 0x00000000)")

    def test_the_game_does_not_outlive_a_killed_launcher(self):
        self.play_scripted_game()
        self.show_game_window()
        self.launcher.send(signal.SIGKILL)
        self.wait_for_game_window_to_go()

    def test_a_close_request_spares_the_game_and_keeps_its_play_time(self):
        self.play_scripted_game()
        played = self.store / "profiles" / "player" / "games" / f"{TITLE_ID}.toml"
        time.sleep(11)  # Shorter runs leave no trace.
        self.window.close()
        self.wait_for_launcher_log("closing asked while the game runs (the window was closed)")
        self.assertGreaterEqual(tomllib.loads(played.read_text())["seconds"], 10)
        self.show_game_window()
        self.assertTrue(self.launcher.running())

        if WINDOWS:
            before = played.read_text()
            time.sleep(2)
            self.launcher.expect(signal.SIGKILL)
            self.desktop.run("wine", "wineboot", "--end-session")
            self.wait_for_launcher_log("the session ends")
            wait_until(lambda: played.read_text() != before, "the play time at the session's end")
        else:
            self.launcher.send(signal.SIGTERM)
            self.wait_for_launcher_log("closing asked while the game runs (Windows asked)")
            (self.installation / "exit").write_text("0")
            self.assertEqual(self.launcher.wait(), 0, self.launcher.output())
            log = self.log(LAUNCHER_LOG)
            exited = log.find("the game exited (code 0x00000000)")
            self.assertTrue(0 <= exited < log.find("closing: Windows asked"), log)

    def test_the_real_game_runs_to_its_end(self):
        self.play("--sample_frames=20")
        self.wait_for_launcher_log("the game exited (code 0x00000000)")
        self.assertIn("[kestrane] renderer on:", self.log())

    def test_a_missing_game_program_is_reported(self):
        self.game.unlink()
        self.play()
        self.wait_for_launcher_log(f"error shown: {self.game.name} was not found next to {LAUNCHER}.")
        self.dismiss_the_failed_start()

    def test_a_game_program_that_cannot_start_is_reported_by_its_error_number(self):
        self.game.write_text("neither a program nor executable")
        self.play()
        self.wait_for_launcher_log("error shown: CreateProcess: ")
        # The system's own words go to the log alone.
        log = self.log(LAUNCHER_LOG)
        self.assertRegex(log, r"the game could not be started: \S")
        self.assertRegex(log, r"error shown: CreateProcess: \d+\n")
        self.dismiss_the_failed_start()

    def dismiss_the_failed_start(self):
        def dismiss_the_box():
            self.desktop.run("xdotool", "key", "Escape")
            return "the game did not start" in self.log(LAUNCHER_LOG)

        wait_until(dismiss_the_box, "the error box to close")
        self.assertTrue(self.launcher.running())


class ProfileAtPlayTest(GameTest):
    """What the game earns must reach the profile that the launcher shows, or the player hears of
    it first."""

    def setUp(self):
        super().setUp()
        shutil.copy(BUILD / "tests" / program_file("scripted_game"), self.game)
        second = self.store / "profiles" / "second"
        second.mkdir(parents=True)
        (second / "profile.toml").write_text('name = "Second"\ncreated = 1\n')

    def wait_for_settled_picture(self, before, name):
        """Once what replaces `before` has faded in."""
        self.window.wait_for_picture(
            lambda image: image != before and image == self.window.screenshot(), name)

    def end_the_game(self, count=1):
        wait_until((self.installation / "started").exists, "the game to start")
        (self.installation / "exit").write_text("0")
        self.wait_for_launcher_log("the game exited (code 0x00000000)", count)
        for file in ("started", "exit"):
            (self.installation / file).unlink()

    def profiles(self):
        return sorted(profile.name for profile in (self.store / "profiles").iterdir())

    def seconds_played(self, profile):
        """Once the launcher has written the session's play time, which it does after it logs the
        game's end."""
        played = self.store / "profiles" / profile / "games" / f"{TITLE_ID}.toml"
        wait_until(played.exists, f"the play time of {profile}")
        return tomllib.loads(played.read_text())["seconds"]

    def test_a_profile_that_another_launcher_deleted_stays_deleted(self):
        """Deleted while the game plays as it: neither the session's play time nor the next start
        brings it back, and the launcher and the next session go on as the profile that the store
        names."""
        self.open_launcher()
        wait_for_pixel(self.window, PLAY_BUTTON, ACCENT, "play_page")
        self.window.press("Return")
        wait_until((self.installation / "started").exists, "the game to start")
        time.sleep(11)  # Shorter runs leave no trace.
        # As another launcher deletes it: the folder goes, and the store names another.
        shutil.move(self.store / "profiles" / "player", self.folder / "recycled")
        (self.store / "store.toml").write_text('schema = 1\ncurrent = "second"\n')
        self.end_the_game()
        self.wait_for_launcher_log("player is gone; nothing is counted while it is away")
        self.wait_for_launcher_log("the current profile is second now")
        self.assertEqual(self.profiles(), ["second"])

        wait_for_pixel(self.window, PLAY_BUTTON, ACCENT, "play_page_as_second")
        self.window.press("Return")
        wait_until((self.installation / "started").exists, "the game to start again")
        time.sleep(11)
        self.end_the_game(count=2)
        self.assertEqual(self.profiles(), ["second"])
        self.assertGreaterEqual(self.seconds_played("second"), 10)

    def test_play_while_the_profiles_cannot_be_read_asks_first(self):
        (self.store / "store.toml").unlink()
        (self.store / "store.toml" / "in the way").mkdir(parents=True)
        # In the longest of the languages.
        self.open_launcher(options="launcher_language = 3\n")
        play_page = wait_for_pixel(self.window, NOTICE, WARNING_FILL, "play_store_unreadable")
        # The header leads to the profiles, which say what they can of themselves.
        self.press_for_page("p", "Profiles")
        self.wait_for_settled_picture(play_page, "profiles_store_unreadable")
        self.press_for_page("Escape", "Play")
        self.window.press("Return")
        self.wait_for_launcher_log("Play: asked first, since the profile cannot be read: ")
        self.wait_for_settled_picture(play_page, "play_store_unreadable_question")
        self.assertFalse((self.installation / "started").exists())
        self.window.press("Right", "Return")
        self.end_the_game()


# Windows has no session without a window manager.
if not WINDOWS:
    class BareServerTest(GameTest):
        """An X server with no window manager, which keeps no list of windows and activates none."""

        WINDOW_MANAGER = False

        def test_the_launcher_makes_way_for_the_game_and_takes_the_focus_back(self):
            self.play_scripted_game()
            self.show_game_window()
            (self.installation / "exit").write_text("0")
            self.wait_for_launcher_log("back: in front, with the keyboard focus")
            window = self.desktop.window(f"^{LAUNCHER}$")
            self.assertEqual(self.desktop.run("xdotool", "getwindowfocus"), window.id)


class InstallTest(LauncherTest):
    def setUp(self):
        super().setUp()
        self.create_profile()

    def choose_image(self, image):
        wait_for_pixel(self.window, MAIN_BUTTON, ACCENT, "install_welcome")
        self.window.press("Return")
        self.window.wait_for_picture(lambda shot: shot.getpixel(MAIN_BUTTON) != ACCENT, "install_image")
        drop_file(self.window, image)

    def extract_sample(self):
        wait_for_pixel(self.window, EXTRACT_BUTTON, ACCENT, "install_valid_image")
        self.window.press("Return")

    def wait_for_red(self, name):
        self.window.wait_for_picture(lambda shot: count_pixels(shot, ERROR_RED) > 20, name)

    def test_a_dropped_image_is_installed(self):
        self.open_launcher()
        self.choose_image(BUILD / "sample.iso")
        self.extract_sample()
        extracted = wait_for_pixel(self.window, MAIN_BUTTON, ACCENT, "install_extracted")
        subprocess.run(["diff", "-r", BUILD / "sample_disc", self.installation / "assets"], check=True)

        self.window.press("Return")
        self.window.wait_for_picture(lambda shot: shot.getpixel(BADGE) != extracted.getpixel(BADGE),
                                     "install_ready")
        self.window.press("f")
        self.wait_for_launcher_log("page: Settings: Display")

    def test_a_bad_image_and_a_failed_extraction_can_be_recovered_from(self):
        other_title = self.folder / "Other game.iso"
        other_title.write_bytes((BUILD / "sample.iso").read_bytes().replace(b"HV\0\1", b"XY\0\7"))
        self.install_game_files()
        shutil.rmtree(self.installation / "assets" / "about")
        (self.installation / "assets" / "about").write_text("in the way of a folder")

        self.open_launcher("--launcher_first_run")
        self.choose_image(other_title)
        self.wait_for_red("install_other_title")
        drop_file(self.window, BUILD / "sample.iso")
        self.extract_sample()
        self.wait_for_red("install_failed")

        (self.installation / "assets" / "about").unlink()
        self.window.press("Escape")
        self.extract_sample()
        wait_until((self.installation / "assets" / "about" / "readme.txt").exists, "the second try")


main()
