"""The DLC page in the real launcher, and the game mounting what it lists."""

import subprocess
import time

from launcher_driver import LAUNCHER_LOG, LauncherTest
from system import GAME, TITLE_ID, main, native_path, wait_until

RED = (240, 123, 107)
YELLOW = (232, 197, 71)


def package(name, title_id=TITLE_ID, title="Corvandel: Ostrevan", root_file=b"adl1.pak.xen"):
    """The least of a package: its header, one hash table and a file table of one entry."""
    data = bytearray(0xC000)
    for offset, field in {0: b"LIVE", 0x342: b"\x97\x1a", 0x347: b"\2", 0x360: bytes.fromhex(title_id),
                          0x37B: b"\1\1", 0x411: name.encode("utf-16-be"),
                          0x1691: title.encode("utf-16-be"), 0xB000: root_file,
                          0xB028: bytes([len(root_file)]), 0xB032: b"\xff\xff"}.items():
        data[offset:offset + len(field)] = field
    return data


def red_label_rows(image, box):
    """The rows of the box in which a red label shows, as on the button of a dangerous action."""
    left, top, right, _ = box
    return {top + index // (right - left)
            for index, (red, green, _) in enumerate(image.crop(box).getdata())
            if red > 200 > green and red - green > 60}


def offers_removal(image):
    """Whether the red button shows, and no dialog dims it."""
    return any(red > 200 > green for red, green, _ in image.crop((90, 515, 200, 540)).getdata()
               if red - green > 60)


class DlcTest(LauncherTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.create_profile()
        self.dlc = self.folder / "My DLC"
        self.title = self.installation / "userdata" / "0000000000000000" / TITLE_ID
        self.title.mkdir(parents=True)
        (self.title / "dlc_library.txt").write_text(f"folder={native_path(self.dlc)}\n")

    def test_a_folder_that_is_away_shows_in_red(self):
        window = self.open_ready()
        self.wait_for_launcher_log(", 0 packages, 0 for this game")
        self.press_for_page("e", "DLC")
        window.wait_for_picture(lambda image: RED in image.crop((50, 300, 400, 480)).getdata(),
                                "dlc_away")

    def test_a_freed_copy_is_then_read_from_the_folder(self):
        self.dlc.mkdir()
        for name, contents in {"encore": package("Encore Pack"), "ballads": package("Ballads"),
                               "other": package("Maps", "00000002", "Another Game", b"map")}.items():
            (self.dlc / name).write_bytes(contents)
        copy = self.title / "00000002" / "encore"
        copy.mkdir(parents=True)
        (copy / "adl1.pak.xen").write_bytes(bytes(950000))

        window = self.open_ready()
        self.wait_for_launcher_log(f"DLC folder: {native_path(self.dlc)}, 3 packages, 2 for this game")
        self.press_for_page("e", "DLC")
        window.wait_for_picture(offers_removal, "dlc")

        def ask():
            window.click(150, 530)
            window.wait_for_picture(lambda image: not offers_removal(image), "dlc_question")

        ask()
        window.press("Return")  # The focus starts on Cancel.
        window.wait_for_picture(offers_removal, "dlc")
        self.assertTrue(copy.exists())
        ask()
        window.press("Right", "Return")
        self.wait_for_launcher_log("DLC: 1 extracted copies deleted, 950000 bytes")
        self.wait_for_launcher_log("3 packages", count=2)
        self.close_launcher()

        self.assert_ends_well(self.start(GAME, "--sample_frames=1"))
        for name in ("Ballads", "Encore Pack"):
            self.assertIn(f'Content package "{name}" mounted from', self.log())
        self.assertNotIn("Maps", self.log())


    def test_a_deletion_that_cannot_finish_says_what_is_left(self):
        self.delete_beside_a_copy("en", 1)

    def test_a_deletion_that_cannot_finish_says_what_is_left_in_german(self):
        self.delete_beside_a_copy("de", 3)  # Whose texts run longest.

    def delete_beside_a_copy(self, name, language):
        """With a package in the folder that also has an installed copy, so that the notice of what
        is left and the offer to remove the copy show together, both above the folder's buttons."""
        self.dlc.mkdir()
        (self.dlc / "encore").write_bytes(package("Encore Pack"))
        encore = self.title / "00000002" / "encore"
        encore.mkdir(parents=True)
        (encore / "adl1.pak.xen").write_bytes(bytes(950000))
        # Its name comes first in the list.
        copy = self.title / "00000002" / "blocked"
        (copy / "songs").mkdir(parents=True)
        (copy / "adl1.pak.xen").write_bytes(b"song")
        (copy / "songs" / "held.bin").write_bytes(b"held")
        # The file moves with its folder, and takes the flag along.
        subprocess.run(["chattr", "+i", str(copy / "songs" / "held.bin")], check=True)
        self.addCleanup(lambda: [subprocess.run(["chattr", "-i", str(held)], check=True)
                                 for held in self.title.rglob("held.bin")])

        window = self.open_ready(options=f"launcher_language = {language}\n")
        self.press_for_page("e", "DLC")
        self.wait_for_launcher_log("DLC folder: ")
        time.sleep(1)  # The page slides in.
        # Remove, then "Remove it?"; a click may be lost, and once the row has gone one does nothing.
        line = "DLC: files of deleted packages are left in"

        def removed():
            window.click(1120, 362)
            time.sleep(0.5)
            return line in self.log(LAUNCHER_LOG)

        wait_until(removed, lambda: f"{line!r} in the launcher's log; the logs:\n{self.logs()}")
        # The folder's buttons lie 116 above the page's bottom edge, and nothing reaches them.
        buttons_top = 760 - 52 - 116
        image = window.wait_for_picture(
            lambda image: YELLOW in image.crop((50, 300, 400, buttons_top)).getdata()
            and red_label_rows(image, (50, 300, 400, buttons_top)),
            f"dlc_files_left_and_copies_{name}")
        self.assertFalse(red_label_rows(image, (50, buttons_top, 400, 760 - 52)))
        self.assertFalse(copy.exists())
        # A click while the page slides in may have switched it off first.
        self.assertEqual([held.relative_to(self.title / "Deleted DLC").parts[1:]
                          for held in self.title.rglob("held.bin")], [("blocked", "songs", "held.bin")])


main()
