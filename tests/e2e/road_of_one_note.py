#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The road of one note, as a person walks it, with the real app.

The reference household computer runs in one network namespace and the app
in another, joined by a veth pair on a private /24 that this test makes and
removes (tools/netns/household-net.sh), so the app's own discovery over its
real interfaces finds the computer and nothing leaves the two namespaces.
The app runs under Xvfb with a private D-Bus session and AT-SPI bus; the
test reads and presses its controls through AT-SPI from outside the process,
as a screen reader would, and keeps a screenshot of every step.

Exit status: 0 passed, 1 failed, 77 skipped (no namespaces or no Xvfb here).
"""

import argparse
import ctypes
import json
import os
import secrets
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
CLONE_NEWNET = 0x40000000
NETWORK = "192.168.232.0/24"
# The phone's discovery tries its near hosts first: the computer sits among them.
COMPUTER_HOST, PHONE_HOST = 10, 20
PORT = 4782
NAME = "ann"
PASSCODE = "kettle-meadow-42"
NOTE = "buy bread on the way home"
# The tabs' watcher sleeps this long between turns while the computer is off.
OFFLINE_SLEEP = 20.0
ONLINE_SLEEP = 12.0
# One watcher turn with the computer silent: the remembered address, then
# the near hosts and the sweep of the /24, 0.7 s a probe wave.
SILENT_TURN = 0.7 + 0.7 + 8 * 0.7
# The goals of the two timings the road prints, as ratios to their baselines.
SET_UP_GOAL = 2.0
BACK_GOAL = (OFFLINE_SLEEP + SILENT_TURN) / OFFLINE_SLEEP

HERE = os.path.dirname(os.path.abspath(__file__))
HOUSEHOLD_NET = os.path.join(HERE, "..", "..", "tools", "netns", "household-net.sh")


class Skip(Exception):
    """This machine cannot host the test."""


class Failure(Exception):
    """The app did not walk the road."""


def log(text):
    print(text, flush=True)


class Road:
    def __init__(self, args):
        self.args = args
        tag = os.getpid()
        self.computer_ns = f"orbin-e2e-pc-{tag}"
        self.phone_ns = f"orbin-e2e-ph-{tag}"
        self.namespaces_made = False
        self.own_ns = None
        self.started = []  # every process this test started, in order
        self.app = None
        self.work = tempfile.mkdtemp(prefix="orbin-e2e-")
        self.shots = args.artefacts
        self.shot_count = 0
        self.env = {}
        self.display = None

    # ---- the namespaces and the computer ---------------------------------

    def make_namespaces(self):
        if os.geteuid() != 0:
            raise Skip("network namespaces need root (or CAP_NET_ADMIN and CAP_SYS_ADMIN)")
        if shutil.which("ip") is None:
            raise Skip("iproute2's ip is not installed, so no network namespaces can be made")
        made = subprocess.run(["bash", HOUSEHOLD_NET, "up", self.computer_ns, self.phone_ns, NETWORK,
                               str(COMPUTER_HOST), str(PHONE_HOST)], capture_output=True, text=True)
        if made.returncode != 0:
            raise Skip(f"network namespaces cannot be made on this machine ({made.stderr.strip()})")
        self.namespaces_made = True
        self.computer_address, self.phone_address = made.stdout.split()
        # Everything started from here on (Xvfb, the buses, the app, the
        # screenshots) lives in the phone's namespace, which has no way out.
        self.own_ns = os.open("/proc/self/ns/net", os.O_RDONLY)
        self.enter_namespace(f"/run/netns/{self.phone_ns}")

    @staticmethod
    def enter_namespace(path):
        libc = ctypes.CDLL(None, use_errno=True)
        fd = os.open(path, os.O_RDONLY) if isinstance(path, str) else path
        try:
            if libc.setns(fd, CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns")
        finally:
            if isinstance(path, str):
                os.close(fd)

    def start(self, command, *, env=None, netns=None, stdout=subprocess.DEVNULL, pass_fds=()):
        if netns:
            command = ["ip", "netns", "exec", netns] + command
        # Each in a session of its own, so that stopping it stops what it started.
        process = subprocess.Popen(command, env=env, stdout=stdout, start_new_session=True, pass_fds=pass_fds)
        self.started.append(process)
        return process

    def start_computer(self):
        # "Any" address inside its own namespace: its end of the cable, and
        # the loopback its controls answer on.
        computer = self.start([self.args.household, "--listen", "0.0.0.0", "--port", str(PORT)],
                              netns=self.computer_ns, stdout=subprocess.PIPE)
        line = read_line(computer.stdout, 20)
        if not line.startswith("listening on"):
            raise Failure(f"the reference computer did not start: {line!r}")

    def computer(self, method, path, body=None):
        """One request to the computer from inside its own namespace, where its controls answer."""
        command = ["ip", "netns", "exec", self.computer_ns, "curl", "-sS", "--max-time", "5", "-X", method,
                   f"http://127.0.0.1:{PORT}{path}"]
        if body is not None:
            command += ["-H", "Content-Type: application/json", "--data", json.dumps(body)]
        answer = subprocess.run(command, capture_output=True, text=True, timeout=20)
        if answer.returncode != 0:
            raise Failure(f"{method} {path} on the computer: {answer.stderr.strip()}")
        return json.loads(answer.stdout)

    # ---- the phone's screen and buses -------------------------------------

    def start_screen(self):
        if shutil.which("Xvfb") is None:
            raise Skip("Xvfb is not installed, so the app has no screen")
        os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
        # The app runs as root: its screen takes only clients holding this
        # run's cookie, so no other user of the machine can read it or type
        # into it through the screen's socket in /tmp.
        cookie = secrets.token_bytes(16)
        server_auth = os.path.join(self.work, "xvfb-auth")
        write_xauth(server_auth, b"", cookie)
        read_end, write_end = os.pipe()
        # Phone-sized, so the pointer, at the centre, rests on the app's window.
        self.start(["Xvfb", "-displayfd", str(write_end), "-auth", server_auth, "-screen", "0", "400x860x24",
                    "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as displays:
            number = read_line(displays, 20)
        if not number.isdigit():
            raise Skip("Xvfb could not start a screen")
        self.display = f":{number}"
        client_auth = os.path.join(self.work, "Xauthority")
        write_xauth(client_auth, number.encode(), cookie)
        refuses_strangers(self.display, self.work)

        home = os.path.join(self.work, "home")
        runtime = os.path.join(self.work, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        env = {key: value for key, value in os.environ.items() if not key.startswith(("QT_", "DBUS_", "XDG_", "AT_SPI"))}
        env.update({
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "DISPLAY": self.display,
            "XAUTHORITY": client_auth,
        })
        env.pop("WAYLAND_DISPLAY", None)
        bus = os.path.join(runtime, "bus")
        address = f"unix:path={bus}"
        self.start(["dbus-daemon", "--session", "--nofork", f"--address={address}"], env=env)
        wait_until(lambda: os.path.exists(bus), 20, "the private D-Bus session to start")
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        launcher = find_program("at-spi-bus-launcher", ["/usr/libexec", "/usr/lib/at-spi2-core"])
        self.start([launcher, "--launch-immediately"], env=env)
        self.env = env
        os.environ.update(env)
        for key in list(os.environ):
            if key.startswith("QT_") or key == "AT_SPI_BUS_ADDRESS":
                del os.environ[key]

    def start_app(self):
        env = dict(self.env)
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        })
        self.app = self.start([self.args.app], env=env)
        return self.app

    def send_close(self):
        """Asks the window to close as a window manager would, without waiting for the app to end."""
        from Xlib import X, display as xdisplay, protocol
        from Xlib.support import unix_connect
        plain = unix_connect.get_socket

        def abstract_first(dname, protocol_, host, dno):
            # The screen's socket in the abstract namespace belongs to this
            # test's network namespace, and is the one the app's window is on;
            # a socket file of that number may be another X server's.
            if not host:
                import socket
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                try:
                    s.connect(f"\0/tmp/.X11-unix/X{dno}")
                    return s
                except OSError:
                    s.close()
            return plain(dname, protocol_, host, dno)
        unix_connect.get_socket = abstract_first
        try:
            screen = xdisplay.Display(self.display)
        finally:
            unix_connect.get_socket = plain
        protocols = screen.intern_atom("WM_PROTOCOLS")
        delete = screen.intern_atom("WM_DELETE_WINDOW")
        windows = [w for w in screen.screen().root.query_tree().children if w.get_wm_name() == "OrbinHaveN"]
        if not windows:
            raise Failure("the app's window is not on the screen")
        for window in windows:
            event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            window.send_event(event, event_mask=X.NoEventMask)
        # A round trip, not a flush: the server may drop requests it has not
        # read yet when a client hangs up, and the close would then never come.
        screen.sync()
        screen.close()

    def close_app(self):
        """Closes the window as a window manager would, and waits for the app to end."""
        self.send_close()
        try:
            status = self.app.wait(60)
        except subprocess.TimeoutExpired:
            raise Failure("the app did not end within 60 s of its window being closed")
        if status != 0:
            raise Failure(f"the app ended with status {status}")

    def screenshot(self, step):
        self.shot_count += 1
        path = os.path.join(self.shots, f"{self.shot_count:02d}-{step}.png")

        def grab():
            subprocess.run(["import", "-display", self.display, "-window", "root", path], check=False, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(path, "rb") as picture:
                return picture.read()
        # The accessible texts change before the next frame is drawn: keep the
        # picture once two grabs in a row agree (a blinking caret may never let
        # them, hence the bound).
        last = grab()
        for _ in range(10):
            again = grab()
            if again == last:
                break
            last = again
        log(f"  screenshot {path}")

    # ---- teardown -------------------------------------------------------------

    def tear_down(self):
        ignore_stops()
        if self.app is not None and self.app.poll() is None:
            stop(self.app)
        for process in reversed(self.started):
            stop(process)
        if self.own_ns is not None:
            self.enter_namespace(self.own_ns)
            os.close(self.own_ns)
            self.own_ns = None
        if self.namespaces_made:
            subprocess.run(["bash", HOUSEHOLD_NET, "down", self.computer_ns, self.phone_ns], check=False)
            self.namespaces_made = False
        shutil.rmtree(self.work, ignore_errors=True)


def write_xauth(path, display_number, cookie):
    """An X authority file (0600) granting the cookie for the display
    number (b"" is any): as a local entry for this host, which python-xlib
    reads, and as a wildcard one, which libXau prefers."""
    def counted(field):
        return struct.pack(">H", len(field)) + field

    def entry(family, address):
        return struct.pack(">H", family) + b"".join(counted(f) for f in (address, display_number, b"MIT-MAGIC-COOKIE-1", cookie))
    family_local, family_wild = 256, 0xFFFF
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(descriptor, "wb") as file:
        file.write(entry(family_local, socket.gethostname().encode()) + entry(family_wild, b""))


def refuses_strangers(display, work):
    """Fails unless a client without the cookie is turned away by the screen."""
    empty = os.path.join(work, "no-cookie")
    open(empty, "wb").close()
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "XAUTHORITY": empty}
    knock = ("import sys\n"
             "from Xlib import display, error\n"
             "try:\n"
             f"    display.Display({display!r})\n"
             "except error.DisplayConnectionError as why:\n"
             "    print(why)\n"
             "    sys.exit(3)\n")
    stranger = subprocess.run([sys.executable, "-c", knock], env=env, capture_output=True, text=True, timeout=30)
    if stranger.returncode == 0:
        raise Failure(f"the screen {display} lets in a client without its cookie")
    if stranger.returncode != 3:
        raise Failure(f"could not knock on the screen {display} without its cookie: {stranger.stderr.strip()}")
    said = stranger.stdout.strip().splitlines()
    log(f"  the screen turns away a client without its cookie: {said[-1] if said else 'refused'}")


def stop(process, grace=10):
    """Ends one started process and whatever it started in its own session:
    TERM first, then KILL for whatever still runs after the grace period
    (a process may ignore TERM, or its leader may be gone before its helpers)."""
    group = process.pid
    try:
        os.killpg(group, signal.SIGTERM)
    except ProcessLookupError:
        process.wait()
        return
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline:
        process.poll()  # reaps the leader, whose zombie would keep the group alive
        try:
            os.killpg(group, 0)
        except ProcessLookupError:
            return
        time.sleep(0.05)
    try:
        os.killpg(group, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def ignore_stops():
    """From here on neither Ctrl+C nor a TERM (a second one, ctest's time-out)
    can cut the cleaning short; what is started meanwhile ignores them too."""
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    signal.signal(signal.SIGINT, signal.SIG_IGN)


def read_line(stream, bound):
    import select
    deadline = time.monotonic() + bound
    text = b""
    fd = stream.fileno()
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        chunk = os.read(fd, 1)
        if not chunk or chunk == b"\n":
            break
        text += chunk
    return text.decode(errors="replace").strip()


def find_program(name, folders):
    for folder in folders:
        path = os.path.join(folder, name)
        if os.access(path, os.X_OK):
            return path
    found = shutil.which(name)
    if found is None:
        raise Failure(f"{name} is not installed (tools/install-deps.sh installs at-spi2-core)")
    return found


def wait_until(check, bound, what, every=0.2):
    """Polls `check` until it gives something true, for at most `bound` seconds."""
    return time_until(check, bound, what, every)[0]


def time_until(check, bound, what, every=0.2):
    """As wait_until, also telling when the awaited state came about: after
    the start of the last check that missed it and before the end of the one
    that saw it."""
    began = time.monotonic()
    deadline = began + bound
    not_before = began
    while True:
        checking = time.monotonic()
        result = check()
        if result:
            return result, not_before, time.monotonic()
        not_before = checking
        if time.monotonic() >= deadline:
            raise Failure(f"waited {bound:.0f} s for {what}")
        time.sleep(every)


def span(start, not_before, not_after):
    """Seconds from `start` to a moment known to lie between the two bounds: the middle, and how far either end is."""
    return (not_before + not_after) / 2 - start, (not_after - not_before) / 2


# ---- the app's accessible interface -------------------------------------------


class Screen:
    """The app's controls as AT-SPI shows them: buttons by label, fields by placeholder, texts by content."""

    def __init__(self, pid):
        import pyatspi
        self.pyatspi = pyatspi
        self.pid = pid
        self.root = None

    def find_app(self, bound):
        def look():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for index in range(desktop.childCount):
                app = desktop.getChildAtIndex(index)
                try:
                    if app is not None and app.get_process_id() == self.pid:
                        return app
                except Exception:
                    continue
            return None
        self.root = wait_until(look, bound, "the app to appear on the accessibility bus", every=0.5)
        # The pointer rests in the window, where it sends the keys typed, but
        # on its blank right edge, so that it lights up no row in a screenshot.
        self.pyatspi.Registry.generateMouseEvent(388, 500, self.pyatspi.MOUSE_ABS)

    def nodes(self, into_page=False):
        """Every shown control with its role, name and description, read afresh;
        with into_page, the computer's web page's texts and links as well."""
        pyatspi = self.pyatspi
        self.root.clearCache()
        found = []

        def visit(node, depth):
            try:
                role = node.getRole()
                states = node.getState()
                if depth > 0 and not states.contains(pyatspi.STATE_VISIBLE):
                    return
                found.append(Node(node, role, node.name or "", node.description or "", states))
                # The computer's web page is its own world, read only when asked for.
                if role in (pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_DOCUMENT_FRAME) and not into_page:
                    return
                for index in range(node.childCount):
                    child = node.getChildAtIndex(index)
                    if child is not None:
                        visit(child, depth + 1)
            except Exception:
                return  # a control that went away while being read

        visit(self.root, 0)
        return found

    def texts(self):
        return [n.name for n in self.nodes() if n.name]

    def in_page(self, text, role=None):
        """The node of the platform's page read out as text (of that role), or None."""
        for node in self.nodes(into_page=True):
            if node.name == text and (role is None or node.role == role):
                return node
        return None

    def wait_text(self, text, bound, what=None):
        return wait_until(lambda: self.named(text), bound, what or f'"{text}" on the screen', every=0.25)

    def named(self, text, actionable=False):
        for node in self.nodes():
            if node.name == text and (not actionable or node.actions()):
                return node
        return None

    def press(self, label, bound=30):
        node = wait_until(lambda: self.named(label, actionable=True), bound, f'a "{label}" button', every=0.25)
        node.press()
        return node

    def type_into(self, label, text, bound=30, secret=False):
        """Types into the field whose placeholder is `label`, with the keyboard, as a person would."""
        pyatspi = self.pyatspi

        def field():
            for node in self.nodes():
                editable = node.role in (pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT)
                if editable and label in (node.name, node.description) and node.states.contains(pyatspi.STATE_ENABLED):
                    return node
            return None
        node = wait_until(field, bound, f'a field "{label}"', every=0.25)
        if secret and node.role != pyatspi.ROLE_PASSWORD_TEXT:
            raise Failure(f'the field "{label}" does not hide what is typed')
        node.accessible.queryComponent().grabFocus()
        wait_until(lambda: focused(node, pyatspi), 10, f'the field "{label}" to take the keyboard')
        pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
        # A hidden field shows one mask character for each one typed.
        wanted = (lambda shown: len(shown) == len(text)) if secret else (lambda shown: shown == text)
        wait_until(lambda: wanted(field_text(node)), 10, f'what was typed in the field "{label}"', every=0.1)


class Showing:
    """The moment the app tells, through an AT-SPI event, that a control it
    names has come on screen: read from the event itself, not from the next
    look at the whole screen, which takes a large part of a second."""

    def __init__(self, screen, role, name):
        self.pyatspi = screen.pyatspi
        self.role = role
        self.name = name
        self.at = None
        self.pyatspi.Registry.registerEventListener(self.heard, "object:state-changed:showing")

    def heard(self, event):
        try:
            if self.at is None and event.detail1 == 1 and event.source.getRole() == self.role and event.source.name == self.name:
                self.at = time.monotonic()
        except Exception:
            pass  # a control gone before its event was read

    def wait(self, bound, what):
        from gi.repository import GLib
        events = GLib.MainContext.default()

        def heard():
            while events.iteration(False):
                pass
            return self.at
        try:
            return wait_until(heard, bound, what, every=0.002)
        finally:
            self.pyatspi.Registry.deregisterEventListener(self.heard, "object:state-changed:showing")


class Node:
    def __init__(self, accessible, role, name, description, states):
        self.accessible = accessible
        self.role = role
        self.name = name
        self.description = description
        self.states = states

    def actions(self):
        try:
            action = self.accessible.queryAction()
            return [action.getName(i) for i in range(action.nActions)]
        except NotImplementedError:
            return []
        except Exception:
            return []

    def press(self):
        action = self.accessible.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press") if "Press" in names else 0)


def focused(node, pyatspi):
    node.accessible.clearCache()
    return node.accessible.getState().contains(pyatspi.STATE_FOCUSED)


def field_text(node):
    text = node.accessible.queryText()
    return text.getText(0, -1)


# ---- the bare work the two measured stretches contain ----------------------------


def one_seal(seal_sample, work):
    """Seconds for one key derivation and seal: the sample tool sealing a copy under a passcode."""
    times = []
    for round_ in range(3):
        folder = os.path.join(work, f"seal-{round_}")
        began = time.monotonic()
        subprocess.run([seal_sample, "--folder", folder], input=PASSCODE + "\n", text=True, check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        times.append(time.monotonic() - began)
    return statistics.median(times)


# ---- the road ---------------------------------------------------------------------


def walk(road):
    args = road.args
    log("1. First run: the search finds the computer")
    road.start_app()
    screen = Screen(road.app.pid)
    screen.find_app(60)
    seal = road.computer("GET", "/api/seal")
    words = seal["words"].split()
    if len(words) != 6:
        raise Failure(f"the computer shows {seal['words']!r}, not six words")

    def words_shown():
        for text in screen.texts():
            if text.split() == words:
                return text
        return None
    # The near hosts are probed first: one wave, and the words are up.
    wait_until(words_shown, 60, f'the six words "{" ".join(words)}" on the setup screen', every=0.25)
    road.screenshot("words-found")

    log("2. The words match; name and passcode twice; set up")
    screen.press("These words match")
    screen.type_into("Name on this orbin", NAME)
    screen.type_into("Passcode", PASSCODE, secret=True)
    screen.type_into("Passcode again", PASSCODE, secret=True)
    road.screenshot("name-and-passcode")
    online_tab = Showing(screen, screen.pyatspi.ROLE_PAGE_TAB, "Orbin")
    pressed = time.monotonic()
    screen.press("Set up this phone")
    set_up_seconds = online_tab.wait(90, 'the home tab reading "Orbin" on screen') - pressed

    def online_tabs():
        nodes = screen.nodes()
        tab = any(n.name == "Orbin" and n.role == screen.pyatspi.ROLE_PAGE_TAB for n in nodes)
        return tab and any(n.name == "Notes" and n.role == screen.pyatspi.ROLE_PAGE_TAB for n in nodes)
    wait_until(online_tabs, 30, 'the tabs, online, with the home tab reading "Orbin"')
    road.screenshot("tabs-online")
    phones = road.computer("GET", "/control/phones")
    log(f"  the computer has registered {json.dumps(phones)}")

    log("   The platform's page is read out, and one of its links followed, by the screen reader")
    phone_note = "You are reading the household platform on your phone."
    wait_until(lambda: screen.in_page(phone_note), 60, f'the platform page\'s "{phone_note}" read out')
    if screen.in_page("Page editor"):
        raise Failure("the screen reader reads the computer's own navigation, which the phone hides")
    # The page links its calendar on the computer's secure port: the view follows it on plain HTTP.
    link = wait_until(lambda: screen.in_page("Calendar", screen.pyatspi.ROLE_LINK), 30, 'the page\'s link "Calendar"')
    if "Press" in link.actions():
        link.press()
    else:
        # The web view offers a link's focus, not its press: the screen
        # reader moves there and Return follows it, as its user would. The
        # keys go to the view once it has been touched (on a blank spot).
        screen.pyatspi.Registry.generateMouseEvent(200, 700, "b1c")

        # The touch may reach the page after the focus was asked for and
        # take it back to the page: ask again until the link holds it.
        def link_focused():
            if focused(link, screen.pyatspi):
                return True
            link.press()
            return False
        wait_until(link_focused, 20, 'the link "Calendar" to take the focus', every=0.5)
        screen.pyatspi.Registry.generateKeyboardEvent(0xFF0D, None, screen.pyatspi.KEY_SYM)  # Return
    wait_until(lambda: screen.in_page("Calendar", screen.pyatspi.ROLE_HEADING), 60, 'the linked page\'s heading "Calendar" read out')
    screen.pyatspi.Registry.generateMouseEvent(388, 500, screen.pyatspi.MOUSE_ABS)  # back to the blank edge
    asked = [r for r in road.computer("GET", "/control/log")["requests"] if r["path"] == "/calendar"]
    if len(asked) != 1 or asked[0]["status"] != 200:
        raise Failure(f"the computer was asked for /calendar {len(asked)} times: {asked}")
    road.screenshot("platform-link-followed")

    log("3. The computer stops answering; the watcher notices")
    screen.press("Saved copy")
    screen.wait_text("Platform on this phone", 60, "the first watcher turn to refresh the copy")
    road.screenshot("saved-copy-online")
    road.computer("POST", "/control/silent", {})
    # At most one online sleep and one silent turn, and a refresh already on its way.
    screen.wait_text("Computer off · copy on this phone", 2 * (ONLINE_SLEEP + SILENT_TURN) + 20)
    road.screenshot("computer-off")

    log("4. A note is kept on the phone")
    screen.press("Notes")
    screen.type_into("Note", NOTE)
    screen.press("Keep on this phone")
    screen.wait_text("Kept on this phone.", 30)
    # A note row shows no time, so the pending row is known by its place: first, above the computer's notes.
    theirs = {n["text"] for n in road.computer("GET", "/control/notes")["notes"]}
    rows = [t for t in screen.texts() if t == NOTE or t in theirs]
    if rows.count(NOTE) != 1 or rows[0] != NOTE:
        raise Failure(f"the kept note is not once and first in the Notes list: {rows}")
    road.screenshot("note-kept")
    screen.press("Copy")
    screen.wait_text("1 waiting for the computer", 30)
    road.screenshot("one-waiting")
    if any(n["text"] == NOTE for n in road.computer("GET", "/control/notes")["notes"]):
        raise Failure("the computer has the note while it was silent")

    log("5. The computer answers again; the note goes out")
    answering = time.monotonic()
    road.computer("POST", "/control/reset", {})

    def note_on_computer():
        notes = [n for n in road.computer("GET", "/control/notes")["notes"] if n["text"] == NOTE]
        return notes or None
    # Within two watcher turns: the sleep under way, a turn, another sleep and turn.
    kept, *seen = time_until(note_on_computer, 2 * (OFFLINE_SLEEP + SILENT_TURN) + 20, "the note on the computer", every=0.05)
    back_seconds, back_within = span(answering, *seen)
    if len(kept) != 1:
        raise Failure(f"the computer holds the note {len(kept)} times")
    screen.wait_text("Platform on this phone", 60, "the status after the note went out")
    road.screenshot("note-sent")
    posts = [r for r in road.computer("GET", "/control/log")["requests"] if r["method"] == "POST" and r["path"] == "/api/notes"]
    if len(posts) != 1:
        raise Failure(f"the computer's log holds {len(posts)} POST /api/notes, not one")
    if kept[0]["name"].lstrip("+").lower() != NAME:
        raise Failure(f"the note on the computer is by {kept[0]['name']!r}, not {NAME!r}")
    if screen.named("1 waiting for the computer"):
        raise Failure("the list still shows the note waiting")
    screen.press("Notes")

    def one_note_row():
        shown = [t for t in screen.texts() if t == NOTE]
        return len(shown) == 1
    wait_until(one_note_row, 30, "exactly one row with the note on the Notes page (the computer's in place of the pending one)")
    road.screenshot("notes-after-carry")

    log("6. The app is closed and started again, the computer off")
    road.computer("POST", "/control/silent", {})
    road.close_app()
    road.start_app()
    screen = Screen(road.app.pid)
    screen.find_app(60)
    screen.wait_text("The copy on this phone opens with the computer off.", 60, "the unlock screen")
    road.screenshot("unlock-screen")
    screen.type_into("Passcode", PASSCODE, secret=True)
    screen.press("Unlock")
    screen.wait_text("Copy", 60, "the tabs of the opened copy")
    screen.wait_text("Computer off · copy on this phone", OFFLINE_SLEEP + 2 * SILENT_TURN + 20, "the first watcher turn")
    road.screenshot("opened-offline")
    screen.press("Notes")
    wait_until(one_note_row, 30, "the note on the Notes page of the reopened copy")
    road.screenshot("note-still-there")

    log("Measured")
    seal_seconds = one_seal(args.seal_sample, road.work)
    # Each timing beside its baseline and its goal. Setting up is one key
    # derivation and seal, and the registration and first refresh of a small
    # household, which should cost no more than the seal again. The note goes
    # out at the first watcher turn after the computer answers: at most the
    # sleep under way and one turn that finds the computer silent.
    log(f'  From "Set up this phone" to the tabs online: {set_up_seconds:.2f} s = '
        f"{set_up_seconds / seal_seconds:.1f} x one key derivation and seal "
        f"({seal_seconds:.2f} s, orbin-seal-sample, median of 3); goal: at most {SET_UP_GOAL:.1f} x")
    log(f"  From the computer answering again to the note on the computer: {back_seconds:.2f} s (± {back_within:.2f} s) = "
        f"{back_seconds / OFFLINE_SLEEP:.2f} x one watcher sleep ({OFFLINE_SLEEP:.0f} s, computer off); "
        f"goal: at most {BACK_GOAL:.2f} x (one sleep and one silent turn)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True, help="the app binary (orbin-phone)")
    parser.add_argument("--household", required=True, help="the reference household computer (orbin-household)")
    parser.add_argument("--seal-sample", required=True, help="orbin-seal-sample, for the bare key derivation and seal")
    parser.add_argument("--artefacts", required=True, help="folder for the screenshots (emptied first)")
    args = parser.parse_args()
    shutil.rmtree(args.artefacts, ignore_errors=True)
    os.makedirs(args.artefacts)

    road = Road(args)
    # A stop from outside (ctest's time-out) still takes the namespaces down.
    def stopped(number, _frame):
        # Once is enough: a second stop must not cut the cleaning short.
        ignore_stops()
        raise Failure(f"stopped from outside ({signal.Signals(number).name})")
    signal.signal(signal.SIGTERM, stopped)
    signal.signal(signal.SIGINT, stopped)
    try:
        road.make_namespaces()
        road.start_computer()
        road.start_screen()
        try:
            import pyatspi  # noqa: F401  (after the buses exist: it connects at import)
        except ImportError:
            raise Failure("python3-pyatspi is not installed (tools/install-deps.sh installs it); "
                          f"run by {sys.executable}")
        walk(road)
        log("PASSED: the road of one note")
        return 0
    except Skip as why:
        log(f"SKIPPED: {why}")
        return SKIPPED
    except Failure as why:
        log(f"FAILED: {why}")
        if road.display:
            road.screenshot("failure")
        return 1
    finally:
        road.tear_down()


if __name__ == "__main__":
    sys.exit(main())
