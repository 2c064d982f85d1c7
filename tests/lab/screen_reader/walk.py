# Walks the running wizard through the accessibility bus as a screen-reader user would, along
# the advanced path and the whole guided path (every connection type's settings page on the
# way), and fails on what such a user cannot tell:
#   - a shown object that takes focus, offers an action or shows a picture, but has no name;
#   - a field or list without a label that names it (a labelled-by relation);
#   - a verdict told only by colour: a field marked invalid without the reason in words, a
#     link of the advanced page's chain without its verdict in words.
# A drop-down list cannot take focus through AT-SPI, so the walk reaches it with Tab and
# changes it with the arrow keys, as a keyboard user does. Where keys cannot be sent (a Wayland
# compositor without input devices: WALK_KEYS=no) the walk leaves out the keyboard's parts and
# the dialogs, which only Escape closes, and checks what is read on every page.
# Prints each page's objects; exits 1 on any problem or when the wizard does not get where
# the walk leads.
import os
import sys
import time

import pyatspi

FIELDS = ("text", "password text", "combo box", "spin button", "entry")
PICTURES = ("image", "icon")
problems = []
KEYS = os.environ.get("WALK_KEYS", "yes") != "no"


class Stuck(Exception):
    pass


def app():
    for candidate in pyatspi.Registry.getDesktop(0):
        if candidate and candidate.name and "qarvel" in candidate.name.lower():
            return candidate
    return None


def children(obj):
    try:
        return [c for c in obj if c is not None]
    except Exception:
        return []


def states(obj):
    try:
        return obj.getState()
    except Exception:
        return None


def showing(obj):
    s = states(obj)
    return s is not None and s.contains(pyatspi.STATE_SHOWING)


def shown(root=None):
    """Every shown object below root (all windows of the wizard by default)."""
    out = []

    def visit(obj, depth):
        if not showing(obj):
            return
        out.append((obj, depth))
        for child in children(obj):
            visit(child, depth + 1)

    for window in [root] if root else children(app()):
        visit(window, 0)
    return out


def name(obj):
    return (obj.name or "").strip()


def actions(obj):
    try:
        return obj.queryAction().nActions
    except NotImplementedError:
        return 0


def labelled(obj):
    """A label names the field (labelled-by), or the field sits in a group box whose caption
    is its name, which a screen reader reads on entering the group."""
    if any(r.getRelationType() == pyatspi.RELATION_LABELLED_BY for r in obj.getRelationSet()):
        return True
    parent = obj.parent
    while parent is not None and parent.getRoleName() != "dialog":
        if parent.getRoleName() == "panel" and name(parent) and name(parent) == name(obj):
            return True
        parent = parent.parent
    return False


def report(page):
    """Prints what is shown and records what a screen reader cannot tell."""
    print(f"== {page}")
    found = 0
    for obj, depth in shown():
        role = obj.getRoleName()
        s = states(obj)
        focusable = s.contains(pyatspi.STATE_FOCUSABLE)
        n_actions = actions(obj)
        wrong = []
        flags = (" focusable" if focusable else "") + (f" actions={n_actions}" if n_actions else "")
        # A view's scroll bars are read as part of the view, by role and position.
        reachable = focusable or (n_actions and role != "scroll bar") or role in PICTURES
        if reachable and not name(obj):
            wrong.append("no name")
        if role in FIELDS and not labelled(obj):
            wrong.append("no label")
        line = "  " * depth + f"{role} '{name(obj)}'" + flags
        if obj.description:
            line += f" [{obj.description}]"
        if wrong:
            line += "   <-- " + ", ".join(wrong)
            problems.append(f"{page}: {role} '{name(obj)}': {', '.join(wrong)}")
            found += 1
        print(line)
    print(f"   {found} problems")


def find(predicate, root=None):
    for obj, _ in shown(root):
        if predicate(obj):
            return obj
    return None


def named(text, role=None):
    return lambda o: name(o) == text and (role is None or o.getRoleName() == role)


def wait_for(what, predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = predicate()
        except Exception:
            found = None
        if found:
            return found
        time.sleep(0.2)
    raise Stuck(f"waited {seconds} s for {what}")


def sensitive(obj):
    s = states(obj)
    return s is not None and s.contains(pyatspi.STATE_SENSITIVE)


def press(text, seconds=10, role=None):
    """Presses the shown, enabled control of that name. A press that starts a long check may
    not answer before the bus call times out; the walk then waits on what follows."""
    button = wait_for(f"'{text}' enabled", lambda: find(lambda o: named(text, role)(o)
                                                      and sensitive(o) and actions(o)), seconds)
    try:
        button.queryAction().doAction(0)
    except Exception:
        pass
    time.sleep(0.3)


def on_page(text, seconds=10):
    """Waits until the main window shows a label with that text (a page's title or
    subtitle)."""
    wait_for(f"the page '{text}'", lambda: find(named(text, "label"), main_window()), seconds)
    time.sleep(0.5)  # the page finishes painting and activating


def main_window():
    return children(app())[0]


def dialog(title, seconds=10):
    return wait_for(f"the dialog '{title}'",
                    lambda: find(lambda o: o.getRoleName() == "dialog" and name(o) == title),
                    seconds)


def key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    time.sleep(0.3)


TAB, DOWN, UP, ESCAPE = 0xFF09, 0xFF54, 0xFF52, 0xFF1B


def close(window):
    """Closes a dialog with Escape, as a keyboard user does (the dialogs have no Close
    button)."""
    find(lambda o: states(o).contains(pyatspi.STATE_FOCUSABLE), window).queryComponent().grabFocus()
    # Right after a check the dialog may not take the key yet: Escape again after a pause.
    for _ in range(5):
        time.sleep(0.5)
        key(ESCAPE)
        time.sleep(1)
        if not showing(window):
            break
    wait_for("the dialog closed", lambda: not showing(window), 5)


def focused():
    return find(lambda o: states(o).contains(pyatspi.STATE_FOCUSED))


def tab_to(role, seconds=5):
    """Tabs until an object of that role has the keyboard focus; returns it."""
    for _ in range(20):
        obj = focused()
        if obj is not None and obj.getRoleName() == role:
            return obj
        key(TAB)
    raise Stuck(f"Tab never reached a {role}")


def type_into(field, text):
    field.queryEditableText().setTextContents(text)
    time.sleep(0.2)


def fields():
    return [o for o, _ in shown(main_window()) if o.getRoleName() in ("text", "password text")]


def check_explained(page, field):
    """A field marked invalid says why in words (its description), not only in red."""
    if not (field.description or "").strip():
        problems.append(f"{page}: the field '{name(field)}' is marked invalid without words")


def link(part):
    """A part of the advanced page's chain: a picture button named after it."""
    return wait_for(f"the chain's {part}", lambda: find(
        lambda o: o.getRoleName() == "push button" and name(o).startswith(part)), 5)


def advanced_path():
    press("Advanced")
    on_page("Check the connection from this computer through the router to the Internet.")
    # The chain check runs on arrival; each link then tells its verdict in words.
    wait_for("the chain check's end", lambda: find(named("Refresh")) and sensitive(
        find(named("Refresh"))), 120)
    report("advanced, after the check")
    for part in ("Computer", "Router", "Internet"):
        words = (link(part).description or "").strip()
        if not words or words.endswith("..."):
            problems.append(f"advanced: the {part} link tells no verdict in words: '{words}'")
    if not KEYS:
        press("< Back")
        on_page("Setup Type")
        return
    press(name(link("Computer")))
    window = dialog("Computer IP Information")
    time.sleep(1)
    report("computer IP information")
    close(window)
    press(name(link("Internet")))
    window = dialog("Connection Test")
    wait_for("the connection test's end", lambda: sensitive(find(named("Refresh"), window)), 120)
    report("connection test")
    close(window)
    press("< Back")
    on_page("Setup Type")


def settings_page(kind, subtitle, invalid_field=None):
    press(kind, role="push button")
    on_page(subtitle)
    report(f"{kind} settings")
    if invalid_field is not None:
        # A value the router cannot take: the page stays and says why beside the field.
        type_into(fields()[invalid_field], "999.1.1.1")
        press("Next >")
        time.sleep(1)
        check_explained(kind, fields()[invalid_field])
        report(f"{kind} settings, refused")
    press("< Back")
    on_page("Connection Type")


def tunnel_page(kind):
    press(kind, role="push button")
    on_page(kind)
    report(f"{kind} settings")
    if not KEYS:
        press("< Back")
        on_page("Connection Type")
        return
    # The IP mode list, reached and changed by keyboard: the address fields follow it.
    fields()[0].queryComponent().grabFocus()
    mode = tab_to("combo box")
    if not labelled(mode) or not name(mode):
        problems.append(f"{kind}: the IP mode list has no label or name")
    before = [sensitive(f) for f in fields()]
    key(DOWN)
    if [sensitive(f) for f in fields()] == before:
        key(UP)
    after = [sensitive(f) for f in fields()]
    if after == before:
        problems.append(f"{kind}: the IP mode list did not change with the arrow keys")
    report(f"{kind} settings, other IP mode")
    press("< Back")
    on_page("Connection Type")


def guided_path():
    press("Setup Wizard")
    on_page("Connection to the Router")
    report("connectivity")
    press("Next >")
    on_page("Set the name, channel and security of your wireless network.", 120)
    report("wireless")
    press("Next >")  # reads the router's wireless settings
    wait_for("the wireless settings read",
             lambda: find(lambda o: name(o).startswith("Network name (SSID)")), 60)
    time.sleep(1)
    report("wireless, as read")
    if KEYS:
        # The security list, by keyboard as well.
        ssid = next(f for f in fields())
        ssid.queryComponent().grabFocus()
        tab_to("combo box")
        report("wireless, a list in focus")
    press("Next >")
    on_page("The wizard finds out how your router connects to the Internet.")
    report("detection")
    press("Next >")  # detects the type
    wait_for("the detected type", lambda: find(named("I want to choose the connection type myself")),
             60)
    time.sleep(1)
    report("detected")
    press("I want to choose the connection type myself")
    press("Next >")
    on_page("Connection Type")
    report("connection type")
    settings_page("Static IP", "Static IP", invalid_field=0)
    settings_page("PPPoE", "PPPoE")
    settings_page("BigPond", "BigPond")
    tunnel_page("PPTP")
    tunnel_page("L2TP")
    press("Dynamic IP", role="push button")
    on_page("Save Settings")
    report("store")
    press("Next >")  # stores, restarts the router (half a minute) and pings it
    on_page("Internet Connection Test", 180)
    report("Internet connection test")
    press("Next >")
    on_page("Setup Complete", 120)
    report("finish")


def main():
    try:
        wait_for("the wizard on the accessibility bus", app, 20)
        on_page("Welcome to the Wireless Broadband Router Setup Wizard", 20)
        report("welcome")
        press("Next >")
        on_page("Setup Type")
        report("setup type")
        advanced_path()
        guided_path()
        press("Cancel") if find(named("Cancel")) else None
    except Stuck as stuck:
        problems.append(f"the walk got stuck: {stuck}")
        report("where the walk stopped")
    print()
    for problem in problems:
        print(f"PROBLEM {problem}")
    print(f"walk: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
