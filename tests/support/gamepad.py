"""A controller for the real launcher, pressed by a test.

On Linux the launcher gets a preloaded virtual gamepad (tests/doubles/gamepad) whose buttons reach
it as SDL's gamepad events. Windows programs take no preloaded library, so under Wine the buttons are
pressed as the keys that the launcher gives the same actions.
"""

import errno
import os
import re
import subprocess

from system import BUILD, LAUNCHER, WINDOWS, wait_until

# The controller buttons by SDL's names, and the keys of the same actions.
KEYS = {"a": "Return", "b": "Escape", "x": "f", "y": "r", "back": "p",
        "leftshoulder": "q", "rightshoulder": "e",
        "dpup": "Up", "dpdown": "Down", "dpleft": "Left", "dpright": "Right"}


def sanitizer_runtimes():
    """A sanitizer's runtime has to be loaded before any other library."""
    needed = subprocess.run(["ldd", str(BUILD / "bin" / LAUNCHER)], text=True, check=True,
                            stdout=subprocess.PIPE).stdout
    return re.findall(r"=> (\S*lib[at]san\.so\S*)", needed)


class Gamepad:
    def __init__(self, folder):
        self._pipe_path = folder / "gamepad"
        self._pipe = None
        self.window = None
        if not WINDOWS:
            os.mkfifo(self._pipe_path)

    def environment(self):
        """For the launcher's start."""
        if WINDOWS:
            return {}
        preload = [*sanitizer_runtimes(), str(BUILD / "tests" / "libgamepad_double.so")]
        return {"LD_PRELOAD": " ".join(preload), "HALVORN_GAMEPAD_PIPE": str(self._pipe_path)}

    def press(self, button):
        """One press and release of a button that KEYS names."""
        if WINDOWS:
            return self.window.press(KEYS[button])
        if self._pipe is None:
            self._pipe = wait_until(self._open, "the launcher to read the controller's pipe")
        os.write(self._pipe, f"{button}\n".encode())

    def _open(self):
        try:
            return os.open(self._pipe_path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as error:
            if error.errno != errno.ENXIO:  # No reader yet.
                raise
            return None

    def close(self):
        if self._pipe is not None:
            os.close(self._pipe)
