"""Profiles and achievements through the real launcher: a new player, and one with a history."""

import datetime
import os
import shutil
import signal
import subprocess
import time
import unittest

from gamepad import Gamepad
from launcher_driver import ACCENT, LAUNCHER_LOG, LauncherTest
from system import (BUILD, LAUNCHER, TITLE_ID, WINDOWS, Program, main, native_path, program_file,
                    wait_until)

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


def files_below(folder):
    """{path relative to the folder: bytes} of every file below it."""
    return {str(file.relative_to(folder)): file.read_bytes()
            for file in folder.rglob("*") if file.is_file()}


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
        window = self.open_ready()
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
        window = self.open_ready()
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


class FaultyMigrationTest(LauncherTest):
    """A migration of several folders made to fail, and killed, at each copy in turn."""

    SAVES = f"B13EBABEBABEBABE/{TITLE_ID}"
    # Where a copy may lie in the profile: under its final name, or where it waits to be checked.
    COPIES = {
        "slot1.sav": [f"B13EBABEBABEBABE/{TITLE_ID}{staging}/slot1.sav"
                      for staging in ("", ".migrating.tmp")],
        "big.sav": [f"B13EBABEBABEBABE/{TITLE_ID}{staging}/sub/big.sav"
                    for staging in ("", ".migrating.tmp")],
        "options.bin": [f"{TITLE_ID}/profile{staging}/options.bin"
                        for staging in ("", ".migrating.tmp")],
    }

    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.create_profile()
        self.player = self.store / "profiles" / "player"
        self.user_data = self.installation / "userdata"
        write(self.user_data / self.SAVES / "slot1.sav", "the first slot")
        (self.user_data / self.SAVES / "sub" / "big.sav").parent.mkdir(parents=True)
        (self.user_data / self.SAVES / "sub" / "big.sav").write_bytes(os.urandom(70_000))
        write(self.user_data / TITLE_ID / "profile" / "User" / "options.bin", "the options")
        self.installed = self.game_files(self.user_data)

    @staticmethod
    def game_files(folder):
        """What the game wrote below a user data folder or a profile's, without our records."""
        return {path: data for path, data in files_below(folder).items()
                if path.startswith(("B13EBABEBABEBABE", TITLE_ID))}

    def start_under_strace(self, file, injection):
        paths = [f"-P{self.player / path}" for path in self.COPIES[file]]
        command = ["strace", "-f", "-qq", "-o", "/dev/null", *paths, f"-einject={injection}",
                   str(self.installation / program_file(LAUNCHER))]
        # strace ends as the launcher does, by the SIGKILL that it was told to send.
        launcher = Program(command, self.installation, self.environment,
                           f"{LAUNCHER} under strace in {self.id()}", sent={signal.SIGKILL})
        self.addCleanup(launcher.dispose)
        return launcher

    def start_normally(self):
        """Presses Enter at the question of which saves to keep, should it come."""
        window = self.open_launcher()
        record = self.user_data / "profile_migration.toml"

        def migrated():
            if not record.exists() and window.screenshot().getpixel(KEEP_PROFILE_BUTTON) == ACCENT:
                window.press("Return")
            return record.exists()

        wait_until(migrated, "the migration")
        self.launcher.dispose()

    @unittest.skipIf(WINDOWS, "the faults are put into the Linux system calls of the copy")
    def test_every_copy_that_fails_or_is_killed_leaves_whole_files(self):
        played = 0
        for file in self.COPIES:
            for syscall in ("openat", "sendfile"):
                for action in ("error=EIO", "signal=KILL"):
                    with self.subTest(file=file, syscall=syscall, action=action):
                        shutil.rmtree(self.player)
                        self.create_profile_folder()
                        for record in ("profile_migration.toml", "profile_migration_start.toml",
                                       "SAVES MOVED.txt"):
                            (self.user_data / record).unlink(missing_ok=True)
                        shutil.rmtree(self.installation / "logs", ignore_errors=True)

                        launcher = self.start_under_strace(file, f"{syscall}:{action}:when=1")
                        if action == "error=EIO":
                            self.wait_for_launcher_log("saves: not moved: ")
                        launcher.dispose()
                        self.assertFalse((self.user_data / "profile_migration.toml").exists())
                        whole = self.whole_copies()
                        for path, data in self.game_files(self.player).items():
                            if ".migrating.tmp" not in path:
                                self.assertEqual(data, whole.get(path), path)
                        # The player plays on from the installation before the next start: a
                        # copy that the stopped migration finished is ours, and out of date.
                        played += 1
                        write(self.user_data / self.SAVES / "slot1.sav", f"played {played} times")
                        self.installed = self.game_files(self.user_data)
                        self.start_normally()

                        installation = files_below(self.user_data)
                        self.assert_same_files(
                            {path: installation.get(path) for path in self.installed},
                            self.installed)
                        self.assert_same_files(self.game_files(self.player), self.whole_copies())

    def assert_same_files(self, files, expected):
        """Both {path: bytes or None} hold the same files to the byte. A failure names the files
        that differ: a diff of their bytes would take longer than any test may."""
        def described(data):
            return "missing" if data is None else f"{len(data)} bytes"

        self.assertEqual(sorted(files), sorted(expected))
        differing = [f"{path}: {described(files[path])} for {described(data)}"
                     for path, data in expected.items() if files[path] != data]
        self.assertFalse(differing, "files differ from what was expected")

    def whole_copies(self):
        """The profile's files once the installation's are copied, under their final names."""
        return {f"{self.SAVES}/slot1.sav": self.installed[f"{self.SAVES}/slot1.sav"],
                f"{self.SAVES}/sub/big.sav": self.installed[f"{self.SAVES}/sub/big.sav"],
                f"{TITLE_ID}/profile/options.bin":
                    self.installed[f"{TITLE_ID}/profile/User/options.bin"]}

    def test_a_start_removes_what_a_kill_left_and_writes_the_due_note(self):
        write(self.user_data / "profile_migration.toml",
              f"profile = 'player'\nfolder = '{native_path(self.player)}'\ndate = 1\nfiles = 3\n"
              "note = true\n")
        shutil.copytree(self.user_data / "B13EBABEBABEBABE", self.player / "B13EBABEBABEBABE")
        leftovers = [self.user_data / "profile_migration.toml.tmp",
                     self.user_data / "SAVES MOVED.txt.tmp", self.store / "store.toml.tmp",
                     self.store / "profiles" / "abandoned" / "profile.toml.tmp",
                     self.player / f"B13EBABEBABEBABE/{TITLE_ID}.migrating.tmp/slot1.sav"]
        players = [self.user_data / "notes.tmp", self.player / self.SAVES / "mine.tmp"]
        for file in leftovers + players:
            write(file, "half")
        self.open_launcher()
        wait_until((self.user_data / "SAVES MOVED.txt").exists, "the note")
        self.assertIn(native_path(self.player), (self.user_data / "SAVES MOVED.txt").read_text())
        self.assertEqual([file for file in leftovers if file.exists()], [])
        self.assertFalse((self.store / "profiles" / "abandoned").exists())
        self.assertFalse((self.player / f"B13EBABEBABEBABE/{TITLE_ID}.migrating.tmp").exists())
        self.assertEqual([file for file in players if not file.exists()], [])

    def create_profile_folder(self):
        write(self.player / "profile.toml", 'schema = 1\nname = "Player"\n')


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
        # Wine's recycle bin is this trash too, once the folder that holds it is there.
        self.trash.parent.mkdir(parents=True)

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
        self.assertEqual((self.trash / "files" / "player" / SAVE).read_text(), "the player's save")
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
