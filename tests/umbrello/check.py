#!/usr/bin/env python3
"""Compares a Rose model file (petal text) with what Umbrello logged while it
imported the file and exported its diagrams.

    check.py MODEL.mdl UMBRELLO.log

Prints one summary line on success; on failure one line per fault, each naming
what the model file holds and what Umbrello did not log. Exit status 0 when
every check passed, 1 when one failed, 2 on a usage error or a model file that
does not read.

What the model file holds is read from the file itself: a small petal reader
below, independent of the tool that wrote the file. What Umbrello read is taken
from its debug log (Debian 12's Umbrello 22.12 prints it on standard error):

  - "Create UML object : A::B::C"        the object the Rose importer creates,
                                          with its path of packages
  - "petaltree2uml AttributesReader::insertAtParent(CLASS): Adding attribute A"
  - "UMLListView::slotObjectCreated NAME, type=T, id=QUID"
                                          the objects of the loaded model, with
                                          the quid of the file as their id
                                          (T 813: class, 814: attribute)
  - "UMLScene::addWidgetCmd(NAME)"        a box placed on a diagram
  - "AssociationWidget::setStartAndEndPoint(own=A) : ..., other=B"
                                          a line drawn between two boxes
  - "exportViewToPixmap saving to file F, ..., successful=1"
                                          a diagram written as a picture
  - "[E] ..."                             an error
"""
import collections
import re
import sys

LISTVIEW_CLASS = "813"
LISTVIEW_ATTRIBUTE = "814"
DIAGRAM_TYPES = {"ClassDiagram", "UseCaseDiagram", "Module_Diagram", "Process_Diagram",
                 "InteractionDiagram", "ObjectDiagram", "State_Diagram", "ActivityDiagram"}
BOX_VIEWS = {"ClassView", "CategoryView", "ModView"}

# ---- petal reader ------------------------------------------------------------

TOKEN = re.compile(r'''
    (?P<ws>\s+)
  | (?P<text>(?:^[ \t]*\|[^\r\n]*(?:\r?\n|$))+)
  | (?P<string>"(?:[^"\\\r\n]|\\.)*")
  | (?P<open>\()
  | (?P<close>\))
  | (?P<atom>[^\s()"]+)
''', re.VERBOSE | re.MULTILINE)


class PetalError(Exception):
    pass


class Obj:
    """(object TYPE "NAME"... [@N] key value ...)"""

    def __init__(self, kind, names, ref, fields):
        self.kind, self.names, self.ref, self.fields = kind, names, ref, fields

    @property
    def name(self):
        return self.names[0] if self.names else ""

    def get(self, key):
        for k, v in self.fields:
            if k == key:
                return v
        return None

    def children(self):
        """Objects directly in this object's fields and lists."""
        for _, v in self.fields:
            yield from _objects_in(v)


def _objects_in(value):
    if isinstance(value, Obj):
        yield value
    elif isinstance(value, list):
        for item in value:
            yield from _objects_in(item)


def tokens(text):
    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise PetalError(f"unreadable text at offset {pos}: {text[pos:pos + 20]!r}")
        pos = m.end()
        kind = m.lastgroup
        if kind != "ws":
            yield kind, m.group(kind)


def parse(text):
    toks = list(tokens(text))
    pos = 0

    def value():
        nonlocal pos
        kind, tok = toks[pos]
        pos += 1
        if kind == "string":
            return re.sub(r"\\(.)", r"\1", tok[1:-1])
        if kind == "text":
            return tok
        if kind == "atom":
            return tok
        if kind == "close":
            raise PetalError("unexpected ')'")
        # an opening parenthesis: object, list or value
        head_kind, head = toks[pos]
        pos += 1
        if head_kind == "atom" and head == "object":
            kind_tok = toks[pos][1]
            pos += 1
            names, ref, fields = [], None, []
            while toks[pos][0] == "string":
                names.append(value())
            if toks[pos][0] == "atom" and toks[pos][1].startswith("@"):
                ref = toks[pos][1]
                pos += 1
            while toks[pos][0] != "close":
                key = toks[pos][1]
                pos += 1
                fields.append((key, value()))
            pos += 1
            return Obj(kind_tok, names, ref, fields)
        items = [head] if head_kind != "open" else []
        if head_kind == "open":
            pos -= 1
        while toks[pos][0] != "close":
            items.append(value())
        pos += 1
        return items

    top = []
    try:
        while pos < len(toks):
            top.append(value())
    except IndexError:
        raise PetalError("the text ends inside an object") from None
    return top


def walk(obj):
    yield obj
    for child in obj.children():
        yield from walk(child)


# ---- what the model file holds -----------------------------------------------

class Written:
    def __init__(self, top):
        self.classes = []        # (path, name, quid)
        self.attributes = []     # (class name, attribute name, quid)
        self.class_typed = []    # (class name, attribute name, type): typed by a class of the file
        self._typed = []
        self.categories = []     # (name, quid)
        self.diagrams = 0
        self.boxes = collections.Counter()   # box label
        self.lines = collections.Counter()   # (box, box), sorted
        design = next((o for o in top if isinstance(o, Obj) and o.kind == "Design"), None)
        if design is None:
            raise PetalError("no (object Design ...)")
        root = design.get("root_category")
        if not isinstance(root, Obj):
            raise PetalError("no root_category in the Design")
        self._logical(root, [])
        class_names = {name for _, name, _ in self.classes}
        self._typed = [(c, a, t) for c, a, t in self._typed if t in class_names]
        self.class_typed = self._typed
        for obj in walk(design):
            if obj.kind in DIAGRAM_TYPES:
                self.diagrams += 1
                self._diagram(obj)

    def _logical(self, category, path):
        for model in _objects_in(category.get("logical_models")):
            if model.kind == "Class_Category":
                self.categories.append((model.name, model.get("quid")))
                self._logical(model, path + [model.name])
            elif model.kind == "Class":
                self.classes.append(("::".join(path + [model.name]), model.name, model.get("quid")))
                for att in _objects_in(model.get("class_attributes")):
                    if att.kind == "ClassAttribute":
                        self.attributes.append((model.name, att.name, att.get("quid")))
                        if isinstance(att.get("type"), str):
                            self._typed.append((model.name, att.name, att.get("type")))

    def _diagram(self, diagram):
        views = {}
        items = list(_objects_in(diagram.get("items")))
        for view in items:
            if view.kind in BOX_VIEWS:
                label = view.get("label")
                name = label.get("label") if isinstance(label, Obj) else view.names[-1].split("::")[-1]
                self.boxes[name] += 1
                if view.ref:
                    views[view.ref] = name
        for view in items:
            if view.kind != "AssociationViewNew":
                continue
            ends = [views.get(rv.get("supplier")) for rv in _objects_in(view.get("roleview_list"))
                    if rv.kind == "RoleView"]
            if len(ends) == 2 and None not in ends:
                self.lines[tuple(sorted(ends))] += 1


# ---- what Umbrello logged ----------------------------------------------------

class Logged:
    def __init__(self, text):
        self.created = set(re.findall(r'"Create UML object : (.*?)"  \[', text))
        self.added = collections.Counter(
            re.findall(r'AttributesReader::insertAtParent\((.*?)\): Adding attribute (.*?)"$',
                       text, re.MULTILINE))
        self.tree = set(re.findall(r'UMLListView::slotObjectCreated (.*?), type=(\d+), id=(\S+?):', text))
        self.tree_ids = {quid for _, _, quid in self.tree}
        self.boxes = collections.Counter(re.findall(r'UMLScene::addWidgetCmd\((.*?)\) :', text))
        ends = re.findall(r'AssociationWidget::setStartAndEndPoint\(own=(.*?)\) : .*?, other=(.*?)"$',
                          text, re.MULTILINE)
        # each line is reported from both of its ends
        self.lines = collections.Counter(tuple(sorted(e)) for e in ends)
        for key in self.lines:
            self.lines[key] //= 2
        self.exported = re.findall(r'exportViewToPixmap saving to file (.*?), imageType=\w+, '
                                   r'width=\d+, height=\d+, successful=(\d)', text)
        self.errors = [line.strip() for line in text.splitlines() if "[E]" in line]


def main(argv):
    if len(argv) != 3:
        print("usage: check.py MODEL.mdl UMBRELLO.log", file=sys.stderr)
        return 2
    try:
        with open(argv[1], encoding="cp1252", errors="replace", newline="") as f:
            written = Written(parse(f.read()))
    except (OSError, PetalError) as e:
        print(f"{argv[1]}: {e}", file=sys.stderr)
        return 2
    with open(argv[2], encoding="utf-8", errors="replace") as f:
        logged = Logged(f.read())

    faults = []
    for error in logged.errors:
        faults.append(f"Umbrello reports an error: {error}")
    if not written.classes:
        faults.append("the model file holds no class")
    for path, name, quid in written.classes:
        if path not in logged.created:
            if name in logged.created and name != path:
                faults.append(f"class {path} ({quid}): Umbrello had made a datatype {name} already "
                              f"(an attribute's type) and put the class beside it")
            else:
                faults.append(f"class {path} ({quid}): no 'Create UML object : {path}'")
        if (name, LISTVIEW_CLASS, quid) not in logged.tree:
            faults.append(f"class {path} ({quid}): not in the loaded model as a class with that id")
    want = collections.Counter((cls, att) for cls, att, _ in written.attributes)
    for (cls, att), n in sorted(want.items()):
        if logged.added[(cls, att)] < n:
            faults.append(f"attribute {cls}.{att}: the importer added it {logged.added[(cls, att)]} "
                          f"time(s), the file holds it {n} time(s)")
    for cls, att, quid in written.attributes:
        if (att, LISTVIEW_ATTRIBUTE, quid) not in logged.tree:
            faults.append(f"attribute {cls}.{att} ({quid}): not in the loaded model as an attribute "
                          f"with that id")
    top_level = {path for path, _, _ in written.classes if "::" not in path}
    for cls, att, type_name in written.class_typed:
        if type_name in logged.created and type_name not in top_level:
            faults.append(f"attribute {cls}.{att}: its type {type_name}, a class of the file, "
                          f"became a datatype of its own in Umbrello, not that class")
    for (cls, att), n in sorted(logged.added.items()):
        if n > want[(cls, att)]:
            faults.append(f"attribute {cls}.{att}: the importer added it {n} time(s), "
                          f"the file holds it {want[(cls, att)]} time(s)")
    for name, quid in written.categories:
        if quid not in logged.tree_ids:
            faults.append(f"package {name} ({quid}): not in the loaded model")
    for name, n in sorted(written.boxes.items()):
        if logged.boxes[name] != n:
            faults.append(f"diagram box {name}: the file holds {n}, Umbrello placed {logged.boxes[name]}")
    for ends, n in sorted(written.lines.items()):
        if logged.lines[ends] < n:
            faults.append(f"diagram line {ends[0]} - {ends[1]}: the file holds {n}, "
                          f"Umbrello drew {logged.lines[ends]}")
    failed = [f for f, ok in logged.exported if ok != "1"]
    if failed:
        faults.append(f"pictures not written: {', '.join(failed)}")
    if len(logged.exported) != written.diagrams:
        faults.append(f"the file holds {written.diagrams} diagrams, Umbrello exported "
                      f"{len(logged.exported)}")

    if faults:
        for fault in faults:
            print(f"  {fault}")
        return 1
    print(f"{len(written.classes)} classes, {len(written.attributes)} attributes, "
          f"{len(written.categories)} packages, {sum(written.boxes.values())} boxes and "
          f"{sum(written.lines.values())} lines on {written.diagrams} diagrams")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
