#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Nothing kept is lost, and nothing is sent twice, when the app ends.

The real app and the reference household computer, each in a network
namespace of its own joined by a veth pair (as the road of one note sets
them up, tools/netns/household-net.sh), the app under Xvfb driven through
AT-SPI. After setup:

1. With the computer off, a note is kept and the app gets a TERM at once:
   after a restart the note is in the reopened copy, and it goes to the
   computer once when the computer answers again.
2. With the computer holding the answer to the next note back, that note is
   kept (so its send is on the network) and the window is closed: the window
   says it is finishing the send, the app ends once the answer came, and
   across a restart and the next refresh the computer has the note once.
3. The same, ended by a TERM in place of closing the window.

Exit status: 0 passed, 1 failed, 77 skipped (no namespaces or no Xvfb here).
"""

import argparse
import os
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road_of_one_note as road  # noqa: E402  (the namespaces, the screen and AT-SPI)

from road_of_one_note import Failure, Screen, Skip, log, wait_until  # noqa: E402

# How long the computer holds a held note's answer back: well inside the
# window's 20 s bound, long enough to close the window while it waits.
HELD_MS = 6000
FINISHING = "Finishing the send to the computer before closing."


def notes_posted(road_, text):
    return [r for r in road_.computer("GET", "/control/log")["requests"]
            if r["method"] == "POST" and r["path"] == "/api/notes" and text in r.get("body", "")]


def notes_kept_by_computer(road_, text):
    return [n for n in road_.computer("GET", "/control/notes")["notes"] if n["text"] == text]


def carries(road_):
    return len([r for r in road_.computer("GET", "/control/log")["requests"] if r["path"] == "/api/phone/carry"])


def set_up(road_):
    road_.start_app()
    screen = Screen(road_.app.pid)
    screen.find_app(60)
    seal = road_.computer("GET", "/api/seal")
    words = seal["words"].split()
    wait_until(lambda: any(t.split() == words for t in screen.texts()), 60, "the six words on the setup screen", every=0.25)
    screen.press("These words match")
    screen.type_into("Name on this orbin", road.NAME)
    screen.type_into("Passcode", road.PASSCODE, secret=True)
    screen.type_into("Passcode again", road.PASSCODE, secret=True)
    screen.press("Set up this phone")
    wait_until(lambda: screen.named("Notes"), 90, "the tabs after setup")
    return screen


def restart_and_unlock(road_):
    road_.start_app()
    screen = Screen(road_.app.pid)
    screen.find_app(60)
    screen.wait_text("The copy on this phone opens with the computer off.", 60, "the unlock screen")
    screen.type_into("Passcode", road.PASSCODE, secret=True)
    screen.press("Unlock")
    wait_until(lambda: screen.named("Notes"), 60, "the tabs of the reopened copy")
    return screen


def keep_note(screen, text):
    screen.press("Notes")
    screen.type_into("Note", text)
    screen.press("Keep on this phone")


def end_by_term(road_):
    os.kill(road_.app.pid, signal.SIGTERM)
    try:
        status = road_.app.wait(60)
    except Exception:
        raise Failure("the app did not end within 60 s of a TERM")
    if status != 0:
        raise Failure(f"the app ended with status {status} after a TERM")


def walk(road_):
    log("0. Setup")
    screen = set_up(road_)

    log("1. The computer off: a note kept, then a TERM at once")
    screen.press("Saved copy")
    # Silenced only once the first refresh is done: one under way would wait out every time-out.
    screen.wait_text("Platform on this phone", 60, "the first watcher turn to refresh the copy")
    road_.computer("POST", "/control/silent", {})
    screen.wait_text("Computer off · copy on this phone", 2 * (road.ONLINE_SLEEP + road.SILENT_TURN) + 20)
    first = "kept just before the logout"
    keep_note(screen, first)
    end_by_term(road_)
    road_.computer("POST", "/control/reset", {})
    before = carries(road_)
    screen = restart_and_unlock(road_)
    screen.press("Notes")
    wait_until(lambda: screen.named(first), 30, "the note kept before the TERM in the reopened copy")
    # The watcher's first turn sends it, then refreshes.
    wait_until(lambda: carries(road_) > before, 60, "the first refresh after the restart")
    if len(notes_posted(road_, first)) != 1 or len(notes_kept_by_computer(road_, first)) != 1:
        raise Failure(f"the note kept before the TERM reached the computer {len(notes_posted(road_, first))} times")

    for step, how in ((2, "closing the window"), (3, "a TERM")):
        text = f"held while the app ends by {how}"
        log(f"{step}. A send held by the computer, then the app ends by {how}")
        road_.computer("POST", "/control/delay", {"path": "/api/notes", "ms": HELD_MS, "times": 1})
        keep_note(screen, text)
        wait_until(lambda: notes_posted(road_, text), 30, "the held note on its way")
        if notes_kept_by_computer(road_, text):
            raise Failure("the computer answered the held note at once")
        if how == "a TERM":
            os.kill(road_.app.pid, signal.SIGTERM)
        else:
            road_.send_close()
        screen.wait_text(FINISHING, 10, "the window saying it finishes the send")
        if road_.app.poll() is not None:
            raise Failure("the app ended while its send was on the network")
        try:
            status = road_.app.wait(60)
        except Exception:
            raise Failure("the app did not end after the computer answered")
        if status != 0:
            raise Failure(f"the app ended with status {status}")
        if len(notes_kept_by_computer(road_, text)) != 1:
            raise Failure("the computer does not hold the held note once")
        before = carries(road_)
        screen = restart_and_unlock(road_)
        wait_until(lambda: carries(road_) > before, 60, "the first refresh after the restart")
        posted = len(notes_posted(road_, text))
        if posted != 1:
            raise Failure(f"the held note was sent {posted} times across the restart")
        if len(notes_kept_by_computer(road_, text)) != 1:
            raise Failure("the computer holds the held note more than once")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True, help="the app binary (orbin-phone)")
    parser.add_argument("--household", required=True, help="the reference household computer (orbin-household)")
    parser.add_argument("--artefacts", required=True, help="folder for the screenshots (emptied first)")
    args = parser.parse_args()
    shutil.rmtree(args.artefacts, ignore_errors=True)
    os.makedirs(args.artefacts)

    exits = road.Road(args)

    def stopped(number, _frame):
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        raise Failure(f"stopped from outside ({signal.Signals(number).name})")
    signal.signal(signal.SIGTERM, stopped)
    signal.signal(signal.SIGINT, stopped)
    try:
        exits.make_namespaces()
        exits.start_computer()
        exits.start_screen()
        try:
            import pyatspi  # noqa: F401  (after the buses exist: it connects at import)
        except ImportError:
            raise Failure(f"python3-pyatspi is not installed; run by {sys.executable}")
        walk(exits)
        log("PASSED: nothing lost or sent twice at exit")
        return 0
    except Skip as why:
        log(f"SKIPPED: {why}")
        return road.SKIPPED
    except Failure as why:
        log(f"FAILED: {why}")
        if exits.display:
            exits.screenshot("failure")
        return 1
    finally:
        exits.tear_down()


if __name__ == "__main__":
    sys.exit(main())
