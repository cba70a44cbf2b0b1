"""A new player's way through the launcher: the first profile, and the achievements' first reading."""

from launcher_driver import ACCENT, LauncherTest
from system import main, wait_until

CREATE_BUTTON = (890, 570)


class ProfilesTest(LauncherTest):
    def test_the_first_profile_gets_the_games_achievements(self):
        self.install_game_files()
        window = self.open_launcher()
        self.wait_for_launcher_log("achievements: the list written")
        window.type("Ana")
        window.wait_for_picture(lambda image: image.getpixel(CREATE_BUTTON) == ACCENT, "first_profile")
        window.click(*CREATE_BUTTON)
        wait_until(lambda: list(self.store.glob("games/*/**/*.info.toml")), "the store's copy")
        self.assertEqual(len(list(self.store.glob("profiles/*/profile.toml"))), 1)
        self.close_launcher()


if __name__ == "__main__":
    main()
