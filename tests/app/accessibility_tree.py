#!/usr/bin/python3
"""The dialog as a screen reader sees it, through AT-SPI.

Runs inside a private D-Bus session on a virtual X display (see
accessibility-tree.sh): starts the accessibility bus, opens the real
vorlane executable with one file named on its command line, and reads its
tree with pyatspi. Fails, and says why, when the bus or the program does
not come up in time.

    accessibility_tree.py VORLANE
"""

import os
import subprocess
import sys
import tempfile
import time

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
START_SECONDS = 30

# The margin fields in template order, each with the label before it.
FIELD_NAMES = ["顶", "底", "左", "右"]


class Failure(Exception):
    pass


def wait_for(what, probe, seconds=START_SECONDS):
    """probe() until it gives something, or fail after seconds."""
    deadline = time.monotonic() + seconds
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not there after {seconds} s")
        time.sleep(0.2)


def accessibility_bus_address():
    result = subprocess.run(
        ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
         "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
        capture_output=True, text=True, check=False)
    return result.stdout.strip() if result.returncode == 0 else None


def descendants(node):
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find_application(pyatspi, name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.name == name:
            return application
    return None


def targets(pyatspi, node, relation_type):
    found = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == relation_type:
            found.extend(relation.getTarget(i) for i in range(relation.getNTargets()))
    return found


def check_tree(pyatspi, application, dropped_path):
    problems = []
    windows = [w for w in (application.getChildAtIndex(i) for i in range(application.childCount)) if w is not None]
    if len(windows) != 1:
        raise Failure(f"expected one window, found {len(windows)}")
    dialog = windows[0]
    if dialog.getRole() != pyatspi.ROLE_DIALOG:
        problems.append(f"the window's role is {dialog.getRoleName()!r}, not 'dialog'")
    if not dialog.name.startswith("Vorlane "):
        problems.append(f"the dialog is named {dialog.name!r}")

    nodes = list(descendants(dialog))
    fields = [n for n in nodes if n.getRole() == pyatspi.ROLE_TEXT]
    names = [f.name for f in fields]
    if names != FIELD_NAMES:
        problems.append(f"the fields are named {names}, expected {FIELD_NAMES}")
    for field in fields:
        labels = targets(pyatspi, field, pyatspi.RELATION_LABELLED_BY)
        if [label.name for label in labels] != [field.name]:
            problems.append(f"field {field.name!r} is labelled by {[label.name for label in labels]}")
            continue
        label = labels[0]
        if label.getRole() != pyatspi.ROLE_LABEL:
            problems.append(f"the label of {field.name!r} has the role {label.getRoleName()}")
        if field not in targets(pyatspi, label, pyatspi.RELATION_LABEL_FOR):
            problems.append(f"label {label.name!r} is not the label for its field")

    status = [n for n in nodes if n.getRole() == pyatspi.ROLE_LABEL and n.name.startswith("已选择图片：")]
    if len(status) != 1:
        problems.append(f"no one status line among {[n.name for n in nodes]}")
    elif status[0].description != dropped_path:
        problems.append(f"the status line's description is {status[0].description!r}, "
                        f"expected the plain path {dropped_path!r}")
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    executable = sys.argv[1]
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS") or not os.environ.get("DISPLAY"):
        print("accessibility_tree.py: needs a D-Bus session and a display (run accessibility-tree.sh)",
              file=sys.stderr)
        return 1

    processes = []
    try:
        processes.append(subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"]))
        wait_for("the accessibility bus", accessibility_bus_address)
        import pyatspi  # only once the bus is there to connect to

        with tempfile.TemporaryDirectory() as folder:
            # A name Qt would take for markup in a tool tip.
            dropped = os.path.join(folder, "<b>photo.png")
            with open(dropped, "wb"):
                pass
            environment = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                               QT_QPA_PLATFORM="xcb")
            program = subprocess.Popen([executable, dropped], env=environment)
            processes.append(program)
            name = os.path.basename(executable)
            application = wait_for(f"{name} on the accessibility bus",
                                   lambda: program.poll() is None and find_application(pyatspi, name))
            problems = check_tree_when_shown(pyatspi, application, dropped)
            if problems:
                for problem in problems:
                    print("accessibility_tree.py:", problem, file=sys.stderr)
                return 1
        return 0
    except Failure as failure:
        print("accessibility_tree.py:", failure, file=sys.stderr)
        return 1
    finally:
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()


def check_tree_when_shown(pyatspi, application, dropped, seconds=10):
    """The problems of the tree, read once the program shows a window with
    all of its controls: the tree may fill in while the window opens."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            problems = check_tree(pyatspi, application, dropped)
        except Failure as failure:
            problems = [str(failure)]
        if not problems or time.monotonic() > deadline:
            return problems
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
