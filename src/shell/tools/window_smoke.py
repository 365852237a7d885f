#!/usr/bin/env python3
"""One real window under Xvfb, driven by WebKitWebDriver.

Starts a private X server and WebKitWebDriver, lets the driver start the
program with --automation in a fresh data directory, and checks that the
window shows the set-up wizard of a new installation and, once the set-up
counts as done, the PIN screen, that a refused command names its kind in a
header beside its sentence, that the default owner PIN logs in, and that
closing the driver's window ends the program through its exit handler (the
start marker goes away). The window's close button is pressed the way a
window manager does (WM_DELETE_WINDOW): the page asks first, "Keep open"
keeps the window and "Close Lumvaro" ends the program through its exit
handler (the start marker goes away), after which the database file alone,
copied without its journal, holds the restaurant's data; that last close is
made while a long sales report runs, and the program still ends within two
seconds of the click. A screenshot of the
logged-in window is saved. Last, the program is started on a damaged
database, on the window's own file as a newer release leaves it (its
schema version raised by one), and on that file with no room left on the
disk for it: each time it shows why it cannot start in a message box, ends
when the box is closed, or on SIGTERM or SIGINT while the box is open, and
leaves the file as it was; only the damaged file leaves a crash report.

Exit codes: 0 passed, 1 failed, 77 skipped (the window is not built).
"""

import argparse
import base64
import ctypes
import ctypes.util
import hashlib
import json
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

TITLE = b"Lumvaro - Restaurant Billing"
START_FAILED_TITLE = b"Lumvaro cannot start"
PIN = "1234"
ENTER = "\ue007"
# How long anything may take to show or start: generous, since a loaded build machine is slow to
# start a process or draw a window, and a check that passes goes on the moment it sees its condition.
SETTLE_SECONDS = 90


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_xvfb(log):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=log, stderr=log)
    os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        xvfb.kill()
        fail("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


# A window listed by XQueryTree may be gone before we ask its name (the web view's helper
# windows come and go); Xlib's default handler would end this script on that BadWindow.
_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_x_errors = _X_ERROR_HANDLER(lambda display, event: 0)


def xlib():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
    x.XSetErrorHandler.restype = ctypes.c_void_p
    x.XSetErrorHandler(_ignore_x_errors)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x


def find_window(x, dpy, title):
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x.XQueryTree(dpy, x.XDefaultRootWindow(dpy), ctypes.byref(root), ctypes.byref(parent),
                 ctypes.byref(children), ctypes.byref(count))
    found = None
    for i in range(count.value):
        name = ctypes.c_char_p()
        if x.XFetchName(dpy, children[i], ctypes.byref(name)) and name.value == title:
            found = children[i]
    return found


def window_shown(display, title):
    x = xlib()
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        fail(f"cannot open the display {display}")
    try:
        return find_window(x, dpy, title) is not None
    finally:
        x.XCloseDisplay(dpy)


def press_close_button(display, title=TITLE):
    """Sends the window what a window manager sends when its close button is pressed."""
    x = xlib()
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        fail(f"cannot open the display {display}")
    try:
        target = find_window(x, dpy, title)
        if target is None:
            fail("no window is titled " + title.decode())
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = target
        event.xclient.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        x.XSendEvent(dpy, target, 0, 0, ctypes.byref(event))
        x.XFlush(dpy)
    finally:
        x.XCloseDisplay(dpy)


def fill_a_long_day(database):
    """A day of 400,000 bills of four lines beside the running program: its sales report takes a while."""
    connection = sqlite3.connect(database, timeout=30)
    try:
        connection.executescript(
            "PRAGMA synchronous = OFF; BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
            "INSERT INTO orders (order_type, status, subtotal, total, created_at) "
            "SELECT 'takeaway', 'paid', 10000, 10500, '2025-06-15 12:00:00' FROM n;"
            "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty) "
            "SELECT o.id, k.k, 'Dish ' || k.k, 2500, 5.0, 1 FROM orders o, "
            "(SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) k "
            "WHERE o.created_at = '2025-06-15 12:00:00';"
            "COMMIT;")
        # Moved into the file now, so that the program's own end has no large journal to move.
        connection.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    finally:
        connection.close()


def program_pid(binary, data_dir):
    """The program the driver started: the process of our binary with our data folder."""
    wanted = os.path.realpath(binary)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.path.realpath(f"/proc/{entry}/exe") != wanted:
                continue
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if f"LUMVARO_DATA_DIR={data_dir}".encode() in environ.read().split(b"\0"):
                    return int(entry)
        except OSError:
            continue
    fail("the program's process was not found")


def process_ended(pid):
    """Gone, or a zombie its parent (the driver) has not collected yet."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            return stat.read().rsplit(b")", 1)[1].split()[0] == b"Z"
    except OSError:
        return True


def check_database_file_alone(data_dir, work):
    """Opens a copy of lumvaro.db taken without its journal, as an owner copying "the database" would."""
    copy = os.path.join(work, "copy.db")
    shutil.copyfile(os.path.join(data_dir, "lumvaro.db"), copy)
    connection = sqlite3.connect(copy)
    try:
        name = connection.execute("SELECT value FROM settings WHERE key = 'restaurant_name'").fetchone()
        check = connection.execute("PRAGMA quick_check").fetchone()
    except sqlite3.DatabaseError as error:
        fail(f"the database file alone is not whole after the window closed: {error}")
    finally:
        connection.close()
    if not name or not name[0] or check != ("ok",):
        fail(f"the database file alone is not whole after the window closed: {name!r}, {check!r}")


def check_refused_start(binary, env, work, log, name, data_dir, sentence, end_with=None, crash_report=True):
    """A start the program refuses: a message box says why, closing it ends the program, the file stays as it was.

    The box is closed with its close button, or, with `end_with` a signal, the program is sent that signal while
    the box is open, as a session that logs out or a Ctrl+C in its terminal would. `crash_report` says whether
    the refusal leaves a crash report for the next start: a damaged file does, a newer release's file and a full
    disk do not. Standard error tells the sentence alone, as the box does, with no words of the framework's.
    """
    database = os.path.join(data_dir, "lumvaro.db")
    with open(database, "rb") as f:
        before = hashlib.sha256(f.read()).hexdigest()
    errors_path = os.path.join(work, f"{name}-stderr.log")
    with open(errors_path, "wb") as errors:
        program = subprocess.Popen([binary], env=dict(env, LUMVARO_DATA_DIR=data_dir), stdout=log, stderr=errors)
    try:
        wait_for(f"the {name} start is explained in a message box",
                 lambda: program.poll() is None and window_shown(env["DISPLAY"], START_FAILED_TITLE))
        time.sleep(1)  # the box stays until it is closed
        if program.poll() is not None:
            fail(f"the {name} start ended before its message box was closed")
        if end_with is None:
            press_close_button(env["DISPLAY"], START_FAILED_TITLE)
        else:
            program.send_signal(end_with)
        try:
            code = program.wait(timeout=SETTLE_SECONDS)
        except subprocess.TimeoutExpired:
            how = (f"closing the {name} start's message box" if end_with is None
                   else f"{end_with.name} while the {name} start's message box was open")
            fail(f"{how} did not end the program")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    with open(errors_path, "rb") as f:
        errors = f.read().decode(errors="replace")
    if code != 1:
        fail(f"the {name} start ended with {code} once its message box was closed")
    reports = os.path.join(data_dir, "crash-reports")
    reported = os.path.isdir(reports) and bool(os.listdir(reports))
    if reported != crash_report:
        fail(f"the {name} start {'left no' if crash_report else 'left a'} crash report")
    if not ("\n" + errors).count("\n" + sentence) or "setup hook" in errors:
        fail(f"standard error does not say why the {name} start stopped, alone: {errors!r}")
    with open(database, "rb") as f:
        if hashlib.sha256(f.read()).hexdigest() != before:
            fail(f"the {name} start changed the database file")
    if os.path.exists(os.path.join(data_dir, "running")):
        fail(f"the {name} start left the start marker")


def check_damaged_start(binary, env, work, log):
    """A damaged database: the message box names the damage."""
    data_dir = os.path.join(work, "damaged")
    os.makedirs(data_dir)
    database = os.path.join(data_dir, "lumvaro.db")
    with open(database, "wb") as out:
        out.write(b"this is not a database, just text that is long enough to be read" * 8)
    check_refused_start(binary, env, work, log, "damaged", data_dir,
                        f"The database file {database} is damaged (file is not a database)")


def check_newer_start(binary, env, work, log, source, end_with):
    """The window's own file as a newer release leaves it: the box says to install that version again."""
    data_dir = os.path.join(work, f"newer-{end_with.name}")
    os.makedirs(data_dir)
    database = os.path.join(data_dir, "lumvaro.db")
    shutil.copyfile(source, database)
    connection = sqlite3.connect(database)
    try:
        version = connection.execute("PRAGMA user_version").fetchone()[0]
        connection.execute(f"PRAGMA user_version = {version + 1}")
        connection.commit()
    finally:
        connection.close()
    check_refused_start(binary, env, work, log, f"newer release's ({end_with.name})", data_dir,
                        f"The database file {database} was made by a newer version of Lumvaro, so this version "
                        "cannot start. The file has been left as it is. Install the newer version of Lumvaro again, "
                        "then start it.", end_with=end_with, crash_report=False)


def check_full_disk_start(binary, env, work, log, source):
    """The window's own file on a disk with no room left for it: the box says to free some space."""
    data_dir = os.path.join(work, "full-disk")
    os.makedirs(data_dir)
    database = os.path.join(data_dir, "lumvaro.db")
    shutil.copyfile(source, database)
    preload = os.path.join(os.path.dirname(binary), "liblumvaro_full_disk.so")
    check_refused_start(binary, dict(env, LD_PRELOAD=preload, LUMVARO_TEST_FULL_DISK=database), work, log,
                        "full disk's", data_dir, "The disk is full: free some space, then start Lumvaro again.",
                        crash_report=False)


class Driver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def call(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"null").get("value")
        except urllib.error.HTTPError as error:
            detail = error.read().decode(errors="replace")
            raise RuntimeError(f"{method} {path}: {error.code} {detail}") from None

    def wait_ready(self):
        deadline = time.time() + SETTLE_SECONDS
        while time.time() < deadline:
            try:
                if self.call("GET", "/status", timeout=5).get("ready"):
                    return
            except (OSError, RuntimeError):
                pass
            time.sleep(0.2)
        fail("WebKitWebDriver did not become ready")

    def start(self, binary):
        value = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}}, timeout=120)
        self.session = value["sessionId"]

    def script(self, source, *args):
        return self.call("POST", f"/session/{self.session}/execute/sync", {"script": source, "args": list(args)})

    def type_keys(self, text):
        keys = []
        for key in text:
            keys += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
        self.call("POST", f"/session/{self.session}/actions",
                  {"actions": [{"type": "key", "id": "keyboard", "actions": keys}]})

    def screenshot(self, path):
        data = self.call("GET", f"/session/{self.session}/screenshot")
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def close(self):
        if self.session:
            self.call("DELETE", f"/session/{self.session}")
            self.session = None


def page_text(driver):
    return driver.script("return document.body ? document.body.innerText : '';") or ""


def click_button(driver, label, ends_program=False):
    """Clicks the button and answers the time of the click (time.time()), as the page planned it."""
    # Clicked after the script has answered, since the click may end the
    # program; even so the driver may lose the answer when it does, and the
    # click is then taken to have come when it was asked for. The page's
    # clock is the machine's, so a slow answer of the driver is not counted
    # as time after the click.
    asked = time.time()
    try:
        planned = driver.script(
            "const b = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]);"
            "if (!b) return false; setTimeout(() => b.click(), 100); return Date.now() + 100;", label)
    except RuntimeError:
        if not ends_program:
            raise
        planned = asked * 1000
    if planned is False:
        fail(f"no button {label!r}")
    return planned / 1000


def wait_for(what, predicate, seconds=SETTLE_SECONDS):
    deadline = time.time() + seconds
    last = None
    while time.time() < deadline:
        try:
            last = predicate()
            if last:
                return last
        except RuntimeError as error:
            last = error
        time.sleep(0.25)
    fail(f"{what} (last seen: {last!r})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--skip", help="the reason the window is not built")
    args = parser.parse_args()
    if args.skip:
        print(f"SKIP: the desktop window is not built: {args.skip}")
        sys.exit(77)

    for tool in ("Xvfb", "WebKitWebDriver"):
        if not shutil.which(tool):
            fail(f"{tool} is missing (Debian: xvfb webkit2gtk-driver)")

    work = tempfile.mkdtemp(prefix="lumvaro-window-")
    data_dir = os.path.join(work, "data")
    home = os.path.join(work, "home")
    os.makedirs(home)
    log_path = os.path.join(work, "processes.log")
    processes = []
    driver = None
    passed = False
    try:
        with open(log_path, "wb") as log:
            xvfb, display = start_xvfb(log)
            processes.append(xvfb)
            env = dict(os.environ, DISPLAY=display, HOME=home, LUMVARO_DATA_DIR=data_dir,
                       XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                       XDG_CONFIG_HOME=os.path.join(home, "config"))
            env.pop("WAYLAND_DISPLAY", None)
            env.pop("DBUS_SESSION_BUS_ADDRESS", None)
            port = free_port()
            processes.append(subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env,
                                              stdout=log, stderr=log))
            driver = Driver(port)
            driver.wait_ready()
            driver.start(os.path.abspath(args.binary))

            wait_for("a new installation opens the set-up wizard", lambda: "Welcome to Lumvaro" in page_text(driver))
            # The rest starts from an installation that is set up, marked through the window's own bridge.
            status = driver.script(
                "return fetch('/ipc/save_settings', {method: 'POST', headers: {'content-type': 'application/json'},"
                " body: new TextEncoder().encode(JSON.stringify({settings: {setup_done: '1'}}))}).then((r) => r.status);")
            if status != 200:
                fail(f"marking the set-up as done answered {status}")
            # A refusal names its kind beside the sentence, for an answer and for a body that cannot be read.
            for body, want in (("{\"id\": 424242}", [400, "not_found"]), ("{", [400, "input"])):
                got = driver.script(
                    "return fetch('/ipc/get_order', {method: 'POST', headers: {'content-type': 'application/json'},"
                    " body: new TextEncoder().encode(arguments[0])})"
                    ".then((r) => [r.status, r.headers.get('x-lumvaro-error-kind')]);", body)
                if got != want:
                    fail(f"the window's bridge answered {body!r} with {got!r}, not {want!r}")
            driver.script("location.reload(); return null;")
            wait_for("the window shows the PIN screen", lambda: "enter your PIN" in page_text(driver))
            address = driver.script("return location.href;")
            if not address.startswith("lumvaro://localhost/"):
                fail(f"the page came from {address}")
            if not os.path.exists(os.path.join(data_dir, "running")):
                fail("the program runs without its start marker")

            driver.type_keys(PIN + ENTER)
            # The header names the logged-in user: the first owner is "Owner".
            wait_for("logging in with the default owner PIN opens the application",
                     lambda: "enter your PIN" not in page_text(driver) and "Owner" in page_text(driver))
            # Fonts and the first data load settle before the picture is taken.
            time.sleep(1.5)
            driver.screenshot(args.screenshot)
            print(f"screenshot: {args.screenshot}")

            marker = os.path.join(data_dir, "running")
            press_close_button(display)
            wait_for("the close button asks first", lambda: "Close Lumvaro?" in page_text(driver))
            click_button(driver, "Keep open")
            wait_for("Keep open keeps the window", lambda: "Close Lumvaro?" not in page_text(driver))
            if not os.path.exists(marker) or "Owner" not in page_text(driver):
                fail("the window went away after Keep open")

            fill_a_long_day(os.path.join(data_dir, "lumvaro.db"))
            program = program_pid(args.binary, data_dir)
            press_close_button(display)
            wait_for("the close button asks again", lambda: "Close Lumvaro?" in page_text(driver))
            driver.script(
                "window.__longCommand = 'running';"
                "fetch('/ipc/sales_report', {method: 'POST', headers: {'content-type': 'application/json'},"
                " body: new TextEncoder().encode(JSON.stringify({from: '2025-06-15', to: '2025-06-15'}))})"
                ".then((r) => { window.__longCommand = 'answered ' + r.status; },"
                " () => { window.__longCommand = 'cut off'; }); return null;")
            time.sleep(0.3)
            state = driver.script("return window.__longCommand;")
            if state != "running":
                fail(f"the sales report was {state!r} before the close; it no longer tests a long command")
            clicked = click_button(driver, "Close Lumvaro", ends_program=True)
            deadline = time.time() + SETTLE_SECONDS
            while not process_ended(program):
                if time.time() > deadline:
                    fail("Close Lumvaro did not end the program while a long command ran")
                time.sleep(0.02)
            took = time.time() - clicked
            if took >= 2:
                fail(f"closing the window while a long command ran took {took:.2f} s to end the program")
            print(f"the window closed during a long command; the program ended {took:.2f} s after the click")
            if os.path.exists(marker):
                fail("the program ended without its exit handler (the start marker is still there)")
            driver.session = None  # it ended with the program
            check_database_file_alone(data_dir, work)

            check_damaged_start(os.path.abspath(args.binary), env, work, log)
            for end_with in (signal.SIGTERM, signal.SIGINT):
                check_newer_start(os.path.abspath(args.binary), env, work, log, os.path.join(work, "copy.db"),
                                  end_with)
            check_full_disk_start(os.path.abspath(args.binary), env, work, log, os.path.join(work, "copy.db"))
            passed = True
    except RuntimeError as error:
        fail(str(error))
    finally:
        if driver and driver.session:
            try:
                driver.close()
            except (OSError, RuntimeError):
                pass
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        if not passed:
            with open(log_path, "rb") as log:
                sys.stderr.write(log.read().decode(errors="replace")[-6000:])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
