#!/usr/bin/env python3
"""A random learner for the player: plays projects through batch sessions made from a seed.

Usage: soak.py --player PLAYER --out FOLDER [--minutes M] [--seed S] PROJECT...

Each PROJECT is a project file (.tpj/.tpp) in a folder of its own. First every project is walked
page by page (NEXT and DUMP) to learn its pages and where their controls are. Then sessions run
until the time is up: session N uses the seed S+N, picks a project and writes a batch file of
random learner actions (clicks on and near controls, double and right clicks, drags, typing,
keys, play-mode and page changes, next and previous, answers to boxes, waits), and plays it in a
copy of the project's folder. A session finds something when the player crashes or hangs, a
sanitizer reports, the player is not idle within its time limit, or a box was asked for from
inside a paint. Each finding is kept under OUT/findings/SEED/ with the batch file, the report
and the project, so that it can be replayed (README: "A random learner").
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

KEYS = ["Tab", "Shift+Tab", "Return", "Space", "Left", "Right", "Up", "Down", "PgDown", "PgUp",
        "Escape", "Backspace", "Delete", "Home", "End", "Ctrl+C", "Ctrl+V", "Ctrl+A", "F1", "F5",
        "Alt+F4", "Shift+End", "Ctrl+Z"]
WORDS = ["Anna", "Muster", "12", "Drucker", "ja", "Lösung", "ÄÖÜß", "\t\t", "x" * 40, "3,5", "  ", "{=Name}"]
ANSWERS = ["Ja", "Nein", "OK", "Abbrechen", "Anna", ""]
MODES = ["normal", "presentation", "exercise", "solution"]

# What the player writes when something is wrong, as opposed to a run that ended because a
# random command made no sense (a page that does not exist, a box nobody answered).
FINDINGS = [
    (re.compile(r"ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer"), "sanitizer"),
    (re.compile(r"noch nicht auf den Lernenden"), "not idle"),
    (re.compile(r"Box beim Zeichnen"), "box from painting"),
]


def control_line(line):
    m = re.match(r"control (\S+): (\S+) (-?\d+),(-?\d+),(\d+),(\d+)", line)
    return (m.group(1), m.group(2), *map(int, m.groups()[2:])) if m else None


def run_player(player, project_dir, project_name, batch_text, timeout, env_extra=None):
    """Plays batch_text in a copy of the project folder; returns (exit code or None, output, folder)."""
    work = tempfile.mkdtemp(prefix="soak-")
    shutil.copytree(project_dir, os.path.join(work, "p"))
    folder = os.path.join(work, "p")
    with open(os.path.join(folder, "Soak.ini"), "w", encoding="cp1252", errors="replace", newline="\r\n") as f:
        f.write(batch_text)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=work, KIV_REPORT_PAINT_BOXES="1")
    env.update(env_extra or {})
    try:
        p = subprocess.run([player, project_name, "/preview:0", "Soak.ini"], cwd=folder, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return p.returncode, p.stdout.decode("utf-8", "replace"), work
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode("utf-8", "replace")
        return None, out, work


def discover(player, project):
    """The pages of the project in play order, each with its visible controls."""
    folder, name = os.path.split(os.path.abspath(project))
    lines = ["StartFunc=AUTOPLAY", "[AutoPlay]", "FAST", "TIMEOUT 20", "DUMP page0.txt"]
    for i in range(1, 80):
        lines += ["NEXT", f"DUMP page{i}.txt"]
    code, out, work = run_player(player, folder, name, "\n".join(lines) + "\n", 600)
    pages = []
    for i in range(80):
        path = os.path.join(work, "p", f"page{i}.txt")
        if not os.path.exists(path):
            break
        text = open(path, encoding="utf-8", errors="replace").read().splitlines()
        m = re.match(r"page: (.*) \(\d+/\d+\)", text[0] if text else "")
        controls = [c for c in (control_line(l) for l in text) if c]
        pages.append((m.group(1) if m else "", controls))
    shutil.rmtree(work, ignore_errors=True)
    return pages


def point_near(rng, control):
    _, _, x, y, w, h = control
    if rng.random() < 0.8:
        return x + rng.randrange(max(1, w)), y + rng.randrange(max(1, h))
    return x + rng.randrange(-6, max(1, w) + 6), y + rng.randrange(-6, max(1, h) + 6)


def session(rng, pages, length):
    """A batch file of random learner actions, and the number of actions in it."""
    lines = ["StartFunc=AUTOPLAY", "[AutoPlay]", "FAST", "TIMEOUT 30"]
    current = 0
    for _ in range(length):
        controls = pages[current][1] if pages else []
        r = rng.random()
        if r < 0.30 and controls:
            x, y = point_near(rng, rng.choice(controls))
            button = rng.choices(["left", "right", "middle"], [90, 8, 2])[0]
            count = rng.choices([1, 2, 3], [85, 13, 2])[0]
            lines.append(f"CLICK {x} {y} {button} {count}")
        elif r < 0.37:
            x1, y1 = point_near(rng, rng.choice(controls)) if controls else (rng.randrange(600), rng.randrange(400))
            lines.append(f"DRAG {x1} {y1} {x1 + rng.randrange(-120, 120)} {y1 + rng.randrange(-90, 90)}")
        elif r < 0.45:
            lines.append("TYPE " + rng.choice(WORDS))
        elif r < 0.57:
            lines.append("KEY " + rng.choice(KEYS))
        elif r < 0.67 and pages:
            lines.append("NEXT")
            current = min(current + 1, len(pages) - 1)
        elif r < 0.72 and pages:
            lines.append("PREV")
            current = max(current - 1, 0)
        elif r < 0.80 and pages:
            current = rng.randrange(len(pages))
            if rng.random() < 0.3:
                lines.append("MODE " + rng.choice(MODES))
            lines.append("PAGE " + pages[current][0])
        elif r < 0.86:
            lines.append("ANSWER " + rng.choice(ANSWERS))
        elif r < 0.92:
            lines.append(f"WAIT {rng.randrange(50, 4000)}")
        elif r < 0.95:
            lines.append("IDLE")
        else:
            lines.append(rng.choice(["DUMP soak-dump.txt", "SCREENSHOT soak-shot.bmp"]))
    return "\n".join(lines) + "\n", length


def classify(code, out):
    if code is None:
        return "hang"
    if code < 0 or code >= 128:
        return "crash"
    for pattern, kind in FINDINGS:
        if pattern.search(out):
            return kind
    return None


def record_left_whole(work):
    """Temporary files of a save that never finished are a record that is not whole."""
    for root, _, files in os.walk(work):
        for f in files:
            if re.search(r"\.(sta|int|dat)\..*tmp|\.tmp$", f) and "Documents" in root:
                return False
    return True


def keep_finding(out_dir, seed, kind, project, batch, output, demo):
    folder = os.path.join(out_dir, "findings", str(seed))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    # The demo is built from the sources: a finding names it instead of carrying a copy.
    is_demo = demo and os.path.abspath(project) == os.path.abspath(demo)
    if not is_demo:
        shutil.copytree(os.path.dirname(os.path.abspath(project)), os.path.join(folder, "project"))
    project_line = "DEMO" if is_demo else "project/" + os.path.basename(project)
    with open(os.path.join(folder, "Soak.ini"), "w", encoding="cp1252", errors="replace", newline="\r\n") as f:
        f.write(batch)
    with open(os.path.join(folder, "report.txt"), "w", encoding="utf-8") as f:
        f.write(f"seed: {seed}\nfinding: {kind}\nproject: {project_line}\n\n")
        f.write(output[-20000:])
    return folder


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--player", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--minutes", type=float, default=10)
    ap.add_argument("--seed", type=int, default=int(time.time()) % 100000)
    ap.add_argument("--length", type=int, default=40)
    ap.add_argument("--demo", help="the built demo's project file, named rather than copied in findings")
    ap.add_argument("projects", nargs="+")
    a = ap.parse_args()
    a.player = os.path.abspath(a.player)

    known = {}
    for project in a.projects:
        pages = discover(a.player, project)
        print(f"{project}: {len(pages)} pages", flush=True)
        if pages:
            known[project] = pages
    if not known:
        print("soak: no project could be played", file=sys.stderr)
        return 2
    projects = sorted(known)
    end = time.time() + a.minutes * 60
    sessions = commands = 0
    findings = []
    n = 0
    while time.time() < end:
        seed = a.seed + n
        n += 1
        rng = random.Random(seed)
        project = rng.choice(projects)
        batch, length = session(rng, known[project], rng.randrange(5, a.length))
        folder, name = os.path.split(os.path.abspath(project))
        code, out, work = run_player(a.player, folder, name, batch, 180)
        kind = classify(code, out) or (None if record_left_whole(work) else "record not whole")
        shutil.rmtree(work, ignore_errors=True)
        sessions += 1
        commands += length
        if kind:
            where = keep_finding(a.out, seed, kind, project, batch, out, a.demo)
            findings.append((seed, kind))
            print(f"seed {seed}: {kind} ({where})", flush=True)
    print(f"soak: {sessions} sessions, {commands} commands, {len(findings)} findings, first seed {a.seed}")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
