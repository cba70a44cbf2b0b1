"""Pipeline preparation before Play: the launcher's check, its screen and the run of the game."""

import os
import re
import shutil
import time

from launcher_driver import ACCENT, LAUNCHER_LOG, LauncherTest
from system import BUILD, GAME, TITLE_ID, main, native_path, program_file, wait_until

PLAY_BUTTON = (66, 556)
TRACK = (0x22, 0x22, 0x27)
COLUMN_LEFT, COLUMN_WIDTH = 56, 500


def bar_row(image):
    """The row of the progress bar, at least half of which is filled; None without a bar."""
    for y in range(image.height):
        if (image.getpixel((COLUMN_LEFT + 10, y)) == ACCENT
                and image.getpixel((COLUMN_LEFT + COLUMN_WIDTH - 10, y)) == TRACK):
            return y
    return None


def filled_width(image, y):
    return sum(1 for x in range(COLUMN_LEFT, COLUMN_LEFT + COLUMN_WIDTH)
               if image.getpixel((x, y)) == ACCENT)


def spinner_pixels(image):
    return sum(1 for x in range(COLUMN_LEFT, COLUMN_LEFT + 24) for y in range(image.height)
               if image.getpixel((x, y)) == ACCENT)


class PipelinesTest(LauncherTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.create_profile()
        self.pipelines = self.installation / "userdata" / "cache" / "kestrane"
        self.progress = self.pipelines / f"{TITLE_ID}.prepare_progress"
        shutil.copy(BUILD / "tests" / program_file("preparing_game_double"),
                    self.installation / program_file(GAME))

    def store_pipelines(self):
        self.pipelines.mkdir(parents=True, exist_ok=True)
        (self.pipelines / f"{TITLE_ID}.pipelines").write_bytes(b"KSPS")

    def games_started(self):
        file = self.installation / "games_started"
        return file.read_text().count("started") if file.exists() else 0

    def play(self, options="", **environment):
        self.open_launcher(options=options, **environment)
        self.window.wait_for_picture(lambda image: image.getpixel(PLAY_BUTTON) == ACCENT,
                                     "pipelines_play_page")
        self.window.press("Return")

    def test_with_nothing_to_prepare_the_game_starts_at_once(self):
        self.play()
        wait_until(self.games_started, "the game to start")
        # Until the launcher is back from the game, closing its window is ignored.
        self.wait_for_launcher_log("back: ")
        self.store_pipelines()
        self.close_launcher()
        (self.installation / "halvorn_options.toml").unlink()
        self.play("kestrane = false\n")
        wait_until(lambda: self.games_started() == 2, "the game to start again")
        self.assertNotIn("pipelines: ", self.log(LAUNCHER_LOG))

    def test_play_prepares_the_pipelines_first(self):
        self.store_pipelines()
        self.play(HALVORN_TEST_PROGRESS="starting 0 0|compiling 4 10|done 10 10 all of them",
                  HALVORN_TEST_LINGER="0")
        self.wait_for_launcher_log("pipelines: compiled after")
        wait_until(self.games_started, "the game to start")
        log = self.log(LAUNCHER_LOG)
        for line in ("pipelines: no preparation stamp yet\n",
                     "pipelines: compiling them first: ",
                     " \"--kestrane_prepare_pipelines=",
                     " s: all of them\n"):
            self.assertIn(line, log)
        self.assertFalse(self.progress.exists())
        time.sleep(1)
        self.assertEqual(self.games_started(), 1)

    def test_a_progress_file_left_by_an_earlier_run_is_not_this_runs(self):
        self.store_pipelines()
        self.progress.write_text("done 10 10\n")
        self.make_unchangeable(self.progress)
        self.play(HALVORN_TEST_PROGRESS="starting 0 0", HALVORN_TEST_LINGER="0")
        self.wait_for_launcher_log("pipelines: failed after")
        self.assertNotIn("pipelines: compiled", self.log(LAUNCHER_LOG))
        wait_until(self.games_started, "the game to start")

    def test_the_screen_shows_the_progress_until_the_player_skips(self):
        self.store_pipelines()
        self.play(HALVORN_TEST_PROGRESS="compiling 5 10")
        image = self.window.wait_for_picture(bar_row, "pipelines_half_done")
        self.assertAlmostEqual(filled_width(image, bar_row(image)), COLUMN_WIDTH / 2, delta=4)
        self.assertEqual(self.games_started(), 0)
        self.window.press("Escape")
        self.wait_for_launcher_log("pipelines: skipped by the player after")
        # Not taken for a crash: the launcher ended it.
        self.wait_for_launcher_log("pipelines: the game, stopped, ended with code")
        wait_until(self.games_started, "the game to start")

    def test_a_preparation_without_counts_shows_a_spinner_and_a_failure_starts_the_game(self):
        self.store_pipelines()
        self.play(HALVORN_TEST_PROGRESS="starting 0 0|hold|failed 0 0 no Vulkan device",
                  HALVORN_TEST_LINGER="0")
        image = self.window.wait_for_picture(spinner_pixels, "pipelines_spinner")
        self.assertIsNone(bar_row(image))
        (self.installation / "go").touch()
        self.wait_for_launcher_log("pipelines: failed after")
        self.assertIn(": no Vulkan device\n", self.log(LAUNCHER_LOG))
        wait_until(self.games_started, "the game to start")

    def test_closing_the_launcher_ends_the_preparation_and_starts_nothing(self):
        self.store_pipelines()
        self.play(HALVORN_TEST_PROGRESS="compiling 1 10")
        self.window.wait_for_picture(bar_row, "pipelines_before_closing")
        # The preparation beats only from 200 ms after its last progress line.
        heartbeat = self.installation / "heartbeat"
        wait_until(heartbeat.exists, "the preparation to beat")
        self.close_launcher()
        beat = heartbeat.read_text()
        time.sleep(1.5)
        self.assertEqual(heartbeat.read_text(), beat)
        self.assertEqual(self.games_started(), 0)


class RealGameTest(LauncherTest):
    """With the real game program, which prepares for the machine's own driver."""

    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.create_profile()
        self.stamp = self.installation / "userdata" / "cache" / "kestrane" / f"{TITLE_ID}.prepared"

    def play_and_wait(self, games):
        self.window.wait_for_picture(lambda image: image.getpixel(PLAY_BUTTON) == ACCENT,
                                     f"pipelines_real_play_{games}")
        self.window.press("Return")
        self.wait_for_launcher_log("the game exited (code 0x00000000)", games)

    def run_game(self, *arguments):
        self.assert_ends_well(self.start(GAME, *arguments))

    def test_the_games_own_stamp_holds_until_the_game_or_the_driver_changes(self):
        # A pipeline list made from a run, and the pipelines prepared with it.
        self.run_game("--kestrane=true", "--sample_frames=10")
        storage = native_path(self.stamp.with_suffix(".pipelines"))
        pipeline_list = self.installation / f"{TITLE_ID}.pipelines.list"
        self.run_game(f"--kestrane_make_pipeline_list={native_path(pipeline_list)}",
                      f"--kestrane_pipeline_list_inputs={storage}")
        self.run_game("--kestrane=true",
                      f"--kestrane_prepare_pipelines={native_path(self.folder / 'progress')}")
        self.open_launcher("--sample_frames=10")
        self.play_and_wait(1)
        self.assertNotIn("pipelines: ", self.log(LAUNCHER_LOG))

        os.utime(pipeline_list)
        self.play_and_wait(2)
        self.assertIn(f"pipelines: {pipeline_list.name} changed since the last preparation",
                      self.log(LAUNCHER_LOG))
        os.utime(self.installation / program_file(GAME))
        self.play_and_wait(3)
        self.assertIn(f"pipelines: {program_file(GAME)} changed since the last preparation",
                      self.log(LAUNCHER_LOG))
        self.assertEqual(self.log(LAUNCHER_LOG).count("pipelines: compiled after"), 2)

        stamp = self.stamp.read_text(encoding="utf-8")
        self.stamp.write_text(re.sub(r"\ndriver (\S+) (\S+) \S+", r"\ndriver \1 \2 0badf00d", stamp),
                              encoding="utf-8")
        self.play_and_wait(4)
        self.assertIn("pipelines: the graphics driver changed since the last preparation",
                      self.log(LAUNCHER_LOG))


main()
