"""The hooks in the running game, where the sample title calls them."""

import re

from system import GAME, LOGGED_ERRORS, SystemTest, main


class GameHooksTest(SystemTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()

    def run_game(self, *switches, frames=1, scene="stage"):
        for log in (self.installation / "logs").glob("*.log"):
            log.unlink()
        game = self.start(GAME, "--kestrane=false", "--log_level=debug", f"--sample_scene={scene}",
                          f"--sample_frames={frames}", "--vblank_follows_display=false",
                          *(f"--halvorn_{switch}" for switch in switches))
        self.assertEqual(game.wait(), 0, self.log() + game.output())
        self.assertNotRegex(self.log() + game.output(), LOGGED_ERRORS)
        return self.log()

    def test_switches_reach_the_games_data(self):
        for switches, lines in [
                ([], ["4 videos, a notice of 5000 ms, debug menu false", "timer runs at 50000000"]),
                (["skip_intro=true", "debug_menu=true", "timer_fix=false"],
                 ["0 videos, a notice of 0 ms, debug menu true", "timer runs at 49875000"]),
                (["highway_scale=110", "highway_opacity=70"],
                 ["guitar1.highway_height: 350 -> 385", "guitar1.highway_top_width: 160 -> 176",
                  "(592, 350) -> (587.2, 319.5)", "highway_normal[3]: 255 -> 179",
                  "[mods] highway scale 110 % highway opacity 70 %"]),
                (["highway_length=150"], ["guitar1.highway_height: 350 -> 397",
                                          "guitar1.highway_top_width: 160 -> 113.0",
                                          "scroll_time: 1.5 -> 2.25"]),
                (["highway_scale=150", "highway_length=170"], ["155 %, the most that fits"]),
                (["highway_perspective=80", "highway_keep_speed=true"],
                 ["x 0.825, 1.24 s on Expert"])]:
            with self.subTest(switches):
                log = self.run_game(*switches)
                for line in lines:
                    self.assertIn(line, log)

    def test_the_rehearsal_obeys_its_hooks(self):
        console = ["drum_kit_five_lanes=false", "crowd_claps_fix=false", "online_host_wait=0",
                   "online_text=false", "wait_sleep_us=0"]
        changed = ["frame_rate=120", "infinite_front_end=true", "sustain_leniency_ms=200",
                   "whammy_sound=false", "miss_volume=50", "highway_opacity=70", "fx_color=false",
                   "fx_star_power_burst=false", "fx_sustain=false", "fx_open_note=false"]
        outcomes = [  # As on the console, and as changed.
            ("early is hit: false, and the next: false", "early is hit: true, and the next: false"),
            ("survives a lift: false", "survives a lift: true"),
            ("has 4 lanes", "has 5 lanes"),
            ("menu: false, star power: false", "menu: true, star power: true; buttons left 0"),
            ("pitch 0.9, volume after a miss 0.0, claps after 500 ms",
             "pitch 1.0, volume after a miss 0.4, claps after 470 ms"),
            ("passes 3F, scene copies 1, bound 1, cut-outs 1",
             "passes 33, scene copies 1, bound 0, cut-outs 0"),
            ("spawned: burst blue sparks wave.", "spawned: burst."),
            ("fifth frame 5, animation 60, time-out 30; two clock steps 6",
             "fifth frame 10, animation 120, time-out 60; two clock steps 3"),
            ("spinner 1 pulse 2 delta 0.5 offset 59 decay 0.25",
             "spinner 0.5 pulse 1 delta 0.25 offset -1 decay 0.5"),
            ("motion: 1 for 5 blanks", "motion: 1 for 10 blanks"),
            ("waits 30000 of 45000 ms; menu text 2725B21F",
             "waits 3000 of 5000 ms; menu text E60E3E4A")]
        for switches, lines in zip([console, changed], zip(*outcomes)):
            with self.subTest(switches):
                log = self.run_game(*switches, frames=8, scene="rehearsal")
                for line in lines:
                    self.assertIn(line, log)

    def test_script_waits_keep_the_consoles_speed(self):
        def wait(*switches):
            log = self.run_game("frame_rate=120", *switches, frames=70, scene="triangle")
            return [*map(int, re.search(r"took (\d+) frames and (\d+) ms", log).groups())]

        self.assertGreater(wait()[1], 480)
        self.assertEqual(wait("frame_rate_fix=false")[0], 30)

    def test_the_audio_worker_mixes(self):
        for switch, expected in [("true", r"[1-9]\d*"), ("false", "0")]:
            log = self.run_game(f"fmod_on_audio_thread={switch}", frames=60, scene="triangle")
            self.assertRegex(log, f"blocks mixed: {expected} on the audio worker")


if __name__ == "__main__":
    main()
