"""A player's first evening, from a new copy of the programs to the profile that remembers it."""

import re
import subprocess
import time
import tomllib

from drag_and_drop import drop_file
from launcher_driver import ACCENT, LAUNCHER_LOG, LauncherTest
from system import BUILD, LAUNCHER, TITLE_ID, main, wait_until

# Places in the launcher's window of 1280 x 760.
MAIN_BUTTON = (76, 615)  # Start, Continue and Play of the first run.
EXTRACT_BUTTON = (66, 648)
READY_BADGE = (84, 100)
CREATE_BUTTON = (890, 570)
PLAY_BUTTON = (66, 556)
DISPLAY_CATEGORY = (36, 207)
PAGE = (0, 80, 1280, 700)
WEEK_CHART = (56, 340, 396, 550)
# The starts of the meters of the gamerscore earned: (left, right, y).
GAME_ROW_METER = (490, 500, 299)
GAME_PAGE_METER = (222, 234, 173)

GAME_TITLE = "^Corvandel: Ostrevan$"
GAME_WINDOW = (1280, 720)
TOAST = (640, 670)  # Covered while the game shows an unlock.
CLEARED = (0x18, 0x20, 0x30)
BLACK = (0, 0, 0)

GAME_EXITED = "the game exited (code 0x00000000)"
# A shorter run than this leaves no play time behind.
COUNTED_SECONDS = 10


def accent_pixels(image, box):
    return sum(count for count, color in image.crop(box).getcolors(1 << 24) if color == ACCENT)


def partly_filled(meter):
    left, right, y = meter

    def condition(image):
        return image.getpixel((left, y)) == ACCENT and image.getpixel((right, y)) != ACCENT

    return condition


class JourneyTest(LauncherTest):
    def test_a_first_run_ends_with_the_evening_on_the_profile(self):
        self.open_for_the_first_time()
        self.install_from_the_disc_image()
        self.create_the_first_profile()
        self.choose_a_window_for_the_game()
        self.play_the_default_scene()
        self.play_after_preparing_the_pipelines()
        self.look_at_the_profile()
        self.close_launcher()

    def open_for_the_first_time(self):
        """With nothing but the programs: no options, no game files, no profile."""
        self.assertFalse((self.installation / "halvorn_options.toml").exists())
        self.assertFalse(self.store.exists())
        self.launcher = self.start(LAUNCHER)
        self.window = self.desktop.window(f"^{LAUNCHER}$")
        self.wait_for_launcher_log("window 1280x760 on a 1920x1080 work area at 100 %, fullscreen\n")
        self.wait_for_launcher_log("focus back")  # Until then a key can get lost.
        self.window.press("F11")
        self.wait_for_launcher_log("fullscreen off")
        wait_until(lambda: self.window.size() == (1280, 760), "the launcher's window")

    def install_from_the_disc_image(self):
        self.wait_for_pixel(MAIN_BUTTON, "journey_welcome")
        self.window.press("Return")
        self.window.wait_for_picture(lambda shot: shot.getpixel(MAIN_BUTTON) != ACCENT,
                                     "journey_choose_image")
        drop_file(self.window, BUILD / "sample.iso")
        self.wait_for_pixel(EXTRACT_BUTTON, "journey_valid_image")
        self.window.press("Return")
        extracted = self.wait_for_pixel(MAIN_BUTTON, "journey_extracted")
        subprocess.run(["diff", "-r", BUILD / "sample_disc", self.installation / "assets"],
                       check=True)
        self.window.press("Return")
        self.window.wait_for_picture(
            lambda shot: shot.getpixel(READY_BADGE) != extracted.getpixel(READY_BADGE),
            "journey_ready")
        self.window.press("Return")  # Play, which without a profile first asks who is playing.

    def create_the_first_profile(self):
        # The card opens with the name of the system's user, which the first key replaces.
        self.wait_for_pixel(CREATE_BUTTON, "journey_create_profile")
        self.window.type("Ana")
        self.window.screenshot("journey_first_profile")
        self.window.click(*CREATE_BUTTON)
        profiles = wait_until(lambda: list(self.store.glob("profiles/*/profile.toml")),
                              "the profile")
        self.assertEqual(len(profiles), 1)
        self.profile = profiles[0].parent
        self.assertIn('name = "Ana"', profiles[0].read_text(encoding="utf-8"))

    def choose_a_window_for_the_game(self):
        """Display mode: from borderless, on the whole screen, to a window."""
        self.wait_for_pixel(PLAY_BUTTON, "journey_profile_made")  # Once the card has gone.
        self.press_for_page("q", "Settings: Display")
        self.wait_for_pixel(DISPLAY_CATEGORY, "journey_settings")  # A key before that can get lost.
        self.window.press("Down")
        self.window.wait_for_picture(lambda shot: shot.getpixel((700, 238)) == (255, 255, 255),
                                     "journey_display_mode")
        self.window.press("Return", "Right")
        self.wait_for_option("fullscreen = false")
        self.wait_for_option("window_width = 1280")
        self.window.press("Return")
        self.window.screenshot("journey_window_chosen")
        self.press_for_page("e", "Play")  # Settings is the last tab.

    def play(self, count):
        """Plays from the Play page, and returns the game's window once it shows."""
        self.wait_for_pixel(PLAY_BUTTON, f"journey_play_{count}")
        self.window.press("Return")
        self.wait_for_launcher_log("the game's window is on screen: the launcher hides", count)
        return self.desktop.window(GAME_TITLE)

    def end_the_game(self, game, count):
        """As a player does: with the frame's close button."""
        game.close()
        self.wait_for_launcher_log(GAME_EXITED, count)
        self.wait_for_launcher_log("back: in front", count)
        self.window = self.desktop.window(f"^{LAUNCHER}$")

    def play_the_default_scene(self):
        game = self.play(1)
        started = time.monotonic()
        self.assertNotIn("pipelines: ", self.log(LAUNCHER_LOG))  # Nothing stored yet.
        # The launcher's own run of the game, for the achievements' list, came before the change.
        options = r"\[options\] .* display=window window=1280x720 .* kestrane=true "
        wait_until(lambda: re.search(options, self.log()), lambda: f"{options} in:\n{self.log()}")
        self.wait_for_log("Achievement unlocked: Sound Check")
        self.assertEqual(game.size(), GAME_WINDOW)

        def drawn_with_the_unlock(image):
            colors = image.getcolors(1 << 12)
            return colors is None and image.getpixel(TOAST) not in (CLEARED, BLACK)

        game.wait_for_picture(drawn_with_the_unlock, "journey_default_scene")
        # Play time is a matter of time: a run must last so long to be counted at all.
        wait_until(lambda: time.monotonic() - started > COUNTED_SECONDS + 1, "a counted run")
        self.end_the_game(game, 1)

    def play_after_preparing_the_pipelines(self):
        stored = self.installation / "userdata" / "cache" / "kestrane" / f"{TITLE_ID}.pipelines"
        self.assertTrue(stored.exists())
        game = self.play(2)
        log = self.log(LAUNCHER_LOG)
        self.assertIn("pipelines: no preparation stamp yet\n", log)
        self.assertRegex(log, r"pipelines: compiled after [\d.]+ s")
        self.assertTrue(stored.with_suffix(".prepared").exists())
        self.end_the_game(game, 2)

    def look_at_the_profile(self):
        playtime = tomllib.loads((self.profile / "games" / f"{TITLE_ID}.toml").read_text())
        self.assertGreaterEqual(playtime["seconds"], COUNTED_SECONDS)
        unlocks = tomllib.loads((self.profile / "achievements" / f"{TITLE_ID}.toml").read_text())
        self.assertEqual(list(unlocks["unlocked"]), ["1"])

        self.press_for_page("p", "Profiles")
        self.window.wait_for_picture(lambda shot: accent_pixels(shot, PAGE) > 5000,
                                     "journey_profiles")  # Its button to see my profile.
        self.press_for_page("Return", "Profile")
        # Today's bar of the week, full height, and the others flat.
        self.window.wait_for_picture(lambda shot: accent_pixels(shot, WEEK_CHART) > 36 * 150,
                                     "journey_profile")
        self.window.press("e")
        self.window.wait_for_picture(partly_filled(GAME_ROW_METER), "journey_profile_games")
        self.press_for_page("Return", "Profile: a game")
        self.window.wait_for_picture(partly_filled(GAME_PAGE_METER), "journey_profile_game")

    def wait_for_pixel(self, place, name):
        return self.window.wait_for_picture(lambda image: image.getpixel(place) == ACCENT, name)


main()
