"""Every third-party library that the docs' table says ships has its licence text in bin/licences/
and in the release archive, and nothing lies there that the table does not name."""

import re
import unittest
import zipfile

from system import BUILD, SOURCE, WINDOWS, main

RELEASE_ZIP = BUILD / "release" / f"halvorn-1.0.0-{'windows' if WINDOWS else 'linux'}.zip"


def table():
    """(what, ships, files) for each row of the table in docs/licences.md."""
    rows = []
    for line in (SOURCE / "docs" / "licences.md").read_text(encoding="utf-8").splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) == 5 and cells[0] not in ("what", "---"):
            rows.append((cells[0], cells[3], re.findall(r"`([^`]+)`", cells[4])))
    return rows


class LicencesTest(unittest.TestCase):
    def test_each_shipped_library_has_its_licence_text(self):
        rows = table()
        self.assertGreater(len(rows), 10, "the table was not found")
        shipped = ("yes", "Windows") if WINDOWS else ("yes",)
        expected = set()
        for what, ships, files in rows:
            if ships in shipped:
                self.assertTrue(files, f"{what} ships, but the table names no licence file")
                expected.update(files)

        folder = BUILD / "bin" / "licences"
        present = {file.name for file in folder.glob("*") if file.stat().st_size > 0}
        self.assertEqual(present, expected)

        with zipfile.ZipFile(RELEASE_ZIP) as archive:
            packed = {name.split("/", 2)[2] for name in archive.namelist()
                      if name.split("/")[1:2] == ["licences"] and not name.endswith("/")}
        self.assertEqual(packed, expected)


if __name__ == "__main__":
    main()
