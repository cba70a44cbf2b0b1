"""Every page of the real launcher, reached by controller alone, in two languages at two sizes.

Each page's picture is kept in build/<target>/screenshots as pages_<case>_<walk>_<step>_<name>.png,
to be looked at: nothing clipped, overlapping or empty.
"""

import datetime
import time

from drag_and_drop import drop_file
from gamepad import Gamepad
from launcher_driver import LAUNCHER_LOG, LauncherTest
from system import BUILD, GAME, TITLE_ID, WINDOWS, main, program_file, wait_until

ENGLISH, GERMAN = 1, 3
SETTLING_SECONDS = 2
DROP_THE_IMAGE = "drop"  # The one step that is not the controller's: the file comes from outside.

# Down from the controller's row of the Controls page: under Wine there is none, and the list
# starts at the keyboard.
PAST_THE_PAD = "dpdown past the controller"

# (what to press, what shows that it took effect, the picture's name or None). That is a page that
# the launcher says it has opened, a condition of the test, or else None: the picture changes.
EVERY_PAGE = (
    ("b", None, "quit_question"),
    ("b", None, None),
    ("dpup", None, None),  # Along the header: the six tabs, the donation button, the avatar.
    *(("dpright", None, None),) * 7,
    ("a", "Profiles", None),
    ("b", "Play", None),
    ("rightshoulder", "DLC", "dlc"),
    ("y", None, "dlc_info"),
    ("b", None, None),
    ("rightshoulder", "Achievements", "achievements"),
    ("x", None, "achievements_unlocked"),
    ("rightshoulder", "Mods: Highway", "mods_highway"),
    ("dpleft", None, None),
    ("dpdown", "Mods: Gameplay", "mods_gameplay"),
    ("dpdown", "Mods: Sound", "mods_sound"),
    ("dpdown", "Mods: Tools", "mods_tools"),
    ("dpdown", "Mods: Packs", "mods_packs"),
    ("rightshoulder", "Controls", "controls"),
    (PAST_THE_PAD, None, None),
    ("dpright", None, "controls_keyboard"),
    ("dpleft", None, None),
    ("dpdown", None, None),
    ("dpright", None, "controls_microphone"),
    ("rightshoulder", "Settings: Display", "settings_display"),
    ("y", None, "settings_info"),
    ("b", None, None),
    ("dpleft", None, None),
    ("dpdown", "Settings: Graphics", "settings_graphics"),
    ("dpdown", "Settings: Effects", "settings_effects"),
    ("dpdown", "Settings: Audio", "settings_audio"),
    ("dpdown", "Settings: Game", "settings_game"),
    ("dpdown", "Settings: Online", "settings_online"),
    ("dpdown", "Settings: Updates", "settings_updates"),
    ("y", None, "release_notes"),
    ("b", None, None),
    ("rightshoulder", "Play", None),
    ("back", "Profiles", "profiles"),
    ("y", "Profile: edit", "profile_new"),
    ("b", "Profiles", None),
    ("a", "Profile", "profile"),
    ("rightshoulder", None, "profile_games"),
    ("a", "Profile: a game", "profile_game"),
    ("b", "Profile", None),
    ("x", "Profile: edit", "profile_edit"),
    ("b", "Profile", None),
    ("b", "Profiles", None),
    ("b", "Play", None),
)


def drawn(picture):
    """Not an empty window, nor one on its way to full screen: the header and the footer are drawn
    from edge to edge, and neither is black."""
    right, bottom = picture.width - 1, picture.height - 1
    corners = ((0, 0), (right, 0), (0, bottom), (right, bottom))
    return all(picture.getpixel(corner) != (0, 0, 0) for corner in corners)


def extracted(test):
    return len(list((test.installation / "assets").rglob("*"))) == len(
        list((BUILD / "sample_disc").rglob("*")))


def profile_created(test):
    return list(test.store.glob("profiles/*/profile.toml"))


def logged(line):
    def condition(test):
        return line in test.log(LAUNCHER_LOG)

    condition.__name__ = repr(line)
    return condition


# With pipelines to prepare before the game starts, and a game that prepares half of them.
PREPARING = (
    ("a", logged("pipelines: compiling them first"), "pipelines"),
    ("b", logged("pipelines: skipped by the player"), None),
)

FIRST_RUN = (
    ("a", None, "install_image"),
    (DROP_THE_IMAGE, None, "install_checked"),
    ("a", extracted, "install_extracted"),
    ("a", None, "install_ready"),
    ("a", None, "new_profile"),
    ("dpdown", None, None),
    ("dpdown", None, None),
    ("dpdown", None, None),
    ("a", profile_created, "play"),
)

# (language, full screen). Wine takes a long time over a launcher, so it walks two of the four.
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
        self.pad = Gamepad(self.folder)
        self.addCleanup(self.pad.close)

    def open(self, case, **environment):
        language, full_screen = CASES[case]
        (self.installation / "halvorn_options.toml").write_text(
            f"launcher_ui_fullscreen = {str(full_screen).lower()}\nlauncher_check_updates = false\n"
            f"launcher_language = {language}\n", encoding="utf-8")
        self.open_launcher(**self.pad.environment(), **environment)
        self.pad.window = self.window
        if not WINDOWS:
            self.wait_for_launcher_log("controller connected: Test pad")
        self.wait_for_launcher_log("page: Play")
        size = (1920, 1080) if full_screen else (1280, 760)
        wait_until(lambda: self.window.size() == size and drawn(self.window.screenshot()),
                   lambda: f"a first frame of {size}, not {self.window.size()}")

    def walk(self, case, walk, steps):
        picture = self.keep(f"{case}_{walk}", 0, "start")
        steps = [step for step in steps if not (WINDOWS and step[0] == PAST_THE_PAD)]
        for number, (press, reached, name) in enumerate(steps, 1):
            before = self.log(LAUNCHER_LOG).count(f"page: {reached}\n")
            if press == DROP_THE_IMAGE:
                drop_file(self.window, BUILD / "sample.iso")
            else:
                self.pad.press("dpdown" if press == PAST_THE_PAD else press)
            if isinstance(reached, str):
                self.wait_for_launcher_log(f"page: {reached}\n", before + 1)
            elif reached:
                wait_until(lambda: reached(self), f"{reached.__name__} after {press}")
            else:
                wait_until(lambda: self.window.screenshot() != picture,
                           f"{press} to change the picture after step {number - 1} of {walk}")
            picture = self.keep(f"{case}_{walk}", number, name)

    def keep(self, prefix, number, name):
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
            picture.save(BUILD / "screenshots" / f"pages_{prefix}_{number:02}_{name}.png")
        return picture

    def every_page(self, case):
        self.install_game_files()
        self.create_profile()
        self.add_played_game()
        self.open(case)
        self.wait_for_launcher_log("achievements: the list written")
        self.walk(case, "pages", EVERY_PAGE)

    def preparing(self, case):
        self.install_game_files()
        self.create_profile()
        pipelines = self.installation / "userdata" / "cache" / "kestrane"
        pipelines.mkdir(parents=True)
        (pipelines / f"{TITLE_ID}.pipelines").write_bytes(b"KSPS")
        (self.installation / program_file(GAME)).write_bytes(
            (BUILD / "tests" / program_file("preparing_game_double")).read_bytes())
        self.open(case, HALVORN_TEST_PROGRESS="compiling 5 10")
        self.walk(case, "preparing", PREPARING)

    def first_run(self, case):
        self.open(case)
        self.walk(case, "first_run", FIRST_RUN)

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


for _case in CASES:
    if not WINDOWS or _case in WINE_CASES:
        setattr(PagesTest, f"test_every_page_{_case}", lambda self, case=_case: self.every_page(case))
        setattr(PagesTest, f"test_first_run_{_case}", lambda self, case=_case: self.first_run(case))
        setattr(PagesTest, f"test_preparing_{_case}", lambda self, case=_case: self.preparing(case))


if __name__ == "__main__":
    main()
