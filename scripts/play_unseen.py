"""For ./run without a display: plays the sample title on a hidden desktop and saves a screenshot."""

import sys
import time

from system import BUILD, GAME, SystemTest, run_alone

SECONDS = 5


def shows_a_scene(image):
    """The window stays one flat colour while the first pipelines are being compiled."""
    return image.getcolors(maxcolors=1) is None


class Player(SystemTest):
    def runTest(self):
        self.install_game_files()
        game = self.start(GAME, "--kestrane=true", "--fullscreen=false", *sys.argv[1:])
        window = self.desktop.window("Corvandel: Ostrevan")
        window.wait_for_picture(shows_a_scene, "sample_title")
        time.sleep(SECONDS)
        self.assertTrue(game.running(), f"the game ended early:\n{game.output()}{self.log()}")
        window.screenshot("sample_title")
        window.close()
        self.assertEqual(game.wait(), 0)


run_alone(Player)
print(f"The screenshot is in {BUILD / 'screenshots' / 'sample_title.png'}")
