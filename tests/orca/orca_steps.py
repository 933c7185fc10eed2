#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A blind user's tasks, done from the keyboard with Orca listening.

Starts Orca (through start_orca.py, so that its debug file is written line
by line), then the real program from a fresh program folder with the register
of register.py, and goes through a table of steps in steps.py: each
presses its keys with xdotool and waits, with a timeout, until Orca's debug
file says the phrases of the step, in their order. What Orca said at each
step is printed, and every step that was not heard right is listed at the
end. Run it through tests/orca/orca-session.sh, which gives it an X server,
a window manager, the buses and Orca's settings.

usage: orca_steps.py BELVORA_EXECUTABLE [--table NAME] [--clients N] [--only N[,N...]]
                     [--explore KEYS...]
    --table NAME       the table of steps.TABLES to go through ("tasks", the
                       default, or "words").
    --clients N        a register of N numbered clients instead (for
                       --explore: the table expects its own register).
    --explore KEYS...  no table: press each argument (xdotool key names,
                       "type:TEXT" to type text) and print what Orca says.
    --only N,...       run steps N,... (1-based) and those they need; the
                       program state then may differ from the full run.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import register  # noqa: E402
import steps  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SPEECH = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - SPEECH OUTPUT: '(.*)'(\{[^{}]*\})?$", re.S)
STAMP = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - ")
# Orca writes a multi-line record with its continuation lines indented by 18
# blanks.
CONTINUATION = " " * 18
# How long a step waits for its phrases; Orca speaks within a few tenths of
# a second here, so a step that waits this long has not been heard right.
TIMEOUT = 4
# A step's speech is over when Orca has said nothing for this long.
QUIET = 0.6


class OrcaLog:
    """What Orca has spoken, read from its debug file as it grows."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.pending = ""
        self.record = None
        self.spoken = []  # (monotonic time read, text)

    def _finish(self):
        if self.record is not None:
            match = SPEECH.match(self.record)
            if match:
                text = match.group(1).replace("\n" + CONTINUATION, "\n")
                self.spoken.append((time.monotonic(), text))
        self.record = None

    def poll(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as log:
                log.seek(self.offset)
                data = log.read()
                self.offset = log.tell()
        except FileNotFoundError:
            return
        self.pending += data
        *lines, self.pending = self.pending.split("\n")
        for line in lines:
            if STAMP.match(line):
                self._finish()
                self.record = line
            elif self.record is not None and line.startswith(CONTINUATION):
                self.record += "\n" + line
            else:
                self._finish()

    def mark(self):
        self.poll()
        self._finish()
        return len(self.spoken)

    def since(self, mark):
        self.poll()
        return [text for _, text in self.spoken[mark:]]

    def quiet_for(self, seconds):
        self.poll()
        last = self.spoken[-1][0] if self.spoken else 0
        return time.monotonic() - last >= seconds


def first_missing(phrases, spoken, ordered=True):
    """The first of phrases not found in spoken (in their order unless
    ordered is False), or None. The utterances are joined by blanks, so that
    a phrase may run over two."""
    joined = " ".join(spoken)
    at = 0
    for phrase in phrases:
        found = joined.find(phrase, at)
        if found < 0:
            return phrase
        if ordered:
            at = found + len(phrase)
    return None


def press(display, key):
    env = dict(os.environ, DISPLAY=display)
    if key.startswith("type:"):
        subprocess.run(["xdotool", "type", "--delay", "40", key[5:]], env=env, check=True)
    else:
        subprocess.run(["xdotool", "key", "--delay", "60", key], env=env, check=True)


class Session:
    def __init__(self, program, folder, clients=None):
        self.display = os.environ["DISPLAY"]
        self.work = os.environ.get("ORCA_WORK", folder)
        self.log = OrcaLog(os.path.join(folder, "orca-debug.log"))
        self.orca = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "start_orca.py"), "--debug-file=" + self.log.path],
            stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(folder, "orca.err"), "w"),
        )
        self.program_folder = os.path.join(folder, "program")
        os.mkdir(self.program_folder)
        shutil.copy(program, os.path.join(self.program_folder, "belvora"))
        register.write(self.program_folder, clients)
        self.program = None

    def wait_heard(self, phrases, since, timeout, ordered=True):
        deadline = time.monotonic() + timeout
        while True:
            missing = first_missing(phrases, self.log.since(since), ordered)
            if missing is None or time.monotonic() > deadline:
                return missing
            time.sleep(0.05)

    def settle(self, quiet=0.6, longest=4.0):
        """Waits until Orca has said nothing for `quiet` seconds."""
        deadline = time.monotonic() + longest
        while not self.log.quiet_for(quiet) and time.monotonic() < deadline:
            time.sleep(0.05)

    def start_orca(self):
        missing = self.wait_heard(["Screen reader on."], 0, 30)
        if missing:
            sys.exit("FAIL: Orca did not start (no 'Screen reader on.' in its debug file)")

    def start_program(self):
        self.program_errors = os.path.join(os.path.dirname(self.program_folder), "belvora.err")
        self.program = subprocess.Popen(
            [os.path.join(self.program_folder, "belvora")], cwd="/", stderr=open(self.program_errors, "w")
        )

    def unanswered_keys(self):
        """How many key events the program has offered Orca without a reply
        (Qt says so on its standard error)."""
        try:
            with open(self.program_errors, encoding="utf-8", errors="replace") as errors:
                return errors.read().count("QSpiApplication::keyEventError")
        except (AttributeError, FileNotFoundError):
            return 0

    def stop(self):
        for process in (self.program, self.orca):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()


def run_step(session, number, step):
    mark = session.log.mark()
    unanswered = session.unanswered_keys()
    for key in step.get("keys", []):
        press(session.display, key)
    if step.get("start"):
        session.start_program()
    missing = session.wait_heard(step["hear"], mark, step.get("timeout", TIMEOUT), step.get("order", True))
    session.settle(step.get("quiet", QUIET))
    spoken = session.log.since(mark)
    faults = []
    if missing is not None:
        faults.append(f"not heard: {missing!r}")
    if step.get("exits"):
        try:
            session.program.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            faults.append("the program is still running")
    joined = " ".join(spoken)
    for phrase in step.get("once", []):
        count = joined.count(phrase)
        if count != 1:
            faults.append(f"{phrase!r} heard {count} times, not once")
    for phrase in step.get("never", []) + steps.NOISE:
        if phrase in joined:
            faults.append(f"heard {phrase!r}")
    keys = " ".join(step.get("keys", [])) or "(start)"
    print(f"step {number:2d} {'ok  ' if not faults else 'FAIL'} {step['name']}")
    print(f"        keys: {keys}")
    print(f"        Orca: {' | '.join(spoken) if spoken else '(nothing)'}")
    for fault in faults:
        print(f"        {fault}")
    unanswered = session.unanswered_keys() - unanswered
    if unanswered:
        print(f"        ({unanswered} key events got no reply from Orca in time)")
    sys.stdout.flush()
    return not faults


def main():
    args = sys.argv[1:]
    program = args.pop(0)
    table = steps.STEPS
    if args and args[0] == "--table":
        table = steps.TABLES[args[1]]
        args = args[2:]
    clients = None
    if args and args[0] == "--clients":
        clients = int(args[1])
        args = args[2:]
    folder = tempfile.mkdtemp(prefix="belvora-orca-")
    session = Session(program, folder, clients)
    started = time.monotonic()
    try:
        session.start_orca()
        if args and args[0] == "--explore":
            mark = session.log.mark()
            begun = time.monotonic()
            session.start_program()
            # The first words about the client list, however long they take.
            session.wait_heard(["Klijenti"], mark, 180)
            session.settle(1.0, 20)
            print(f"start ({time.monotonic() - begun:.1f} s):", " | ".join(session.log.since(mark)))
            for key in args[1:]:
                mark = session.log.mark()
                begun = time.monotonic()
                press(session.display, key)
                session.wait_heard(["\0"], mark, 1.2)
                session.settle(0.8, 120)
                print(f"{key} ({time.monotonic() - begun:.1f} s): {' | '.join(session.log.since(mark)) or '(nothing)'}")
            return 0
        only = None
        if args and args[0] == "--only":
            only = {int(n) for n in args[1].split(",")}
        failed = []
        for number, step in enumerate(table, 1):
            if only is not None and number not in only and not step.get("start"):
                for key in step.get("keys", []):
                    press(session.display, key)
                session.settle(0.4)
                continue
            if not run_step(session, number, step):
                failed.append(number)
        total = len(table) if only is None else len(only)
        print(f"\n{total - len(failed)} of {total} steps heard right in {time.monotonic() - started:.0f} s")
        if failed:
            print("not heard right: steps " + ", ".join(map(str, failed)))
            return 1
        return 0
    finally:
        session.stop()
        if os.environ.get("BELVORA_ORCA_KEEP"):
            print("kept:", folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
