"""The default scene, as ./run plays it, under the Vulkan validation layer: not one message.

The environment switches the layer on, so under Wine it is the host's layer beneath Wine's Vulkan,
and its messages still reach the game's log."""

import time

from system import GAME, VALIDATED, SystemTest, main

PLAY_SECONDS = 5


class ValidationTest(SystemTest):
    def test_the_default_scene_is_silent(self):
        self.install_game_files()
        game = self.start(GAME, "--kestrane=true", "--fullscreen=false", **VALIDATED,
                          VK_LOADER_DEBUG="layer")  # The output shows that the layer was loaded.
        window = self.desktop.window("^Corvandel: Ostrevan$")
        # The window stays one flat colour while the first pipelines are being compiled.
        window.wait_for_picture(lambda image: image.getcolors(maxcolors=1) is None,
                                "validation_default_scene")
        time.sleep(PLAY_SECONDS)
        window.close()
        self.assertEqual(game.wait(), 0, game.output())

        self.assertIn('Insert instance layer "VK_LAYER_KHRONOS_validation"', game.output())
        self.assertIn("[sample] scene stage", self.log())
        for line in (self.log() + game.output()).splitlines():
            self.assertNotRegex(line, r"DiligentCore: Validation|Validation (Error|Warning)")


main()
