"""The Settings and Mods pages of the real launcher, from a key press to the options file."""

from launcher_driver import ACCENT, LauncherTest
from system import GAME, main

FIRST_CATEGORY_DOT = (36, 207)
CATEGORY_HEIGHT = 46
RING_TOPS = (238, 286, 334, 438)  # Of the Display rows, from the second down to the frame rate.
WHITE = (255, 255, 255)


class SettingsTest(LauncherTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.create_profile()

    def look_at_category(self, position, name):
        """Keeps a picture of the page once the dot marks that category."""
        x, y = FIRST_CATEGORY_DOT
        dot = (x, y + position * CATEGORY_HEIGHT)
        self.window.wait_for_picture(lambda picture: picture.getpixel(dot) == ACCENT, name)

    def test_changes_made_with_the_keyboard_reach_the_file(self):
        window = self.open_ready(options="launcher_language = 1\n")
        self.press_for_page("q", "Settings: Display")
        self.look_at_category(0, "settings_opened")
        for top in RING_TOPS:  # One at a time: a busy machine can merge presses of the same key.
            window.press("Down")
            window.wait_for_picture(lambda picture: picture.getpixel((700, top)) == WHITE,
                                    "settings_row")
        window.press("Return", "Right")
        self.wait_for_option("halvorn_frame_rate = 72")
        self.look_at_category(0, "settings_display")

        window.press("Return", "Left")
        self.press_for_page("Down", "Settings: Graphics")
        window.press("Right", "Return", "Right", "Return")
        self.wait_for_option("kestrane = false")
        self.wait_for_option("draw_resolution_scale_x = 2")
        self.look_at_category(1, "settings_xenos")

        window.press("Left")
        for category in ("Effects", "Audio", "Game"):
            self.press_for_page("Down", f"Settings: {category}")
        window.press("Right", "Return", "Left")
        self.wait_for_option("launcher_language = 3")
        self.look_at_category(4, "settings_german")

        for page in ("Controls", "Mods: Highway"):
            self.press_for_page("q", page)
        self.look_at_category(0, "mods_highway")

    def test_the_game_loads_what_was_saved_whatever_a_device_is_called(self):
        device = r'audio_output_device = "A \"b\" \\ # c\u000Amonitor = 2"'
        self.open_launcher(options=f"{device}\nuser_language = 4\nanisotropic_override = 2\n")
        self.close_launcher()
        self.assertIn("# Halvorn Launcher options", self.options())
        self.wait_for_option(device)

        self.assert_ends_well(self.start(GAME, "--achievements_cache_only=true"))
        self.assertRegex(self.log(), r"\[options\] monitor=1 .* anisotropic=2 .* language=4 ")


if __name__ == "__main__":
    main()
