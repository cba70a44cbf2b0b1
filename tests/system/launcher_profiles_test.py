"""Profiles and achievements through the real launcher: a new player, and one with a history."""

import datetime
import shutil
import time

from gamepad import Gamepad
from launcher_driver import ACCENT, LAUNCHER_LOG, LauncherTest
from system import BUILD, TITLE_ID, WINDOWS, main, native_path, program_file, wait_until

# Places in a window of 1280 x 760.
CREATE_BUTTON = (890, 570)
KEEP_PROFILE_BUTTON = (880, 430)
KEEP_INSTALLATION_BUTTON = (680, 430)
SECOND_GAME_ICON = (100, 360)
SECOND_GAME_BUTTON = (1150, 388)
DELETE_BUTTON_RING = (1160, 614)
ERROR_LINE = (472, 560, 1000, 606)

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


class DeletingProfilesTest(LauncherTest):
    """By controller, on the current profile's edit page: its folder goes to the freedesktop trash,
    with its saves."""

    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.pad = Gamepad(self.folder)
        self.addCleanup(self.pad.close)
        for name, used in (("player", 200), ("second", 100)):
            write(self.store / "profiles" / name / "profile.toml",
                  f'schema = 1\nname = "{name.title()}"\nlast_used = {used}\n')
        write(self.store / "profiles" / "player" / SAVE, "the player's save")
        write(self.store / "store.toml", 'schema = 1\ncurrent = "player"\n')
        self.trash = self.folder / "home" / ".local" / "share" / "Trash"

    def open_the_delete_button(self):
        self.open_launcher(**self.pad.environment())
        self.pad.window = self.window
        if not WINDOWS:
            self.wait_for_launcher_log("controller connected: Test pad")
        self.wait_for_launcher_log("achievements: the list written")
        for button, page in (("back", "Profiles"), ("a", "Profile"), ("x", "Profile: edit")):
            count = self.log(LAUNCHER_LOG).count(f"page: {page}\n")
            self.pad.press(button)
            self.wait_for_launcher_log(f"page: {page}\n", count + 1)
        # The page opens on the avatars; the buttons are below the colours, Delete the last.
        for button in ("dpdown", "dpdown", "dpdown", "dpright", "dpright"):
            time.sleep(0.3)
            self.pad.press(button)
        self.window.wait_for_picture(lambda image: all(
            channel > 200 for channel in image.getpixel(DELETE_BUTTON_RING)), "profile_delete_focused")

    def press_and_wait(self, button):
        before = self.window.screenshot()
        self.pad.press(button)
        wait_until(lambda: self.window.screenshot() != before, f"{button} to change the picture")

    def test_the_second_press_moves_the_profile_to_the_trash(self):
        self.open_the_delete_button()
        self.press_and_wait("a")
        self.window.screenshot("profile_delete_armed")
        self.assertTrue((self.store / "profiles" / "player" / SAVE).is_file())
        count = self.log(LAUNCHER_LOG).count("page: Profiles\n")
        self.pad.press("a")
        self.wait_for_launcher_log("page: Profiles\n", count + 1)
        self.close_launcher()

        self.assertEqual(sorted(path.name for path in (self.store / "profiles").iterdir()), ["second"])
        if not WINDOWS:  # Wine has a recycle bin of its own.
            self.assertEqual((self.trash / "files" / "player" / SAVE).read_text(),
                             "the player's save")
            info = (self.trash / "info" / "player.trashinfo").read_text()
            self.assertIn(f"\nPath={self.store / 'profiles' / 'player'}\n", info)
        store = (self.store / "store.toml").read_text()
        self.assertIn('current = "second"', store)
        self.assertNotIn('"player"', store)

    def test_a_profile_that_cannot_be_moved_stays_where_it_is(self):
        self.make_unchangeable(self.store / "profiles" / "player")
        store = (self.store / "store.toml").read_text()
        self.open_the_delete_button()
        self.press_and_wait("a")
        self.pad.press("a")
        self.window.wait_for_picture(lambda image: any(  # "The profile could not be deleted."
            pixel[0] > 200 and 100 < pixel[1] < 150 for pixel in image.crop(ERROR_LINE).getdata()),
            "profile_not_deleted")
        self.close_launcher()

        self.assertEqual((self.store / "profiles" / "player" / SAVE).read_text(), "the player's save")
        self.assertEqual(list(self.trash.glob("*/*")), [])
        self.assertEqual((self.store / "store.toml").read_text(), store)


if __name__ == "__main__":
    main()
