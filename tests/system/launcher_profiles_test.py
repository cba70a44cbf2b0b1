"""Profiles and achievements through the real launcher: a new player, and one with a history."""

import datetime
import shutil

from launcher_driver import ACCENT, LauncherTest
from system import BUILD, TITLE_ID, main, native_path, program_file, wait_until

# Places in a window of 1280 x 760.
CREATE_BUTTON = (890, 570)
KEEP_PROFILE_BUTTON = (880, 430)
KEEP_INSTALLATION_BUTTON = (680, 430)
SECOND_GAME_ICON = (100, 360)
SECOND_GAME_BUTTON = (1150, 388)

DEFAULT_TILE = (47, 51, 30)
MARCH_5_2024 = 133541136000000000
SAVE = f"B13EBABEBABEBABE/{TITLE_ID}/slot"


def write(file, text):
    file.parent.mkdir(parents=True, exist_ok=True)
    file.write_text(text)


class ProfilesTest(LauncherTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.player = self.store / "profiles" / "player"

    def wait_for_pixel(self, place, color, name):
        self.window.wait_for_picture(lambda image: image.getpixel(place) == color, name)

    def wait_for_text(self, file, text):
        wait_until(lambda: file.exists() and text in file.read_text(), f"{text} in {file}")

    def add_game(self, title, seen, days_ago, launcher=""):
        """With five achievements, of which the player has the first three."""
        folder = self.store / "games" / title
        write(folder / "game.toml", f"name = 'Game {seen}'\nseen = {seen}\nlauncher = '{launcher}'\n")
        write(folder / "achievements" / f"{title}.info.toml", "".join(
            f"[[achievements]]\nid = {n}\ngamerscore = {n}0\nlabel.en = 'Feat {n}'\n"
            for n in range(1, 6)))
        self.unlock_three(title)
        days = [datetime.date.today() - datetime.timedelta(ago) for ago in days_ago]
        write(self.player / "games" / f"{title}.toml",
              "seconds = 7200\n[days]\n" + "".join(f"'{day}' = 3600\n" for day in days))

    def unlock_three(self, title):
        write(self.player / "achievements" / f"{title}.toml",
              "".join(f"unlocked.{n}.filetime = {MARCH_5_2024}\n" for n in (1, 2, 3)))

    def test_the_first_profile_gets_the_games_achievements(self):
        window = self.open_launcher()
        self.wait_for_launcher_log("achievements: the list written")
        window.type("Ana")
        self.wait_for_pixel(CREATE_BUTTON, ACCENT, "first_profile")
        window.click(*CREATE_BUTTON)
        wait_until(lambda: list(self.store.glob("games/*/**/*.info.toml")), "the store's copy")
        self.assertEqual(len(list(self.store.glob("profiles/*/profile.toml"))), 1)
        self.wait_for_text(self.store / "games" / TITLE_ID / "game.toml",
                           'name = "Corvandel: Ostrevan"')
        self.close_launcher()

    def test_saves_that_are_replaced_go_into_a_backup(self):
        self.create_profile()
        write(self.player / SAVE, "the profile's")
        write(self.installation / "userdata" / SAVE, "the installation's")
        window = self.open_launcher()
        self.wait_for_pixel(KEEP_PROFILE_BUTTON, ACCENT, "which_saves")
        window.click(*KEEP_INSTALLATION_BUTTON)
        wait_until((self.installation / "userdata" / "SAVES MOVED.txt").exists, "the move")
        self.assertEqual((self.player / SAVE).read_text(), "the installation's")
        backups = [file.read_text() for file in self.store.glob("backups/**/slot")]
        self.assertEqual(backups, ["the profile's"])

    def test_another_games_launcher_takes_over(self):
        other = self.folder / "other" / program_file("launcher")
        shutil.copytree(BUILD / "bin", other.parent)  # For the libraries.
        shutil.copy(BUILD / "tests" / program_file("scripted_game"), other)
        self.create_profile()
        self.add_game("00000001", seen=100, days_ago=(0, 1))
        self.add_game("00000002", seen=200, days_ago=(2, 3), launcher=native_path(other))
        window = self.open_launcher()
        self.wait_for_launcher_log("achievements: the list written")
        self.press_for_page("p", "Profiles")
        self.press_for_page("Return", "Profile")
        window.press("e")
        self.wait_for_pixel(SECOND_GAME_ICON, DEFAULT_TILE, "profile_games")
        window.click(*SECOND_GAME_BUTTON)
        self.assert_ends_well(self.launcher)
        (other.parent / "show").touch()
        self.desktop.window("^Scripted game$")
        (other.parent / "exit").write_text("0")
        wait_until(lambda: not self.desktop.find_window("^Scripted game$"), "it to end")


if __name__ == "__main__":
    main()
