"""The release check and the updater of the real launcher, against servers on loopback only."""

import http.server
import json
import ssl
import subprocess
import threading

from launcher_driver import ACCENT, LauncherTest
from system import BUILD, GAME, LAUNCHER, WINDOWS, main, program_file, wait_until

RED = (0xF0, 0x7B, 0x6B)
GREEN = (0x5B, 0xC4, 0x89)
# In a window of 1280 x 760: the card's icon and texts, and a place on the update button.
CARD_TEXT = (318, 268, 900, 320)
BUTTON = (1045, 300)
PLAY_BUTTON = (66, 556)
STATUS_LINE = (318, 330, 900, 360)
RELEASE_ZIP = BUILD / "release" / f"halvorn-1.0.0-{'windows' if WINDOWS else 'linux'}.zip"
CATEGORIES_BEFORE_UPDATES = ("Graphics", "Effects", "Audio", "Game", "Online", "Updates")
NOTES = "## Fixes\n- item\n  - sub-item\n> [!WARNING]\n> be careful\n<!-- hidden -->\n**bold** [link](x)"


def release(tag, prerelease=False, draft=False, assets=()):
    return {"tag_name": tag, "prerelease": prerelease, "draft": draft, "body": NOTES,
            "published_at": "2026-12-01T10:00:00Z", "assets": list(assets)}


class Server:
    """Serves fixed answers by path, on 127.0.0.1, and keeps the requests' headers."""

    def __init__(self, routes, certificate=None):
        self.routes = routes
        self.requests = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests.append((self.path, dict(self.headers)))
                status, headers, body = owner.routes.get(self.path, (404, {}, b"missing"))
                self.send_response(status)
                for name, value in headers.items():
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *arguments):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        if certificate:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*certificate)
            self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.scheme = "https" if certificate else "http"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, path):
        return f"{self.scheme}://127.0.0.1:{self.httpd.server_address[1]}{path}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def listing(*releases):
    return (200, {"Content-Type": "application/json"}, json.dumps(list(releases)).encode())


class UpdatesTest(LauncherTest):
    def setUp(self):
        super().setUp()
        self.servers = []
        self.install_game_files()
        self.create_profile()

    def serve(self, routes, certificate=None):
        server = Server(routes, certificate)
        self.addCleanup(server.close)
        self.servers.append(server)
        return server

    def open_with_check(self, url, options=""):
        (self.installation / "halvorn_options.toml").write_text(
            "launcher_ui_fullscreen = false\nlauncher_check_updates = true\n" + options)
        return self.open_ready(f"--launcher_update_url={url}")

    def open_with_offer(self, url):
        """The launcher once its check has come back: the Play page offers an update, and takes its
        key, only from then on. The check's time is saved in the frame that takes it."""
        self.open_with_check(url)
        self.wait_for_option_line("launcher_last_update_check = ")

    def open_updates_page(self):
        self.press_for_page("q", "Settings: Display")
        self.window.press("Left")  # Into the list of categories.
        for category in CATEGORIES_BEFORE_UPDATES:
            self.press_for_page("Down", f"Settings: {category}")

    def wait_for_card(self, color, name):
        """Waits until the card's icon or texts have the colour."""
        return self.window.wait_for_picture(
            lambda image: color in [value for _, value in image.crop(CARD_TEXT).getcolors(1 << 16)],
            name)

    def listing_server(self):
        return self.serve({"/releases?per_page=20": listing(
            release("1.2.0", prerelease=True), release("v1.1.0"), release("v2.0.0", draft=True),
            release("nightly"))})

    def test_a_check_offers_the_newest_release_of_the_channel_and_is_saved_on_success(self):
        server = self.listing_server()
        self.open_with_check(server.url("/releases?per_page=20"))
        self.wait_for_option_line("launcher_last_update_check = ")
        path, headers = server.requests[0]
        self.assertEqual(headers["User-Agent"], "Halvorn-Launcher/1.0.0")
        self.assertEqual(headers["X-GitHub-Api-Version"], "2022-11-28")
        self.assertEqual(headers["Accept"], "application/vnd.github+json")
        self.window.press("r")  # Update, from the Play page.
        self.wait_for_launcher_log("page: Settings: Updates")
        self.window.wait_for_picture(lambda image: image.getpixel(BUTTON) == ACCENT, "updates_stable")
        self.window.press("r")
        self.window.wait_for_picture(lambda image: image.getpixel((900, 120)) != (0, 0, 0),
                                     "updates_release_notes")
        self.close_launcher()

    def test_the_beta_channel_offers_the_prerelease(self):
        server = self.listing_server()
        self.open_with_check(server.url("/releases?per_page=20"), "launcher_beta_updates = true\n")
        self.wait_for_option_line("launcher_last_update_check = ")
        self.open_updates_page()
        self.window.wait_for_picture(lambda image: image.getpixel(BUTTON) == ACCENT, "updates_beta")

    def test_a_spent_rate_limit_has_its_own_text_and_is_not_saved(self):
        server = self.serve({"/releases": (403, {"x-ratelimit-remaining": "0"}, b"{}")})
        self.open_with_check(server.url("/releases"))
        wait_until(lambda: server.requests, "the check")
        self.open_updates_page()
        self.wait_for_card(RED, "updates_rate_limited")
        self.close_launcher()
        self.assertNotIn("launcher_last_update_check = ", self.options())

    def test_an_untrusted_certificate_fails(self):
        key, certificate = self.folder / "key.pem", self.folder / "certificate.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", certificate],
                       check=True, capture_output=True)
        server = self.serve({"/releases": listing(release("v1.1.0"))}, (certificate, key))
        self.open_with_check(server.url("/releases"))
        self.open_updates_page()
        self.wait_for_card(RED, "updates_untrusted")
        self.assertNotIn("launcher_last_update_check = ", self.options())

    def test_an_update_replaces_the_programs_and_starts_the_new_launcher(self):
        archive = RELEASE_ZIP.read_bytes()
        digest = (RELEASE_ZIP.parent / (RELEASE_ZIP.name + ".sha256")).read_text()
        routes = {"/files/release.zip": (200, {}, archive),
                  "/files/release.zip.sha256": (200, {}, digest.encode())}
        server = self.serve(routes)
        asset = {"name": "release-linux-windows.zip", "size": len(archive),
                 "browser_download_url": server.url("/download/release.zip")}
        checksum = {"name": asset["name"] + ".sha256",
                    "browser_download_url": server.url("/files/release.zip.sha256")}
        routes["/download/release.zip"] = (302, {"Location": server.url("/files/release.zip")}, b"")
        routes["/releases"] = listing(release("v1.2.0", assets=[asset, checksum]))

        for program in (GAME, LAUNCHER):  # Made to differ from the release.
            file = self.installation / program_file(program)
            file.write_bytes(file.read_bytes() + b"an older build")
        kept = {name: (self.installation / name).read_bytes()
                for name in ("assets/default.xex",)}
        (self.installation / "userdata").mkdir(exist_ok=True)
        (self.installation / "userdata" / "save.bin").write_bytes(b"save")

        self.open_with_offer(server.url("/releases"))
        self.window.press("r")
        self.wait_for_launcher_log("page: Settings: Updates")
        self.window.wait_for_picture(lambda image: image.getpixel(BUTTON) == ACCENT, "update_offered")
        old_launcher = self.window.process()
        self.assertTrue(old_launcher, "the launcher's window names no process")
        self.window.press("Return")
        self.wait_for_launcher_log("closing for the new version")
        self.wait_for_launcher_log("--launcher_updated_from=1.0.0")
        for program in (GAME, LAUNCHER):
            self.assertEqual((self.installation / program_file(program)).read_bytes(),
                             (BUILD / "bin" / program_file(program)).read_bytes())
        self.assertEqual((self.installation / "userdata" / "save.bin").read_bytes(), b"save")
        self.assertEqual((self.installation / "assets/default.xex").read_bytes(),
                         kept["assets/default.xex"])
        self.assertFalse((self.installation / "update").exists())
        self.assertIn("/download/release.zip", [path for path, _ in server.requests])
        # The new launcher opens on the Play page, while the old one's window may still be up.
        self.window = self.desktop.window(f"^{LAUNCHER}$", not_of=old_launcher)
        self.window.wait_for_picture(lambda image: image.getpixel(PLAY_BUTTON) == ACCENT,
                                     "updated_launcher")
        # While the old launcher runs, Windows keeps its files, each under one set-aside name, for a
        # later start to delete.
        leftovers = self.installation / "update-leftovers.txt"
        if WINDOWS:
            lines = leftovers.read_text().splitlines()
            self.assertIn(f"{program_file(LAUNCHER)}.old-update", lines)
            self.assertEqual([line for line in lines if not line.endswith(".old-update")], [])
        else:
            self.assertFalse(leftovers.exists())
        # The old launcher waits for the new one, and ends with it.
        self.window.close()
        self.assert_ends_well(self.launcher)
        wait_until(lambda: not self.desktop.find_window(f"^{LAUNCHER}$"), "the new launcher to end")

    def test_a_failed_update_says_why_and_leaves_the_programs(self):
        server = self.serve({"/files/release.zip": (200, {}, b"not the release")})
        asset = {"name": "release.zip", "size": 15, "digest": "sha256:" + "0" * 64,
                 "browser_download_url": server.url("/files/release.zip")}
        server.routes["/releases"] = listing(release("v1.2.0", assets=[asset]))
        launcher = (self.installation / program_file(LAUNCHER)).read_bytes()
        self.open_with_offer(server.url("/releases"))
        self.window.press("r")
        self.wait_for_launcher_log("page: Settings: Updates")
        self.window.wait_for_picture(lambda image: image.getpixel(BUTTON) == ACCENT, "update_offered")
        self.window.press("Return")
        # The line's small text is too thin for a pixel of the full red: a reddish one will do.
        self.window.wait_for_picture(
            lambda image: any(red > 120 and red - green > 60
                              for _, (red, green, _) in image.crop(STATUS_LINE).getcolors(1 << 16)),
            "update_failed")
        self.assertEqual((self.installation / program_file(LAUNCHER)).read_bytes(), launcher)
        self.assertFalse((self.installation / "update").exists())
        self.close_launcher()

    def wait_for_option_line(self, start):
        """On failure, shows the options, what the servers were asked for, and the logs."""
        wait_until(lambda: f"\n{start}" in self.options(),
                   lambda: f"{start} in {self.options()}the servers were asked for "
                           f"{[path for server in self.servers for path, _ in server.requests]}; "
                           f"the logs:\n{self.logs()}")


if __name__ == "__main__":
    main()
