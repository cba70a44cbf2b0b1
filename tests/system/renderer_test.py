"""The renderer in the running game: what reaches the window, and what the log says of it."""

from pictures import assert_same_picture
from system import GAME, LOGGED_ERRORS, VALIDATED, SystemTest, main, wait_until

BLUE, ORANGE = (0, 0, 255), (255, 102, 0)
# In the game's pixels. The triangle's corners are (480, 180), (960, 540) and (320, 540).
TRIANGLE = {(480, 190): ORANGE, (330, 535): ORANGE, (940, 535): ORANGE, (480, 170): BLUE,
            (330, 190): BLUE, (800, 190): BLUE, (640, 550): BLUE, (0, 0): BLUE, (1279, 719): BLUE}


def shows_triangle(image, scale=1, top=0):
    return all(image.getpixel((int(x * scale), top + int(y * scale))) == color
               for (x, y), color in TRIANGLE.items())


class RendererTest(SystemTest):
    SCREEN = (2800, 1600)

    def setUp(self):
        super().setUp()
        self.install_game_files()

    def open(self, *arguments, scene="triangle", size=(1280, 720), **environment):
        for log in (self.installation / "logs").glob("*.log"):
            log.unlink()
        self.game = self.start(GAME, "--kestrane=true", f"--sample_scene={scene}",
                               f"--window_width={size[0]}", f"--window_height={size[1]}",
                               *arguments, **VALIDATED, **environment)
        self.wait_for_log("[sample] scene")
        return self.desktop.window("^Corvandel: Ostrevan$")

    def close(self, window):
        window.close()
        self.assert_ends_well(self.game)
        self.assert_no_complaints()

    def assert_no_complaints(self):
        self.assertNotRegex(self.log() + self.game.output(), LOGGED_ERRORS)

    def test_every_way_of_running_shows_the_same_triangle(self):
        reference = None
        for arguments, line in [
                ([], "its own (D71), the game's signals waiting for what came before each (D142); "
                     "frames are shown when the game calls Present"),
                (["--kestrane_thread=false"], "runs on the game's render thread;"),
                (["--kestrane_precise_gate=false"], "on a thread of its own (D71);"),
                (["--kestrane_present_with_swaps=true"], "executes their swaps (D86)"),
                (["--kestrane_record_thread=true"], "record thread (D154): on"),
                (["--kestrane_record_delay=4"], "operations run every 4 commands"),
                (["--kestrane_dynamic_rendering=false"], "drawing with render pass"),
                (["--kestrane_pipeline_library=on"], "pipeline libraries, D132): on")]:
            with self.subTest(arguments):
                window = self.open(*arguments)
                image = window.wait_for_picture(shows_triangle, "renderer_triangle")
                self.close(window)
                if reference is None:
                    reference = image
                assert_same_picture(image, reference, "this way's triangle and the first way's")
                self.assertIn("[kestrane] renderer on:", self.log())
                self.assertIn(line, self.log())

    def test_the_render_scale_follows_the_window(self):
        window = self.open(size=(2560, 1440))
        window.wait_for_picture(lambda image: shows_triangle(image, 2), "renderer_doubled")
        self.assertIn("render scale 2.0000 x 2.0000 (from the output)", self.log())

    def test_a_taller_window_gets_bars(self):
        window = self.open("--kestrane_fill_screen=false", "--kestrane_resolution_scale=1",
                           size=(1920, 1200))
        image = window.wait_for_picture(lambda image: shows_triangle(image, 1.5, 60), "renderer_bars")
        self.assertEqual(image.getbbox(), (0, 60, 1920, 1140))

    def test_the_picture_follows_a_resize_and_survives_minimising(self):
        window = self.open("--kestrane_record_thread=true")
        window.wait_for_picture(shows_triangle, "renderer_triangle")
        self.desktop.run("xdotool", "windowminimize", "--sync", window.id)
        # On a busy machine xdotool may give up waiting before the window manager has done it.
        wait_until(lambda: not window.shown(), "the window to be minimised")
        window.focus()
        self.desktop.run("xdotool", "windowsize", window.id, "640", "480")
        window.wait_for_picture(lambda image: image.getbbox() == (0, 60, 640, 420) and
                                shows_triangle(image, 0.5, 60), "renderer_resized")

    def test_a_frame_whose_swap_never_comes_is_shown_anyway(self):
        window = self.open("--kestrane_present_with_swaps=true", scene="withheld_swap")
        window.wait_for_picture(lambda image: image.getcolors() == [(1280 * 720, BLUE)],
                                "renderer_withheld_swap")

    def test_the_title_can_end_with_work_queued(self):
        self.game = self.start(GAME, "--kestrane=true", "--kestrane_record_thread=true",
                               "--sample_frames=5", **VALIDATED)
        self.assertEqual(self.game.wait(), 0, self.game.output())
        self.assertEqual(self.log().count("a tiled pass of 3 tiles: drawn once, into targets of "
                                          "1280x720"), 1)
        self.assertNotIn("Validation", self.log() + self.game.output())

    def test_without_a_driver_the_game_runs_on(self):
        missing = str(self.folder / "no_driver.json")
        self.game = self.start(GAME, "--kestrane=true", "--sample_frames=30",
                               VK_ICD_FILENAMES=missing, VK_DRIVER_FILES=missing)
        self.assertEqual(self.game.wait(), 0, self.game.output())
        self.assertIn("[kestrane] renderer: no host device; the Xenos path draws", self.log())
        self.assertIn("[sample] 30 frames drawn", self.log())


main()
