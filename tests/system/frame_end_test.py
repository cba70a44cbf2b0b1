"""What the renderer does around the frames of the running game: gamma, dialogs, its report and the
pipelines that it keeps for the next run."""

from system import GAME, SystemTest, main

BLUE, YELLOW, INVERTED_ORANGE = (0, 0, 255), (255, 255, 0), (0, 153, 255)
IN_TRIANGLE, IN_ACHIEVEMENTS = (480, 400), (400, 200)


class FrameEndTest(SystemTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()

    def play(self, *arguments, scene="triangle"):
        for log in (self.installation / "logs").glob("*.log"):
            log.unlink()
        self.game = self.start(GAME, "--kestrane=true", f"--sample_scene={scene}", *arguments)
        self.wait_for_log("[sample] scene")

    def window(self):
        return self.desktop.window("^Corvandel: Ostrevan$")

    def test_an_inverted_gamma_table_inverts_the_picture(self):
        for option in ["--kestrane_present_one_pass=true", "--kestrane_present_one_pass=false",
                       "--kestrane_record_delay=4"]:
            with self.subTest(option):
                self.play(option, scene="inverted_gamma")
                window = self.window()
                window.wait_for_picture(lambda image: image.getpixel((0, 0)) == YELLOW and
                                        image.getpixel(IN_TRIANGLE) == INVERTED_ORANGE, "gamma")
                window.close()
                self.game.wait()

    def test_a_dialog_appears_over_the_game_and_vanishes(self):
        self.play("--kestrane_record_thread=true")
        window = self.window()
        window.wait_for_picture(lambda image: image.getpixel(IN_ACHIEVEMENTS) == BLUE, "no_dialog")
        window.press("F7")
        window.wait_for_picture(lambda image: image.getpixel(IN_ACHIEVEMENTS) != BLUE, "dialog")
        window.press("F7")
        window.wait_for_picture(lambda image: image.getpixel(IN_ACHIEVEMENTS) == BLUE, "no_dialog")

    def test_pipelines_are_kept_for_the_next_run_and_damage_is_survived(self):
        def run(frames):
            self.play("--cache_root=kept", f"--sample_frames={frames}", "--window_width=640",
                      "--window_height=360", "--kestrane_resolution_scale=0.5")

        run(frames=100000)
        self.wait_for_log("pipeline cache saved")
        self.window().close()
        self.game.wait()
        for line in ["frame 600: 1 clears, 1 resolves (0 skipped)",
                     "frame 600: 1 draw calls, 1 drawn", "frame 600: measured (D181)"]:
            self.assertIn(line, self.log())
        files = sorted((self.installation / "kept" / "kestrane").iterdir())
        self.assertEqual([file.name for file in files], ["48560001.pipelines", "48560001.vkcache"])

        stored = files[0].read_bytes()
        run(frames=5)
        self.assertEqual(self.game.wait(), 0, self.game.output())
        self.assertIn("2 shaders, 2 translations and 1 pipelines from earlier runs", self.log())
        self.assertEqual(files[0].read_bytes(), stored)

        for file in files:
            contents = file.read_bytes()
            file.write_bytes(contents[:-60] + b"\xff" * 60)
        run(frames=5)
        self.assertEqual(self.game.wait(), 0, self.game.output())


main()
