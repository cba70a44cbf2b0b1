"""Drops a file on a window, as a file manager does: the source's side of the XDND protocol."""

from pathlib import Path

from Xlib import X
from Xlib.display import Display
from Xlib.protocol.event import ClientMessage, SelectionNotify

from system import wait_until

XDND_VERSION = 5


def drop_file(window, path):
    """Returns once the window's program has taken the file."""
    left, top, width, height = window.area()
    drag = _Drag(window, path)
    try:
        drag.send("XdndEnter", XDND_VERSION << 24, drag.atom("text/uri-list"))
        middle = (left + width // 2) << 16 | (top + height // 2)
        drag.send("XdndPosition", 0, middle, X.CurrentTime, drag.atom("XdndActionCopy"))
        drag.serve_until("XdndStatus")
        drag.send("XdndDrop", 0, X.CurrentTime)
        drag.serve_until("XdndFinished")
    finally:
        drag.display.close()


class _Drag:
    def __init__(self, window, path):
        self.display = Display(window.desktop.display)
        self.atom = self.display.intern_atom
        self.uri_list = (Path(path).as_uri() + "\r\n").encode()
        self.target = self.display.create_resource_object("window", int(window.id))
        self.source = self.display.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.source.set_selection_owner(self.atom("XdndSelection"), X.CurrentTime)

    def send(self, message, *words):
        data = [self.source.id, *words] + [0] * (4 - len(words))
        self.target.send_event(
            ClientMessage(window=self.target, client_type=self.atom(message), data=(32, data)))
        self.display.flush()

    def serve_until(self, message):
        def has_arrived():
            while self.display.pending_events():
                event = self.display.next_event()
                if event.type == X.SelectionRequest:
                    self._hand_over(event)
                elif event.type == X.ClientMessage and event.client_type == self.atom(message):
                    return True
            return False

        wait_until(has_arrived, message)

    def _hand_over(self, request):
        request.requestor.change_property(request.property, request.target, 8, self.uri_list)
        request.requestor.send_event(SelectionNotify(
            time=request.time, requestor=request.requestor, selection=request.selection,
            target=request.target, property=request.property))
        self.display.flush()
