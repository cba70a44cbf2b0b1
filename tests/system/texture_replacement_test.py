"""A player's way to replace the game's textures: dump them, then put images in their place."""

from PIL import Image

from system import GAME, SystemTest, main

GREEN = (0, 255, 0)


def shows_the_stage(image):
    return image.getcolors(maxcolors=5000) is None


def green_share(image):
    greens = sum(count for count, (red, green, blue) in image.getcolors(image.width * image.height)
                 if green > 32 and max(red, blue) < green // 4)
    return greens / (image.width * image.height)


class TextureReplacementTest(SystemTest):
    def open(self, *arguments):
        self.game = self.start(GAME, "--kestrane=true", "--window_width=640", "--window_height=360",
                               "--kestrane_resolution_scale=0.5", *arguments)
        self.wait_for_log("[sample] scene")
        return self.desktop.window("^Corvandel: Ostrevan$")

    def close(self, window):
        window.close()
        self.assert_ends_well(self.game)

    def test_dumped_textures_can_be_replaced_by_their_names(self):
        self.install_game_files()
        dump = self.installation / "texture_dump"
        window = self.open("--kestrane_texture_log=true", "--kestrane_texture_dump=true")
        # Draws load no textures until their pipelines are ready.
        original = window.wait_for_picture(shows_the_stage, "textures_original")
        self.close(window)
        self.assertIn("texture replacements: no folder", self.log())
        self.assertLess(green_share(original), 0.1)

        folder = self.installation / "textures" / "b\u00fchne"
        folder.mkdir(parents=True)
        names = [file.stem.split() for file in dump.iterdir()]
        for texture, guest_format, size in names:
            self.assertIn(f"texture {texture}: {guest_format} {size},", self.log())
            with Image.open(dump / f"{texture} {guest_format} {size}.dds") as dumped:
                dumped.load()
                self.assertEqual(f"{dumped.width}x{dumped.height}", size)
            Image.new("RGB", (8, 8), GREEN).save(folder / f"{texture} gr\u00fcn.PNG")

        window = self.open()
        window.wait_for_picture(lambda image: green_share(image) > 0.25, "textures_replaced")
        self.wait_for_log("drawn with", count=len(names))
        self.close(window)
        for texture, _, _ in names:
            self.assertEqual(self.log().count(f"drawn with {texture} gr\u00fcn.PNG"), 1)


main()
