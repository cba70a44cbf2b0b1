"""The trace and the verification observer in the running game, started by option and by key."""

import re

from system import GAME, SystemTest, main


class CallCaptureTest(SystemTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()

    def run_frames(self, frames, *arguments):
        game = self.start(GAME, f"--sample_frames={frames}", *arguments)
        self.assertEqual(game.wait(), 0, game.output())
        return self.log()

    def test_trace_dumps_the_frame_it_was_told(self):
        log = self.run_frames(4, "--kestrane_trace=true", "--kestrane_trace_interval=2",
                              "--kestrane_trace_dump_at=3")
        for line in ["trace on: summary every 2 frames, F9 (bind_kestrane_trace) dumps 1 frame(s), "
                     "automatic dump at frame 3",
                     "trace frame 2 ", "dumping frames 3..3", "[kestrane] #0 ",
                     "end of dumped frame 3"]:
            self.assertIn(line, log)

    def test_every_draw_of_the_default_scene_is_verified(self):
        log = self.run_frames(21, "--kestrane_verify=true", "--kestrane_verify_at=11",
                              "--kestrane_verify_frames=3")
        for line in ["capturing frames 11..13", "the GPU finished them",
                     "(100.0 %); 0 packets not matched"]:
            self.assertIn(line, log)
        captured = re.search(r"CPU draw calls (\d+)", log)[1]
        self.assertIn(f"{captured} of {captured} draw calls", log)

    def test_keys_start_a_dump_and_a_verification(self):
        self.start(GAME, "--kestrane_trace=true", "--kestrane_verify=true")
        self.wait_for_log("[sample] scene")
        window = self.desktop.window("^Corvandel: Ostrevan$")
        window.press("F9")
        self.wait_for_log("end of dumped frame")
        window.press("F10")
        self.wait_for_log("(100.0 %)")


main()
