"""The game program's start-up: configuration, folders, the game file check and the one-shot modes."""

import struct
import tomllib

from PIL import Image

from system import GAME, TITLE_ID, SystemTest, Window, main, native_path, wait_until

CACHE_ONLY = "--achievements_cache_only=true"


def content_package(name, data):
    """A package with one file of at most a block: header, hash table, file table, data."""
    package = bytearray(0xD000)
    package[:4] = b"PIRS"
    struct.pack_into(">II", package, 0x340, 0x971A, 2)
    struct.pack_into("<BH", package, 0x37B, 1, 1)
    struct.pack_into("40sB6xB2x", package, 0xB000, name, len(name), 1)
    struct.pack_into(">HI", package, 0xB032, 0xFFFF, len(data))
    package[0xC000:0xC000 + len(data)] = data
    return package


class GameStartTest(SystemTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.user_data = self.installation / "userdata"

    def run_game(self, *arguments, exit_code=0, **environment):
        """The log of one run."""
        before = len(self.log())
        game = self.start(GAME, *arguments, **environment)
        self.assertEqual(game.wait(), exit_code, game.output())
        return self.log()[before:]

    def test_a_first_run_writes_the_configuration_and_the_achievements_without_a_display(self):
        log = self.run_game(CACHE_ONLY, "--install_content=ignored", SDL_VIDEO_DRIVER="none")
        self.assertIn("achievements_cache_only: 10 achievements written to", log)
        self.assertNotIn("install_content", log)
        self.assertFalse((self.user_data / ".write_test").exists())

        folder = self.user_data / "achievements"
        info = tomllib.loads((folder / f"{TITLE_ID}.info.toml").read_text())
        self.assertEqual(info["achievements"][0]["label"], {"en": "Sound Check"})
        for icon in [each["icon"] for each in info["achievements"]] + [f"{TITLE_ID}/title.png"]:
            with Image.open(folder / icon) as image:
                self.assertEqual(image.size, (64, 64))

        config = (self.installation / "halvorn.toml").read_bytes()
        self.assertTrue(config.startswith(b"# HalvornRecomp.exe runtime configuration"))
        self.assertEqual(len(tomllib.loads(config.decode())), 82)
        self.run_game(CACHE_ONLY)
        self.assertEqual((self.installation / "halvorn.toml").read_bytes(), config)

    def test_the_command_line_beats_the_options_which_beat_the_configuration(self):
        (self.installation / "halvorn.toml").write_text(
            "anisotropic_override = 2\npresent_letterbox = false\nuser_data_root = 'elsewhere'\n")
        (self.installation / "halvorn_options.toml").write_text("anisotropic_override = 3\n")
        self.assertIn("anisotropic=4", self.run_game(CACHE_ONLY, "--anisotropic_override=4"))
        log = self.run_game(CACHE_ONLY)
        self.assertIn("letterbox=false gpu_backend=any anisotropic=3", log)
        self.assertIn(f"[startup] User data: {native_path(self.user_data)}", log)

    def test_the_renderers_options_exist_when_the_derived_settings_are_worked_out(self):
        log = self.run_game(CACHE_ONLY, "--kestrane=true", "--kestrane_frame_generation=true",
                            "--kestrane_antialiasing=dlss_quality", "--halvorn_frame_rate=120")
        self.assertIn("frame generation: 120 FPS shown, the game at 60", log)
        self.assertIn("gpu_backend set to vulkan: Kestrane draws", log)

    def test_verbose_logging_lowers_only_the_default_level(self):
        debug_line, info_line = "halvorn starting", "[startup] User data:"
        for arguments, debug, info in [
                ([], False, True),
                (["--log_verbose=true"], True, True),
                (["--log_verbose=true", "--log_level=warn"], False, False)]:
            log = self.run_game(CACHE_ONLY, *arguments)
            self.assertEqual(debug_line in log, debug, arguments)
            self.assertEqual(info_line in log, info, arguments)

    def test_missing_and_foreign_game_files(self):
        executable = self.installation / "assets/default.xex"
        executable.unlink()
        log = self.run_game("--message_box_answer=yes", "--install_content=x", exit_code=1)
        self.assertIn("[startup] Game files not found:", log)
        self.assertIn('Message box "Corvandel: Ostrevan": Game files not found.', log)
        self.assertIn("failed to load the executable", self.run_game(CACHE_ONLY, exit_code=1))

        executable.touch()
        log = self.run_game("--message_box_answer=no", exit_code=1)
        self.assertIn("CRC32 00000000, expected", log)
        log = self.run_game("--message_box_answer=yes", "--sample_frames=1")
        self.assertIn("Execution complete", log)

    def test_what_cannot_be_read_or_written_is_told_once_and_as_it_is(self):
        config = self.installation / "halvorn.toml"
        config.unlink(missing_ok=True)
        config.mkdir()
        (self.user_data / "achievements" / f"{TITLE_ID}.info.toml").mkdir(parents=True)
        log = self.run_game(CACHE_ONLY, exit_code=1)
        self.assertEqual(log.count("halvorn.toml cannot be read"), 1, log)
        self.assertIn("achievements_cache_only: the executable loaded, but the achievements could "
                      "not be written to", log)
        self.assertNotIn("failed to load the executable", log)

    def test_the_real_warning_box_defaults_to_no(self):
        (self.installation / "assets/default.xex").write_bytes(b"")
        game = self.start(GAME, "--sample_frames=1")
        # On Linux the box's title is in an encoding that find_window cannot search.
        listed = wait_until(lambda: self.desktop.run("wmctrl", "-l"), "the message box")
        self.assertTrue(listed.endswith(" Corvandel: Ostrevan"), listed)
        box = Window(self.desktop, str(int(listed.split()[0], 16)))
        box.wait_for_picture(lambda image: len(image.getcolors(1 << 16)) > 1, "game_version_box")
        box.press("Return")
        self.assertEqual(game.wait(), 1)

    def test_user_data_leaves_an_installation_that_cannot_be_written(self):
        self.user_data.touch()
        log = self.run_game("--message_box_answer=no", "--gpu_plugin=nope", exit_code=1)
        self.assertRegex(log, r"\[startup\] User data: .*[/\\]halvorn\n")
        self.assertIn("Failed to load GPU plugin 'nope' (backend 'any'). See log for details.", log)

    def test_unlocks_go_to_the_current_profile(self):
        profile = self.store / "profiles/0123456789ABCDEF"
        profile.mkdir(parents=True)
        (profile / "profile.toml").write_text('name = "Ada"\n')
        (self.store / "store.toml").write_text(f'current = "{profile.name}"\n')
        self.run_game("--sample_frames=1")
        unlocks = tomllib.loads((profile / f"achievements/{TITLE_ID}.toml").read_text())
        self.assertEqual(list(unlocks["unlocked"]), ["1"])

    def test_content_is_installed_from_packages_only(self):
        assets = (self.installation / "assets").rename(self.folder / "Spiel daten é")
        package = self.folder / "Sóng"
        arguments = ["--game_data_root", native_path(assets),
                     f"--install_content={native_path(package)}"]
        package.write_bytes(content_package(b"adl1.pak.xen", b"notes"))
        self.assertIn(f"Sóng installed for title {TITLE_ID}", self.run_game(*arguments))
        package.write_text("junk")
        self.assertIn("Sóng not installed:", self.run_game(*arguments, exit_code=1))
        installed = self.user_data / "0000000000000000" / TITLE_ID / "00000002/Sóng/adl1.pak.xen"
        self.assertEqual(installed.read_text(), "notes")


main()
