# Reads the running wizard through the accessibility bus and prints what a screen reader
# cannot tell: shown objects that can take focus or offer an action but have no name, and
# fields or lists without a labelled-by relation.
import sys, time
import pyatspi

def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app and app.name and "qarvel" in app.name.lower():
            return app
    return None

def walk(obj, depth, out):
    try:
        states = obj.getState()
    except Exception:
        return
    if not states.contains(pyatspi.STATE_SHOWING):
        return
    role = obj.getRoleName()
    name = (obj.name or "").strip()
    try:
        actions = obj.queryAction().nActions
    except NotImplementedError:
        actions = 0
    focusable = states.contains(pyatspi.STATE_FOCUSABLE)
    labelled = any(r.getRelationType() == pyatspi.RELATION_LABELLED_BY for r in obj.getRelationSet())
    line = "  " * depth + f"{role} '{name}'" + (" focusable" if focusable else "") + (f" actions={actions}" if actions else "") + (" labelled" if labelled else "")
    problem = ""
    if (focusable or actions) and not name:
        problem = "NO NAME"
    if role in ("text", "password text", "combo box", "entry") and not labelled and not states.contains(pyatspi.STATE_READ_ONLY if hasattr(pyatspi, "STATE_READ_ONLY") else -1):
        problem = (problem + " NO LABEL").strip()
    out.append((line, problem))
    for child in obj:
        if child is not None:
            walk(child, depth + 1, out)

def press(app, name):
    def search(obj):
        if (obj.name or "") == name:
            try:
                obj.queryAction().doAction(0)
                return True
            except NotImplementedError:
                pass
        for c in obj:
            if c is not None and search(c):
                return True
        return False
    return search(app)

def report(title):
    app = find_app()
    out = []
    for window in app:
        walk(window, 0, out)
    print(f"== {title}")
    problems = [l for l, p in out if p]
    for line, problem in out:
        print(f"{line}   <-- {problem}" if problem else line)
    print(f"   {len(out)} objects shown, {len(problems)} problems")

for _ in range(50):
    if find_app():
        break
    time.sleep(0.2)
app = find_app()
if not app:
    print("wizard not on the bus"); sys.exit(1)
report("welcome")
press(app, "Next >"); time.sleep(1); report("setup type")
press(app, "Setup Wizard"); time.sleep(1); report("connectivity")
press(app, "Cancel"); time.sleep(1); report("exit question")
