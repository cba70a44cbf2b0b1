"""The game program's tool modes: making a pipeline list, and preparing pipelines without a window."""

import struct
import zlib

from system import GAME, TITLE_ID, WINDOWS, SystemTest, main, native_path, program_file

NO_DRIVER = "no_driver.json"


def storage_records(data):
    """The shaders {(type, hash): microcode} and the number of other records of a storage file."""
    assert data[:4] == b"KSPS", data[:16]
    shaders, others, offset = {}, 0, 16
    while offset < len(data):
        tag = data[offset:offset + 1]
        if tag == b"S":
            kind, count, hash_ = struct.unpack_from("<BIQ", data, offset + 1)
            shaders[(kind, hash_)] = data[offset + 14:offset + 14 + 4 * count]
            offset += 14 + 4 * count
        else:
            others += 1
            offset += {b"T": 18, b"P": 129}[tag]
    return shaders, others


def chunk(contents, declared=None):
    """One last "CHNK" chunk of a raw DEFLATE stream."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    stream = compressor.compress(contents) + compressor.flush()
    header = struct.pack(">4sIIIIII", b"CHNK", 128, len(stream), 0, 0,
                         len(contents) if declared is None else declared, 0)
    return header + bytes(128 - len(header)) + stream


class PipelineToolsTest(SystemTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.kestrane = self.installation / "userdata" / "cache" / "kestrane"
        self.storage = self.kestrane / f"{TITLE_ID}.pipelines"
        self.stamp = self.kestrane / f"{TITLE_ID}.prepared"
        self.list = self.installation / f"{TITLE_ID}.pipelines.list"
        self.progress = self.folder / "progress"

    def run_game(self, *arguments, **environment):
        return self.start(GAME, *arguments, **environment).wait()

    def play(self):
        self.assert_ends_well(self.start(GAME, "--kestrane=true", "--sample_frames=60"))

    def prepare(self, *arguments, **environment):
        # Wine needs its display; the Linux program runs without one.
        headless = {} if WINDOWS else {"DISPLAY": "", "WAYLAND_DISPLAY": ""}
        code = self.run_game("--kestrane=true", *arguments,
                             f"--kestrane_prepare_pipelines={native_path(self.progress)}",
                             **headless, **environment)
        return code, self.progress.read_bytes().decode()

    def make_list(self, *inputs):
        joined = "|" + "||".join(native_path(path) for path in inputs) + "|"
        return self.run_game(f"--kestrane_make_pipeline_list={native_path(self.list)}",
                             f"--kestrane_pipeline_list_inputs={joined}")

    def test_a_list_made_from_play_prepares_the_same_shaders(self):
        self.play()
        played = self.folder / f"{TITLE_ID}.pipelines"
        played.write_bytes(self.storage.read_bytes())
        shaders, _ = storage_records(played.read_bytes())
        self.assertGreater(len(shaders), 2)

        self.assertEqual(self.make_list(played, played), 0)
        data = self.list.read_bytes()
        self.assertEqual(data[:32], b"KSPL" + struct.pack("<IIII", 2, 2, 96, 0x48560001) + bytes(12))
        for microcode in shaders.values():
            self.assertNotIn(microcode, data)
        self.assertFalse(self.list.with_name(self.list.name + ".tmp").exists())

        for path in self.kestrane.iterdir():
            path.unlink()
        code, progress = self.prepare()
        self.assertEqual(code, 0, self.log())
        self.assertRegex(progress, r"^done (\d+) \1\n$")
        self.assertEqual(storage_records(self.storage.read_bytes())[0], shaders)
        self.assertIn("7 of 7 shaders rebuilt from the game's files", self.log())

        lines = self.stamp.read_text(encoding="utf-8").splitlines()
        self.assertEqual(lines[0], "kestrane prepared 1")
        files = [line.split(" ", 3) for line in lines[1:-1]]
        self.assertEqual(files[0][3], program_file(GAME))
        self.assertEqual(files[-1][3], self.list.name)
        for _, size, time, _ in files:
            self.assertTrue(size.isdigit())
            self.assertEqual(len(time), 18)
        self.assertRegex(lines[-1], r"^driver 10005 [0-9a-f]{4} [0-9a-f]{8} [0-9a-f]{32}$")

        size = self.storage.stat().st_size
        self.play()
        self.assertEqual(self.storage.stat().st_size, size)

    def test_a_missing_input_makes_no_list(self):
        self.assertEqual(self.make_list(self.folder / "none.pipelines"), 1)
        self.assertIn("none.pipelines is missing or of another version", self.log())
        self.assertFalse(self.list.exists())

    def test_what_cannot_be_prepared_is_reported(self):
        self.assertEqual(self.run_game("--kestrane=false",
                                       f"--kestrane_prepare_pipelines={native_path(self.progress)}"),
                         1)
        self.assertEqual(self.progress.read_bytes(),
                         b"failed 0 0 Kestrane is off: the Xenos path draws\n")
        missing = native_path(self.folder / NO_DRIVER)
        self.assertEqual(self.prepare(VK_ICD_FILENAMES=missing, VK_DRIVER_FILES=missing),
                         (1, "failed 0 0 no Vulkan device\n"))
        self.assertFalse(self.stamp.exists())

        # A folder where the driver's cache would go.
        (self.kestrane / f"{TITLE_ID}.vkcache").mkdir(parents=True)
        code, progress = self.prepare()
        self.assertEqual((code, progress.split(" ")[0]), (1, "failed"))
        self.assertFalse(self.stamp.exists())

    def test_a_storage_that_cannot_take_the_list_leaves_no_stamp(self):
        self.play()
        self.assertEqual(self.make_list(self.storage), 0)
        self.storage.write_bytes(self.storage.read_bytes()[:16])
        self.make_unchangeable(self.storage)
        self.assertEqual(self.prepare(), (1, "failed 0 0 cannot write the pipeline storage\n"))
        self.assertFalse(self.stamp.exists())

    def test_damaged_inputs_leave_the_stored_pipelines(self):
        self.play()
        library = self.installation / "assets" / "data" / "FXFILES" / "MaterialLibrary.bin.xen"
        good_list = self.folder / "good.list"
        self.assertEqual(self.make_list(self.storage), 0)
        good_list.write_bytes(self.list.read_bytes())
        header = good_list.read_bytes()[:32]
        other_title = header[:16] + struct.pack("<I", 0x48560002) + header[20:]
        cases = [
            ("could not be decompressed", library, chunk(bytes(4095), declared=4096)),
            ("not a pipeline list", self.list, b"KSPS" + header[4:]),
            ("made for another Kestrane version", self.list, header[:4] + b"\3" + header[5:]),
            ("damaged", self.list, header + b"X"),
            ("is another title's (48560002); not used", self.list, other_title),
        ]
        for message, path, contents in cases:
            with self.subTest(message):
                self.list.write_bytes(good_list.read_bytes())
                path.write_bytes(contents)
                for log in (self.installation / "logs").glob("*.log"):
                    log.unlink()
                code, progress = self.prepare()
                self.assertEqual(code, 0, self.log())
                self.assertTrue(progress.startswith("done "), progress)
                self.assertIn(message, self.log())
                self.assertNotIn("shaders rebuilt", self.log())


main()
