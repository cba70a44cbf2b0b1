"""The Steam relay's command line, and the game starting it."""

import shutil

from system import BUILD, GAME, RELAY, WINDOWS, SystemTest, main, native_path


class RelayTest(SystemTest):
    def test_a_bad_command_line_gives_the_usage(self):
        for arguments in ([], ["--port", 1, "--token"], ["--port", 70000, "--token", "1f"]):
            relay = self.start(RELAY, *arguments)
            self.assertEqual(relay.wait(), 1)
            self.assertIn("usage: qorsteam --port <port> --token <hex> [--parent <pid>]",
                          relay.output().splitlines())

    def test_the_game_starts_the_relay_and_sends_it_away(self):
        double, library = (("steam_double.dll", "steam_api64.dll") if WINDOWS else
                           ("libsteam_double.so", "libsteam_api.so"))
        shutil.copy(BUILD / "tests" / double, self.installation / library)
        (self.installation / "steam").mkdir()
        (self.installation / "steam" / "world").write_text(native_path(self.folder))
        (self.installation / "steam" / "user").write_text("7")
        self.install_game_files()

        game = self.start(GAME, "--online_play=true", "--online_steam=true")
        self.wait_for_log("[online] qorsteam: created lobby 701")
        self.desktop.window("^Corvandel: Ostrevan$").close()
        self.assert_ends_well(game)
        for line in ("Steam is ready", "qorsteam ended with code 0"):
            self.assertIn(f"[online] {line}", self.log())
        self.assertEqual(list((self.folder / "lobbies" / "701" / "members").iterdir()), [])


main()
