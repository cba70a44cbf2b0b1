"""Antialiasing, ambient occlusion and scaling in the running game, on the sample title's scene made
for them (standin/title/scenes/post_check.cpp): flat colours, so that every other shade is ours."""

import shutil
import time

from pictures import assert_same_picture
from system import BUILD, GAME, LOGGED_ERRORS, VALIDATED, WINDOWS, SystemTest, main, wait_until

GREY, WHITE = (128, 128, 128), (255, 255, 255)
# In the game's pixels.
TRIANGLE_BOX = (100, 20, 580, 340)       # The 3D view's triangle, with its diagonal.
HUD_BOX = (890, 50, 1110, 270)           # The HUD's triangle.
HUD_LINE_Y = 600
FLAT_WALL, CREASE, CREASE_IN_GLOW = (700, 200), (400, 490), (1000, 490)
IN_GLOW, IN_TRIANGLE, IN_HUD_TRIANGLE = (1000, 400), (300, 100), (950, 100)
# Between two pictures that must be the same for a picture to count as settled.
SETTLE_SECONDS = 0.25
AO = ("--kestrane_ao=high", "--kestrane_ao_debug=true", "--kestrane_ao_strength=1",
      "--kestrane_ao_denoise=3")


def colours(image, box):
    return set(image.crop(box).getdata())


def view_drawn(image):
    """The scene has come up: the wall's grey, and the HUD's line."""
    return image.getpixel(FLAT_WALL) != (0, 0, 0) and image.getpixel((400, HUD_LINE_Y)) == WHITE


def scene_drawn(image):
    """Every draw of the scene is in the picture: the first frames lack those whose pipelines are
    still being made, and the glow's blend or the HUD's triangle can come later than the wall."""
    return (view_drawn(image) and image.getpixel(FLAT_WALL) == GREY
            and image.getpixel(IN_GLOW)[0] > GREY[0] and image.getpixel(IN_TRIANGLE) == WHITE
            and image.getpixel(IN_HUD_TRIANGLE) == WHITE)


class PostProcessingTest(SystemTest):
    SCREEN = (3900, 2200)

    def setUp(self):
        super().setUp()
        self.install_game_files()

    def picture(self, name, *arguments, size=(1280, 720), condition=view_drawn, scene="post_check",
                then_log=None, settled=False):
        """The game's picture once `condition` holds, and with `then_log` once the log holds that
        text too; `settled`: once two pictures in a row are also the same, since the first frames
        may yet lack draws whose pipelines are being made."""
        for log in (self.installation / "logs").glob("*.log"):
            log.unlink()
        game = self.start(GAME, "--kestrane=true", f"--sample_scene={scene}",
                          f"--window_width={size[0]}", f"--window_height={size[1]}", *arguments,
                          **VALIDATED)
        self.wait_for_log("[sample] scene")
        window = self.desktop.window("^Corvandel: Ostrevan$")
        if then_log:
            # A report of a later frame can take minutes under Wine and the validation layer.
            self.wait_for_log(then_log, seconds=300)
        image = window.wait_for_picture(condition, name)
        if settled:
            image = self.settled_picture(window, image, name)
        window.close()
        self.assert_ends_well(game)
        # Its threads were let out of the driver first, or given up on after a second.
        self.assertRegex(self.log(), r"\[kestrane\] (renderer halted for the exit in \d+ ms|"
                                     r".+ is still busy; the process ends without it)")
        self.assertNotRegex(self.log() + game.output(), LOGGED_ERRORS)
        return image

    def settled_picture(self, window, image, name):
        """The first picture after `image` that is the same as the one before it."""
        last = image

        def same():
            nonlocal last
            time.sleep(SETTLE_SECONDS)
            picture = window.screenshot()
            if picture.tobytes() == last.tobytes():
                return picture
            last = picture
            return None

        image = wait_until(same, f"the picture {name!r} to stay the same")
        image.save(BUILD / "screenshots" / f"{name}.png")
        return image

    def test_antialiasing_smooths_the_scene_and_leaves_the_hud(self):
        off = self.picture("post_aa_off", "--kestrane_antialiasing=off", condition=scene_drawn)
        self.assertEqual(colours(off, TRIANGLE_BOX), {GREY, WHITE})
        for mode in ("smaa", "fxaa"):
            with self.subTest(mode):
                smoothed = self.picture(f"post_aa_{mode}", f"--kestrane_antialiasing={mode}",
                                        condition=scene_drawn)
                self.assertGreater(len(colours(smoothed, TRIANGLE_BOX)), 5)
                assert_same_picture(smoothed.crop(HUD_BOX), off.crop(HUD_BOX),
                                    f"the HUD with {mode} and without antialiasing")
                self.assertIn(f"[kestrane] antialiasing: {mode.upper()}", self.log())

    def test_an_upscaler_without_its_library_draws_as_smaa_does(self):
        # A later run makes the pipelines that the first one stored on threads of its own, and
        # skips a draw until its pipeline is made: the wall and the HUD's line can be there before
        # the glow or the HUD's triangle.
        smaa = self.picture("post_aa_smaa_baseline", "--kestrane_antialiasing=smaa",
                            condition=scene_drawn, settled=True)
        for mode, provider in (("fsr_quality", "FSR 3.1"), ("dlaa", "DLSS")):
            with self.subTest(mode):
                image = self.picture(f"post_{mode}_fallback", f"--kestrane_antialiasing={mode}",
                                     condition=scene_drawn, settled=True)
                self.assertIn(f"[kestrane] antialiasing: {provider} not available, SMAA instead",
                              self.log())
                assert_same_picture(image, smaa, f"the {mode} fallback's picture and SMAA's")

    def test_fsr_upscales_the_view_through_the_library_beside_the_game(self):
        library = "amd_fidelityfx_vk.dll" if WINDOWS else "libamd_fidelityfx_vk.so"
        shutil.copy(BUILD / "tests" / library, self.installation / library)
        image = self.picture("post_fsr_quality", "--kestrane_antialiasing=fsr_quality",
                             "--kestrane_resolution_scale=1.5", "--kestrane_fill_screen=false",
                             size=(1920, 1080), condition=lambda image: image.getpixel((600, 300)) != (0, 0, 0))
        log = self.log()
        self.assertIn("[kestrane] FSR 3.1 available; for a 1920x1080 output: native AA 1920x1080, "
                      "quality 1280x720", log)
        self.assertIn("[kestrane] antialiasing: FSR 3.1 Quality (experimental, D53): the 3D view "
                      "drawn at 1280x720", log)
        self.assertIn("[kestrane] FSR 3.1 Quality: 1280x720 to 1920x1080", log)
        self.assertIn("[kestrane] FSR 3.1: AMD's 3.1.4 double upscaler, 1280x720 to 1920x1080, LDR",
                      log)

    def test_frame_generation_set_in_the_launcher_presents_through_the_library(self):
        library = "amd_fidelityfx_vk.dll" if WINDOWS else "libamd_fidelityfx_vk.so"
        shutil.copy(BUILD / "tests" / library, self.installation / library)
        # As the launcher writes them.
        (self.installation / "halvorn_options.toml").write_text(
            'halvorn_frame_rate = 120\nkestrane_antialiasing = "fsr_native"\n'
            "kestrane_frame_generation = true\n")
        # The stage, whose camera the renderer finds from the draws: the upscaler keeps its
        # history, so frames are generated from the second report on.
        self.picture("post_frame_generation", scene="stage",
                     condition=lambda image: image.convert("L").getextrema()[1] > 200,
                     then_log="frame 600: frame generation (D123)")
        log = self.log()
        self.assertIn("[options] frame generation: 120 FPS shown, the game at 60", log)
        self.assertIn("[kestrane] frame generation: AMD FSR 3.1's, a frame between each two of the "
                      "game's, with V-Sync (D123)", log)
        self.assertIn("[kestrane] frame generation: AMD's 3.1.4 double, from a 1280x720 view into "
                      "a 1280x720 picture", log)
        self.assertIn("[kestrane] present mode: vsync (FIFO)", log)
        self.assertRegex(log, r"frame 600: frame generation \(D123\): [1-9]\d* frames generated")

    def test_ambient_occlusion_darkens_the_crease_and_spares_the_glow(self):
        for resolution in ("full", "half"):
            with self.subTest(resolution):
                image = self.picture(f"post_ao_{resolution}", *AO,
                                     f"--kestrane_ao_resolution={resolution}", settled=True)
                self.assertEqual(image.getpixel(FLAT_WALL), WHITE)
                self.assertLess(image.getpixel(CREASE)[0], 220)
                self.assertIn("[kestrane] ambient occlusion: the camera from the view's draws",
                              self.log())
        spared = self.picture("post_ao_spared", *AO, settled=True)
        unspared = self.picture("post_ao_unspared", *AO, "--kestrane_ao_spare_translucent=false",
                                settled=True)
        self.assertGreater(spared.getpixel(CREASE_IN_GLOW)[0],
                           unspared.getpixel(CREASE_IN_GLOW)[0] + 10)

    def test_ambient_occlusion_at_no_strength_changes_nothing(self):
        off = self.picture("post_ao_none", "--kestrane_antialiasing=off", condition=scene_drawn,
                           settled=True)
        weak = self.picture("post_ao_strength_0", "--kestrane_antialiasing=off", "--kestrane_ao=high",
                            "--kestrane_ao_strength=0", condition=scene_drawn, settled=True)
        assert_same_picture(weak, off, "ambient occlusion at no strength and none")

    def test_the_scene_scale_reduces_the_view_and_not_the_hud(self):
        image = self.picture("post_scene_scale", "--kestrane_scene_scale=0.5")
        self.assertIn("[kestrane] the main 3D view drawn at 640x360", self.log())
        self.assertEqual(image.getpixel((400, HUD_LINE_Y)), WHITE)
        self.assertEqual(image.getpixel((400, HUD_LINE_Y - 1)), GREY)
        self.assertEqual(image.getpixel((400, HUD_LINE_Y + 1)), GREY)

    def test_scaling_to_a_large_window_keeps_edges_steep(self):
        def steepness(image):
            """The largest step between neighbours across the HUD's line."""
            column = [image.getpixel((1200, y))[0] for y in range(3 * HUD_LINE_Y - 12,
                                                                    3 * HUD_LINE_Y + 15)]
            return max(abs(a - b) for a, b in zip(column, column[1:]))

        def large(image):
            return image.size == (3840, 2160) and image.getpixel((3 * 700, 3 * 200)) != (0, 0, 0)

        common = ("--kestrane_resolution_scale=1", "--kestrane_fill_screen=false")
        bilinear = self.picture("post_scaling_bilinear", *common, size=(3840, 2160),
                                condition=large)
        for word, line in (("fsr", "with AMD FSR 1: 2 EASU passes, RCAS"),
                           ("nis", "with NVIDIA Image Scaling: 2 NVScaler passes")):
            with self.subTest(word):
                image = self.picture(f"post_scaling_{word}", *common, f"--kestrane_scaling={word}",
                                     size=(3840, 2160), condition=large)
                self.assertIn(f"[kestrane] scaling to the window: 1280x720 into 3840x2160 {line}",
                              self.log())
                self.assertGreater(steepness(image), steepness(bilinear))


main()
