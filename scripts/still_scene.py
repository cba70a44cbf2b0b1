"""Shows the sample title's default scene standing still, and saves the settled picture as
screenshots/still_scene.png of the build that HALVORN_BUILD names. `./test sdk` compares the
pictures of two builds."""

import time

from system import GAME, SystemTest, run_alone

ARGUMENTS = ["--kestrane=true", "--fullscreen=false", "--window_width=1280", "--window_height=720",
             "--sample_still_ms=2500"]


class StillScene(SystemTest):
    def runTest(self):
        self.install_game_files()
        game = self.start(GAME, *ARGUMENTS)
        window = self.desktop.window("Corvandel: Ostrevan")
        # The window stays one flat colour while the first pipelines are being compiled. Two
        # pictures further apart than a toast lasts (5 s) both show none.
        previous = None
        for _ in range(30):
            image = window.screenshot()
            if image.getcolors(maxcolors=1) is None and previous == image.tobytes():
                break
            previous = image.tobytes()
            time.sleep(6)
        else:
            self.fail("the picture never stood still")
        window.screenshot("still_scene")
        window.close()
        self.assertEqual(game.wait(), 0, f"{game.output()}\n{self.log()}")


run_alone(StillScene)
