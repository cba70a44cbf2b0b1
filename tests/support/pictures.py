"""Pictures that must be the same to the byte, compared as bytes: a mismatch says at once how many
pixels differ and where, since a diff of their pixel lists would take longer than any test may.

    assert_same_picture(image, expected, "the fallback and SMAA")

Run as a script with two picture files, it compares them and prints the difference, if any."""

import sys

from PIL import Image, ImageChops

# How many of the differing pixels a report shows by value.
LISTED = 5


def picture_difference(image, expected):
    """None if the two pictures of the Python Imaging Library are the same, else what differs."""
    if image.mode != expected.mode or image.size != expected.size:
        return (f"a picture of {image.width}x{image.height} in {image.mode} where one of "
                f"{expected.width}x{expected.height} in {expected.mode} was expected")
    if image.tobytes() == expected.tobytes():
        return None
    # A pixel differs when any of its channels does, by however little.
    changed = ImageChops.difference(image, expected)
    bands = changed.split()
    mask = bands[0]
    for band in bands[1:]:
        mask = ImageChops.lighter(mask, band)
    mask = mask.point(lambda value: 255 if value else 0)
    marks = mask.tobytes()
    count = mask.histogram()[255]
    listed, index = [], marks.find(255)
    while index >= 0 and len(listed) < LISTED:
        place = (index % image.width, index // image.width)
        listed.append(f"{place}: {image.getpixel(place)} for {expected.getpixel(place)}")
        index = marks.find(255, index + 1)
    return (f"{count} of {image.width * image.height} pixels differ, within the box {mask.getbbox()}; "
            f"the first: {', '.join(listed)}")


def assert_same_picture(image, expected, what):
    """Fails the test unless the pictures are the same; `what` names the two."""
    difference = picture_difference(image, expected)
    if difference:
        raise AssertionError(f"{what}: {difference}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} PICTURE EXPECTED")
    with Image.open(sys.argv[1]) as image, Image.open(sys.argv[2]) as expected:
        found = picture_difference(image, expected)
    if found:
        sys.exit(f"{sys.argv[1]} is not {sys.argv[2]}: {found}")
