"""The running game without the renderer: its window, dialogs, prompts and both ways of ending."""

from system import GAME, SystemTest, main

CLEARED = (0x18, 0x20, 0x30)
BLACK = (0, 0, 0)

# A point that only this dialog covers in a 1280x720 window.
DIALOGS = {"F3": (30, 60), "grave": (30, 690), "F4": (1250, 60), "F7": (400, 200)}
TOAST = (640, 670)
PROMPT = (640, 385)

ULTRAWIDE = ["--halvorn_ultrawide=true", "--window_width=2560", "--window_height=1080"]


def covered(point):
    return lambda image: image.getpixel(point) not in (CLEARED, BLACK)


def clear(*points):
    return lambda image: all(image.getpixel(point) == CLEARED for point in points)


class GameWindowTest(SystemTest):
    SCREEN = (2700, 1200)

    def play(self, *arguments):
        self.install_game_files()
        self.game = self.start(GAME, *arguments)
        self.wait_for_log("[sample] scene")
        return self.desktop.window("^Corvandel: Ostrevan$")

    def test_every_scene_runs_to_its_end(self):
        self.install_game_files()
        for run, scene in enumerate(["stage", "front_end", "vocals"], 1):
            game = self.start(GAME, f"--sample_scene={scene}", "--sample_frames=5", *ULTRAWIDE)
            self.assertEqual(game.wait(), 0, game.output())
            log = self.log(f"*_{run:03}.log")
            for line in [f"scene {scene}", "5 frames drawn", "2D layer kept at 16:9",
                         "[halvorn] Title exited. launch_path=''", "Execution complete"]:
                self.assertIn(line, log)
        for line in ["3D views widened (1.3333)", "wave narrowed", "cover the whole width"]:
            self.assertIn(line, self.log())

    def test_closing_the_window_ends_the_process_at_once(self):
        window = self.play()
        window.wait_for_picture(covered(TOAST), "game_toast")
        window.close()
        self.assert_ends_well(self.game)
        self.assertIn("Window closing, shutting down...", self.log())
        self.assertIn("Title terminated; hard-exiting process.", self.log())

    def test_debug_keys_toggle_their_dialogs(self):
        window = self.play("--debug_hotkeys=true", "--sample_scene=front_end")
        window.wait_for_picture(clear(*DIALOGS.values()), "game_cleared")
        for key, point in DIALOGS.items():
            window.press(key)
            window.wait_for_picture(covered(point), f"game_dialog_{key}")
        window.press(*DIALOGS)
        window.wait_for_picture(clear(*DIALOGS.values()), "game_cleared")

    def test_by_default_only_the_achievements_key_works(self):
        window = self.play()
        window.press(*DIALOGS)
        image = window.wait_for_picture(covered(DIALOGS["F7"]), "game_achievements")
        self.assertTrue(clear(DIALOGS["F3"], DIALOGS["grave"], DIALOGS["F4"])(image))

    def test_ultrawide_menus_have_bars(self):
        window = self.play("--sample_scene=front_end", *ULTRAWIDE)
        self.wait_for_log("[ultrawide] output 2560x1080: aspect factor 1.3333")
        window.wait_for_picture(
            lambda image: [image.getpixel((x, 100)) for x in (319, 320, 2239, 2240)]
            == [BLACK, CLEARED, CLEARED, BLACK], "game_ultrawide_menu")

    def test_an_ultrawide_song_has_none(self):
        self.play(*ULTRAWIDE).wait_for_picture(clear((0, 100), (2559, 100)), "game_ultrawide_song")

    def test_the_title_screen_offers_quitting(self):
        window = self.play("--sample_scene=front_end", "--log_level=debug", "--mnk_mode=true")
        self.wait_for_log("[quit_prompt] title true main menu false popup false")
        # Held until the game has seen it: it reads the keyboard only once a frame.
        window.focus()
        self.desktop.run("xdotool", "keydown", "Return")
        self.wait_for_log("[quit_prompt] title false main menu true popup false")
        self.desktop.run("xdotool", "keyup", "Return")

        for answer in ["Escape", "Return"]:
            window.wait_for_picture(clear(PROMPT), "game_cleared")
            window.press("Escape")
            window.wait_for_picture(covered(PROMPT), "game_quit_prompt")
            window.press(answer)
        self.assert_ends_well(self.game)
        self.assertIn("Window closing", self.log())


main()
