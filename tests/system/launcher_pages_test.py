"""Every page of the real launcher, reached by controller alone, in two languages at two sizes.

Each page's picture is kept in build/<target>/screenshots as pages_<case>_<step>_<page>.png, to be
looked at: nothing clipped, overlapping or empty.
"""

import datetime
import time

from gamepad import Gamepad
from launcher_driver import LAUNCHER_LOG, LauncherTest
from system import BUILD, WINDOWS, main, wait_until

ENGLISH, GERMAN = 1, 3
SETTLING_SECONDS = 2

# (button, the page that it opens or None for one that stays, the picture's name or None).
WALK = (
    ("b", None, "quit_question"),
    ("b", None, None),
    ("rightshoulder", "DLC", "dlc"),
    ("rightshoulder", "Achievements", "achievements"),
    ("rightshoulder", "Mods: Highway", "mods_highway"),
    ("dpleft", None, None),
    ("dpdown", "Mods: Gameplay", "mods_gameplay"),
    ("dpdown", "Mods: Sound", "mods_sound"),
    ("dpdown", "Mods: Tools", "mods_tools"),
    ("dpdown", "Mods: Packs", "mods_packs"),
    ("rightshoulder", "Controls", "controls"),
    ("rightshoulder", "Settings: Display", "settings_display"),
    ("y", None, "more_info"),
    ("b", None, None),
    ("dpleft", None, None),
    ("dpdown", "Settings: Graphics", "settings_graphics"),
    ("dpdown", "Settings: Effects", "settings_effects"),
    ("dpdown", "Settings: Audio", "settings_audio"),
    ("dpdown", "Settings: Game", "settings_game"),
    ("dpdown", "Settings: Online", "settings_online"),
    ("dpdown", "Settings: Updates", "settings_updates"),
    ("rightshoulder", "Play", None),
    ("back", "Profiles", "profiles"),
    ("a", "Profile", "profile"),
    ("rightshoulder", None, "profile_games"),
    ("a", "Profile: a game", "profile_game"),
    ("b", "Profile", None),
    ("x", "Profile: edit", "profile_edit"),
    ("b", "Profile", None),
    ("b", "Profiles", None),
    ("b", "Play", None),
)

# (language, full screen): Wine takes a long time over a launcher, so it walks two of the four.
CASES = {
    "english_in_a_window": (ENGLISH, False),
    "german_full_screen": (GERMAN, True),
    "german_in_a_window": (GERMAN, False),
    "english_full_screen": (ENGLISH, True),
}
WINE_CASES = ("english_in_a_window", "german_full_screen")


class PagesTest(LauncherTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.create_profile()
        self.add_played_game()
        self.pad = Gamepad(self.folder)
        self.addCleanup(self.pad.close)

    def add_played_game(self):
        """One with achievements and play time, for the profile's pages."""
        game = self.store / "games" / "00000001"
        (game / "achievements").mkdir(parents=True)
        (game / "game.toml").write_text(f"name = 'Played game'\nseen = {int(time.time())}\n")
        (game / "achievements" / "00000001.info.toml").write_text("".join(
            f"[[achievements]]\nid = {n}\ngamerscore = 10\nlabel.en = 'Feat {n}'\n"
            for n in (1, 2)))
        player = self.store / "profiles" / "player"
        (player / "games").mkdir(parents=True)
        today = datetime.date.today()
        (player / "games" / "00000001.toml").write_text(f"seconds = 7200\n[days]\n'{today}' = 3600\n")

    def walk(self, case):
        language, full_screen = CASES[case]
        (self.installation / "halvorn_options.toml").write_text(
            f"launcher_ui_fullscreen = {str(full_screen).lower()}\nlauncher_check_updates = false\n"
            f"launcher_language = {language}\n", encoding="utf-8")
        self.open_launcher(**self.pad.environment())
        self.pad.window = self.window
        if not WINDOWS:
            self.wait_for_launcher_log("controller connected: Test pad")
        self.wait_for_launcher_log("achievements: the list written")
        picture = self.keep(case, 0, "play")
        self.assertEqual(picture.size, (1920, 1080) if full_screen else (1280, 760))

        for step, (button, page, name) in enumerate(WALK, 1):
            before = self.log(LAUNCHER_LOG).count(f"page: {page}\n")
            self.pad.press(button)
            if page:
                self.wait_for_launcher_log(f"page: {page}\n", before + 1)
            else:
                wait_until(lambda: self.window.screenshot() != picture,
                           f"{button} to change the picture after step {step - 1}")
            picture = self.keep(case, step, name)
        self.close_launcher()

    def keep(self, case, step, name):
        """The picture once fades and slides are over, kept when it has a name. A page with a moving
        picture of its own never settles, and is taken as it is after a while."""
        deadline = time.monotonic() + SETTLING_SECONDS
        picture = self.window.screenshot()
        while time.monotonic() < deadline:
            time.sleep(0.1)
            previous, picture = picture, self.window.screenshot()
            if picture == previous:
                break
        if name:
            (BUILD / "screenshots").mkdir(exist_ok=True)
            picture.save(BUILD / "screenshots" / f"pages_{case}_{step:02}_{name}.png")
        return picture

for _case in CASES:
    if not WINDOWS or _case in WINE_CASES:
        setattr(PagesTest, f"test_every_page_{_case}", lambda self, case=_case: self.walk(case))


if __name__ == "__main__":
    main()
