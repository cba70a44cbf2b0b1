"""The Mods: Highway page's preview, drawn from the sample disc's archives."""

from PIL import ImageChops

from launcher_driver import LauncherTest
from system import main

LANE_COLOURS = [(40, 200, 70), (230, 50, 50), (245, 205, 40), (50, 120, 240), (245, 130, 30)]
PREVIEW = (790, 170, 1220, 560)  # Inside the panel beside the rows, at UI scale 1.


def shows_lane_colours(picture):
    """Each lane's colour, as the frets and gems are tinted with it, is somewhere in the preview."""
    area = picture.crop(PREVIEW)
    colours = area.getcolors(area.width * area.height)
    return all(any(max(abs(a - b) for a, b in zip(colour, lane)) <= 12 for _, colour in colours)
               for lane in LANE_COLOURS)


class HighwayTest(LauncherTest):
    def setUp(self):
        super().setUp()
        self.install_game_files()
        self.create_profile()

    def test_the_preview_shows_the_games_highway_and_moves(self):
        window = self.open_ready()
        for page in ("DLC", "Achievements", "Mods: Highway"):
            self.press_for_page("e", page)
        first = window.wait_for_picture(shows_lane_colours, "highway_preview")
        later = window.wait_for_picture(
            lambda picture: ImageChops.difference(picture.crop(PREVIEW), first.crop(PREVIEW))
            .getbbox() is not None, "highway_preview_later")
        self.assertTrue(shows_lane_colours(later))
        self.close_launcher()


if __name__ == "__main__":
    main()
