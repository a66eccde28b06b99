"""Renders the README's "Applications" table from the real-application tier's
results (real-apps-*.json in the test output folder) and, with --write, puts it
into README.md between its marker comments.
    python3 tests/integration/apps_table.py [--write] [OUTPUT_FOLDER]"""

import glob
import json
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
README = os.path.join(HERE, "..", "..", "README.md")
BEGIN = "<!-- applications table: tests/integration/apps_table.py -->"
END = "<!-- end of the applications table -->"

# (row, the tier's names for it)
ROWS = [
    ("Chromium (and the apps built on its engine)", ["chromium"]),
    ("Firefox ESR", ["firefox"]),
    ("xterm", ["xterm"]),
    ("xfce4-terminal", ["xfce4-terminal"]),
    ("Emacs (GTK)", ["emacs"]),
    ("GTK 4: GNOME Text Editor; a password entry", ["gnome-text-editor", "gtk4-password"]),
    ("Qt 5: KWrite; a password line edit", ["kwrite", "qt-password"]),
    ("LibreOffice Writer (GTK 3)", ["libreoffice-writer"]),
    ("GTK 3 (the fixture app)", ["gtk3-fixture"]),
]
COLUMNS = ["Ctrl+J over a selection", "Text outside a field", "Insert of a multi-line answer", "Password field"]
# What each test shows when it passes, per column.
SHOWS = {
    "test_a_selection_in_the_text_field_and_page_text_beside_it": {
        0: "the selection, the app's name, an input",
        1: "page text beside a field read as text, not as an input"},
    "test_a_multi_line_answer_arrives_once_in_place_of_the_selection": {
        2: "arrives once, exactly, in place of the selection; the clipboard's formats back"},
    "test_a_multi_line_answer_is_typed_in_place_of_the_selection": {
        2: "typed instead where the key-chord file says so"},
    "test_a_selection_across_paragraphs_reads_as_their_text": {
        0: "a selection across paragraphs of a rich text editor reads as their lines"},
    "test_a_password_field_is_left_alone": {3: "left alone: nothing read, the insert refused"},
    "test_a_multi_line_answer_is_not_typed_into_the_terminal_and_a_one_line_answer_is": {
        1: "the highlighted text, through the primary selection; the job survives",
        2: "refused with several lines; a one-line answer arrives once, without Return; the clipboard's formats back"},
    "test_a_selection_and_answers_of_one_and_several_lines": {
        0: "the highlighted text; the job survives",
        2: "refused with several lines; a one-line answer arrives once, without Return; the clipboard's formats back"},
    "test_a_selection_and_a_multi_line_answer_yanked_once": {
        1: "the region, through the primary selection",
        2: "yanked once with Shift+Insert; the clipboard's formats back"},
    "test_a_selection_in_the_document_and_a_multi_line_answer_arriving_once": {
        0: "the selection, the app's name, an input, the panel above the selection; again after the window "
           "was activated again",
        2: "arrives once, exactly, in place of the selection; the clipboard's formats back"},
    "test_text_outside_an_input": {1: ""},
    "test_the_first_summon_sees_the_field": {0: "a field focused before the program started is an input at once"},
}


def load(folder):
    results = []
    for path in sorted(glob.glob(os.path.join(folder, "real-apps-*.json"))):
        with open(path) as f:
            r = json.load(f)
        if "outcome" in r:
            results.append(r)
    return results


def cell(results, column):
    parts = []
    for r in results:
        shows = SHOWS.get(r["test"], {})
        if column not in shows:
            continue
        if r["outcome"] == "passed":
            text = shows[column]
            if column == 0 and r.get("placed_above") == "the pointer":
                text += " (the panel at the pointer: the app does not say where its text is on the screen)"
            parts.append(text)
        elif r["outcome"] == "skipped":
            parts.append("— (" + r.get("reason", "") + ")")
        else:
            parts.append("**fails**")
    return "; ".join(p for p in parts if p) or "—"


def figure(values):
    return f"{round(statistics.median(values))} ms" if values else "—"


def table(results):
    head = "| Application | " + " | ".join(COLUMNS) + " | Press to `app_focused` (median) | `insert_text` |"
    lines = [head, "|" + "---|" * (len(COLUMNS) + 3)]
    for row, names in ROWS:
        mine = [r for r in results if r["app"] in names]
        if not mine:
            lines.append(f"| {row} | " + " | ".join(["not run"] * len(COLUMNS)) + " | — | — |")
            continue
        presses = [v for r in mine for v in r.get("press_to_app_focused_ms", [])]
        inserts = [v for r in mine for v in r.get("insert_text_ms", [])]
        cells = [cell(mine, c) for c in range(len(COLUMNS))]
        lines.append(f"| {row} | " + " | ".join(cells) + f" | {figure(presses)} | {figure(inserts)} |")
    return "\n".join(lines) + "\n"


def main(argv):
    write = "--write" in argv
    args = [a for a in argv if a != "--write"]
    folder = args[0] if args else os.path.join(HERE, "..", "..", "build", "test", "test-output")
    text = table(load(folder))
    if not write:
        sys.stdout.write(text)
        return 0
    with open(README) as f:
        readme = f.read()
    start, end = readme.index(BEGIN) + len(BEGIN), readme.index(END)
    with open(README, "w") as f:
        f.write(readme[:start] + "\n" + text + readme[end:])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
