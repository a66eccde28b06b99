"""What an application shows through its accessibility tree, read the way a
test checks it (Debian's interpreter: the GObject bindings): its focused object,
the text of its editable objects and where its selection is on screen."""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

FOCUSED = Atspi.StateType.FOCUSED
EDITABLE = Atspi.StateType.EDITABLE


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except gi.repository.GLib.Error:
            continue
    return None


def _walk(node, depth=0, budget=None, with_depth=False):
    """Every object under `node`, depth first, children in order, whether showing or not."""
    budget = budget if budget is not None else [4000]
    if budget[0] <= 0 or depth > 60:
        return
    budget[0] -= 1
    yield (node, depth) if with_depth else node
    try:
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return
    for i in range(min(count, 400)):
        try:
            child = node.get_child_at_index(i)
        except gi.repository.GLib.Error:
            continue
        if child is not None:
            yield from _walk(child, depth + 1, budget, with_depth)


def _has(node, state):
    try:
        return node.get_state_set().contains(state)
    except gi.repository.GLib.Error:
        return False


def focused(pid):
    """The application's deepest focused object (the first of them), or None: Qt
    calls every focusable object of a focused window focused."""
    app = application(pid)
    best, best_depth = None, -1
    for node, depth in _walk(app, with_depth=True) if app else ():
        if depth > best_depth and _has(node, FOCUSED):
            best, best_depth = node, depth
    return best


def _text(node):
    if node.get_text_iface() is None:
        return None
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def editable_texts(pid):
    """The text of each editable object that holds text of its own (paragraphs of a
    document each count), in tree order."""
    app = application(pid)
    out = []
    for node in _walk(app) if app else ():
        if _has(node, EDITABLE):
            t = _text(node)
            if t is not None and "\ufffc" not in t:
                out.append(t)
    return out


def selection_rect(pid):
    """(x, y, width, height) on screen of the focused object's first selection, or None."""
    node = focused(pid)
    if node is None or node.get_text_iface() is None:
        return None
    sel = Atspi.Text.get_selection(node, 0)
    if sel.end_offset <= sel.start_offset:
        return None
    try:
        r = Atspi.Text.get_range_extents(node, sel.start_offset, sel.end_offset, Atspi.CoordType.SCREEN)
    except gi.repository.GLib.Error:
        return None  # GTK 4.8 places no text
    return r.x, r.y, r.width, r.height


def selected(pid):
    """The focused object's first selection as (start, end), or None."""
    node = focused(pid)
    if node is None or node.get_text_iface() is None:
        return None
    sel = Atspi.Text.get_selection(node, 0)
    return (sel.start_offset, sel.end_offset) if sel.end_offset > sel.start_offset else None


def focused_frame(pid):
    """(x, y, width, height) on screen of the focused object."""
    r = Atspi.Component.get_extents(focused(pid), Atspi.CoordType.SCREEN)
    return r.x, r.y, r.width, r.height


def role_of_focused(pid):
    node = focused(pid)
    return node.get_role_name() if node is not None else None


def first_with_role(pid, role_name):
    app = application(pid)
    for node in _walk(app) if app else ():
        try:
            if node.get_role_name() == role_name:
                return node
        except gi.repository.GLib.Error:
            continue
    return None


def character_rect(node, offset):
    r = Atspi.Text.get_character_extents(node, offset, Atspi.CoordType.SCREEN)
    return r.x, r.y, r.width, r.height


def document_text(pid):
    """The text of the document that holds the focus: the focused object's own, or,
    when it is one paragraph of a document, all the paragraphs' one per line."""
    node = focused(pid)
    if node is None:
        return None
    if node.get_role_name() == "paragraph" and node.get_parent() is not None:
        parent = node.get_parent()
        lines = [_text(parent.get_child_at_index(i)) for i in range(parent.get_child_count())]
        return "\n".join(t for t in lines if t is not None)
    return _text(node)
