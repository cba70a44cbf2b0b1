"""Mods > Packs in the real launcher, and the game reading the packs that are on."""

import filecmp
import hashlib
import struct
import subprocess
import tempfile
import zipfile
from pathlib import Path

from drag_and_drop import drop_file
from gamepad import Gamepad
from launcher_driver import LAUNCHER_LOG, LauncherTest
from system import GAME, TITLE_ID, WINDOWS, main, native_path, wait_until

AMBER = (232, 197, 71)
GREEN = (91, 196, 137)
RED = (240, 123, 107)
ENABLED_HEADER = ("# The mod packs on (the launcher's Mods > Packs): a folder of this one a line, in "
                  "load order, a later one's file winning. Read by the game when it starts.\n")


def manifest(pack_id, version):
    return f'format = 1\nid = "{pack_id}"\nversion = "{version}"\ntitle_id = "{TITLE_ID}"\n'


def shows(color, image, box):
    """Whether text of that colour is drawn there: small text never reaches its full colour."""
    def near(pixel):
        return pixel[0] > 40 and max(pixel) > 120 and all(abs(pixel[i] / pixel[0] - color[i] / color[0]) < 0.06
                                      for i in (1, 2))
    return any(near(pixel) for pixel in image.crop(box).getdata())


def same_trees(left, right):
    """Whether two folders hold the same names and the same bytes, as diff -r would say."""
    compared = filecmp.dircmp(left, right)
    if compared.left_only or compared.right_only or compared.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(left, right, compared.common_files, shallow=False)
    return not mismatch and not errors and all(
        same_trees(Path(left) / name, Path(right) / name) for name in compared.common_dirs)


def patch(base, result):
    """A patch that keeps the base's first line and then writes the rest of the result."""
    kept = base.split(b"\n")[0] + b"\n"
    assert result.startswith(kept)
    header = (b"QZPFDLT1" + struct.pack("<Q", len(base)) + hashlib.sha256(base).digest()
              + struct.pack("<Q", len(result)) + hashlib.sha256(result).digest())
    rest = result[len(kept):]
    return (header + b"\0" + struct.pack("<QQ", 0, len(kept))
            + b"\1" + struct.pack("<Q", len(rest)) + rest)


class ModPacksFixture(LauncherTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.create_profile()
        self.mods = self.installation / "userdata" / "Mods"
        for name in ("Beta", "alpha", "Alpha2"):
            pack = self.mods / name
            (pack / "files" / "about").mkdir(parents=True)
            (pack / "mod.toml").write_text(manifest(name, "1." + str(len(name))))
            (pack / "files" / "about" / "version.txt").write_text(f"{name}'s version\n")
        self.by_hand = b"\xef\xbb\xbfBeta\r\nalpha\r\n# mine\r\nAlpha2\r\n"
        (self.mods / "enabled.txt").write_bytes(self.by_hand)


class ModPacksTest(ModPacksFixture):
    def open_packs(self):
        window = self.open_ready()
        for page in ("Settings: Display", "Controls", "Mods: Highway"):
            self.press_for_page("q", page)
        window.press("Left")
        for category in ("Gameplay", "Sound", "Tools", "Packs"):
            self.press_for_page("Down", f"Mods: {category}")
        return window

    def test_a_dropped_zip_is_added_and_the_last_pack_wins(self):
        archive = self.folder / "demo.zip"
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as zip_file:
            zip_file.writestr("Pack/mod.toml", manifest("demo", "2.0"))
            zip_file.writestr("Pack/files/about/version.txt", "demo's version\n")
            zip_file.writestr("Pack/files/songs/intro.bin", bytes(range(256)) * 4000)

        window = self.open_packs()
        window.wait_for_picture(lambda image: shows(AMBER, image, (300, 250, 1000, 450)),
                                "mod_packs_conflicts")
        drop_file(window, archive)
        self.wait_for_launcher_log(f"mod packs: adding {native_path(archive)}\n")
        self.wait_for_launcher_log(f"mod packs: {native_path(archive)} added")
        window.wait_for_picture(lambda image: shows(GREEN, image, (350, 195, 880, 215)),
                                "mod_packs_added")
        self.close_launcher()

        with tempfile.TemporaryDirectory() as unzipped:
            subprocess.run(["unzip", "-q", str(archive), "-d", unzipped], check=True)
            self.assertTrue(same_trees(Path(unzipped) / "Pack", self.mods / "demo"))
        self.assertEqual((self.mods / "enabled.txt").read_bytes(), self.by_hand)
        self.assertEqual([path.name for path in self.mods.glob(".*")], [])

        # The game takes the hand-written order.
        self.assert_ends_well(self.start(GAME, "--sample_frames=1"))
        self.assertIn("[sample] data version: Alpha2's version", self.log())

    def test_switching_a_pack_rewrites_the_list_in_load_order(self):
        window = self.open_packs()
        window.wait_for_picture(lambda image: shows(AMBER, image, (300, 250, 1000, 450)),
                                "mod_packs_conflicts")
        window.press("Right", "Down", "Return")  # The first row is alpha.
        self.wait_for_launcher_log("mod pack alpha: off")
        self.close_launcher()
        self.assertEqual((self.mods / "enabled.txt").read_text(), ENABLED_HEADER + "Alpha2\nBeta\n")
        self.assert_ends_well(self.start(GAME, "--sample_frames=1"))
        self.assertIn("[sample] data version: Beta's version", self.log())

    def test_a_list_that_cannot_be_read_refuses_every_switch(self):
        # Root reads every file: a folder, or a link to itself, stands for one that cannot be read.
        listed = self.mods / "enabled.txt"
        listed.unlink()
        if WINDOWS:
            (listed / "in the way").mkdir(parents=True)
        else:
            listed.symlink_to("enabled.txt")
        window = self.open_packs()
        window.wait_for_picture(lambda image: shows(RED, image, (350, 195, 880, 215)),
                                "mod_packs_list_unreadable")
        window.press("Right", "Down", "Return")  # The first row is alpha.
        self.wait_for_launcher_log("mod pack alpha: not switched, enabled.txt cannot be read")
        self.close_launcher()
        self.assertTrue((listed / "in the way").is_dir() if WINDOWS else listed.is_symlink())
        self.assertNotIn("mod pack alpha: o", self.log(LAUNCHER_LOG))

    def test_a_pack_whose_record_cannot_be_read_names_it_and_stays_on(self):
        readme = (self.installation / "assets" / "about" / "readme.txt").read_bytes()
        pack = self.mods / "aaa"
        (pack / "patches" / "about").mkdir(parents=True)
        (pack / "mod.toml").write_text(manifest("aaa", "3.0"))
        (pack / "patches" / "about" / "readme.txt.delta").write_bytes(patch(readme, readme + b"x\n"))
        (pack / "prepared.txt" / "in the way").mkdir(parents=True)  # Root reads every file.
        (self.mods / "enabled.txt").write_bytes(self.by_hand + b"aaa\n")

        self.open_packs()
        self.window.wait_for_picture(lambda image: shows(AMBER, image, (350, 288, 1000, 302)),
                                     "mod_packs_record_unreadable")  # The row of aaa.
        self.close_launcher()
        self.assertEqual((self.mods / "enabled.txt").read_bytes(), self.by_hand + b"aaa\n")

    def test_a_patch_pack_is_prepared_as_it_is_switched_on(self):
        readme = (self.installation / "assets" / "about" / "readme.txt").read_bytes()
        result = readme + b"With a mod's line.\n"
        pack = self.mods / "aaa"
        (pack / "patches" / "about").mkdir(parents=True)
        (pack / "mod.toml").write_text(manifest("aaa", "3.0"))
        (pack / "patches" / "about" / "readme.txt.delta").write_bytes(patch(readme, result))

        window = self.open_packs()
        window.press("Right", "Down", "Return")  # The first row is aaa.
        self.wait_for_launcher_log(f"mod pack aaa: preparing ({len(result)} bytes to write)")
        self.wait_for_launcher_log("mod pack aaa: on")
        window.wait_for_picture(lambda image: shows(GREEN, image, (350, 195, 880, 215)),
                                "mod_packs_prepared")
        self.close_launcher()
        made = (pack / "files" / "about" / "readme.txt").read_bytes()
        self.assertEqual(hashlib.sha256(made).hexdigest(), hashlib.sha256(result).hexdigest())
        self.assertIn("\nok ", (pack / "prepared.txt").read_text())
        self.assertEqual((self.mods / "enabled.txt").read_text(),
                         ENABLED_HEADER + "aaa\nalpha\nAlpha2\nBeta\n")

    def test_pressing_the_row_of_a_preparation_cancels_it(self):
        # A game file of 4 GiB that takes no room: its hashing lasts long enough to be cancelled.
        base_size = 4 << 30
        with open(self.installation / "assets" / "about" / "big.bin", "wb") as big:
            big.truncate(base_size)
        pack = self.mods / "aaa"
        (pack / "patches" / "about").mkdir(parents=True)
        (pack / "mod.toml").write_text(manifest("aaa", "3.0"))
        header = (b"QZPFDLT1" + struct.pack("<Q", base_size) + bytes(32)
                  + struct.pack("<Q", 1) + bytes(32))
        (pack / "patches" / "about" / "big.bin.delta").write_bytes(
            header + b"\1" + struct.pack("<Q", 1) + b"x")

        window = self.open_packs()
        window.press("Right", "Down", "Return")  # The first row is aaa.
        self.wait_for_launcher_log("mod pack aaa: preparing (1 bytes to write)")
        window.press("Return")
        self.wait_for_launcher_log("mod pack aaa: cancelling its preparation\n")
        self.wait_for_launcher_log("mod pack aaa: preparation cancelled")
        self.close_launcher()
        self.assertEqual((self.mods / "enabled.txt").read_bytes(), self.by_hand)
        self.assertFalse((pack / "files" / "about" / "big.bin").exists())


class DeletingPacksTest(ModPacksFixture):
    """By controller: X on a row asks, the focused Cancel refuses, the Delete beside it deletes."""

    def setUp(self):
        super().setUp()
        self.pad = Gamepad(self.folder)
        self.addCleanup(self.pad.close)

    def open_packs(self):
        self.open_ready(**self.pad.environment())
        self.pad.window = self.window
        if not WINDOWS:
            self.wait_for_launcher_log("controller connected: Test pad")
        for page in ("Settings: Display", "Controls", "Mods: Highway"):
            self.press_by_pad("leftshoulder", f"page: {page}\n")
        self.pad.press("dpleft")
        for category in ("Gameplay", "Sound", "Tools", "Packs"):
            self.press_by_pad("dpdown", f"page: Mods: {category}\n")
        self.window.wait_for_picture(lambda image: shows(AMBER, image, (300, 250, 1000, 450)),
                                     "mod_packs_listed")
        self.pad.press("dpright")
        self.pad.press("dpdown")  # The first row, in the list's order: alpha's.

    def press_by_pad(self, button, line):
        count = self.log(LAUNCHER_LOG).count(line)
        self.pad.press(button)
        self.wait_for_launcher_log(line, count + 1)

    def ask_to_delete(self, *answer):
        """The pack of the row that has the focus."""
        before = self.window.screenshot()
        self.pad.press("x")
        wait_until(lambda: self.window.screenshot() != before, "the question")
        for button in answer:
            self.pad.press(button)

    def test_a_pack_goes_only_when_the_question_is_answered_yes(self):
        self.open_packs()
        self.ask_to_delete("a")  # The question opens on Cancel.
        self.ask_to_delete("dpright", "a")
        self.wait_for_launcher_log("mod pack alpha: deleted\n")
        self.close_launcher()

        self.assertEqual(self.log(LAUNCHER_LOG).count("mod pack alpha:"), 1)
        self.assertEqual(sorted(path.name for path in self.mods.iterdir()),
                         ["Alpha2", "Beta", "enabled.txt"])
        self.assertEqual((self.mods / "enabled.txt").read_text(), ENABLED_HEADER + "Alpha2\nBeta\n")
        for name in ("Alpha2", "Beta"):
            self.assertEqual((self.mods / name / "files" / "about" / "version.txt").read_text(),
                             f"{name}'s version\n")

    def test_a_file_that_cannot_be_deleted_is_named_and_swept_by_the_next_deletion(self):
        stuck = self.mods / ".removing alpha" / "files" / "about" / "version.txt"
        subprocess.run(["chattr", "+i", str(self.mods / "alpha" / "files" / "about" / "version.txt")],
                       check=True)
        self.addCleanup(subprocess.run, ["chattr", "-i", str(stuck)])
        self.open_packs()
        self.ask_to_delete("dpright", "a")
        # Wine reports the file deleted, which its file system keeps: the folder holding it is left.
        left = stuck.parent if WINDOWS else stuck
        self.wait_for_launcher_log(f"mod pack alpha: deleted from the list, {native_path(left)} left")
        self.window.wait_for_picture(lambda image: shows(RED, image, (300, 150, 1000, 260)),
                                     "mod_pack_file_left")
        self.assertTrue(stuck.is_file())
        self.assertEqual((self.mods / "enabled.txt").read_text(), ENABLED_HEADER + "Alpha2\nBeta\n")

        self.close_launcher()

        subprocess.run(["chattr", "-i", str(stuck)], check=True)
        self.open_packs()
        self.ask_to_delete("dpright", "a")  # The first row is Alpha2's now.
        self.wait_for_launcher_log("mod pack Alpha2: deleted\n")
        self.close_launcher()
        self.assertEqual(sorted(path.name for path in self.mods.iterdir()), ["Beta", "enabled.txt"])
        self.assertEqual((self.mods / "enabled.txt").read_text(), ENABLED_HEADER + "Beta\n")


main()
