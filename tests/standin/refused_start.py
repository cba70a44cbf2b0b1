"""refused_start.py TEXT...: starts the game program of HALVORN_BUILD on the sample disc, as a
player would, and fails unless it ends with exit code 1 before the game runs, having logged an
error with each TEXT. `./test sdk` runs it on game programs linked with broken game code."""

import re
import sys

from system import GAME, LOGGED_ERRORS, SystemTest, run_alone

TEXTS = sys.argv[1:]


class RefusedStart(SystemTest):
    def runTest(self):
        self.install_game_files()
        game = self.start(GAME, "--message_box_answer=yes", "--fullscreen=false")
        code = game.wait()
        log = self.log()
        self.assertEqual(code, 1, f"{game.output()}\n{log}")
        errors = [line for line in log.splitlines() if re.search(LOGGED_ERRORS, line)]
        for text in TEXTS:
            self.assertTrue(any(text in line for line in errors), f"no error names {text}:\n{log}")
        # The exit watcher logs the end of the guest main thread, which never ran.
        self.assertNotIn("Execution complete", log)


run_alone(RefusedStart)
