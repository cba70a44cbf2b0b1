"""The Controls page of the real launcher, from a key press to the options file."""

from launcher_driver import ACCENT, LauncherTest
from system import main

GREEN_FRET_CHIP = (950, 376)
MICROPHONE_ROW = (200, 370)
MICROPHONE_DOT = (54, 370)


class ControlsTest(LauncherTest):
    def test_f11_is_bound_like_any_key_and_the_microphone_is_shown(self):
        self.install_game_files()
        self.create_profile()
        window = self.open_ready(options='launcher_language = 1\nusb_microphone_1 = "default"\n')
        self.wait_for_launcher_log("controllers at the start: none")
        self.press_for_page("q", "Settings: Display")
        self.press_for_page("q", "Controls")
        window.click(*GREEN_FRET_CHIP)
        window.wait_for_picture(lambda picture: picture.getpixel(GREEN_FRET_CHIP)[1] > 100,
                                "controls_key")
        window.press("F11")
        self.wait_for_option('keybind_a = "F11"')
        self.assertIn("launcher_ui_fullscreen = false", self.options())

        window.click(*MICROPHONE_ROW)
        window.wait_for_picture(lambda picture: picture.getpixel(MICROPHONE_DOT) == ACCENT,
                                "controls_microphone")


if __name__ == "__main__":
    main()
