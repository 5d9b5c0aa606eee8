#!/usr/bin/env python3
"""Writes a large, valid INTERLIS 1 data model for timing the reader.

The model uses every construct the reader builds objects for: domain
sections at transfer, model and topic level, all base types (COORD2, COORD3,
DIM1, DIM2, the three angle units, ranges with integer, decimal and scaled
bounds, TEXT*n, DATE, nested enumerations, HALIGNMENT, VALIGNMENT), POLYLINE,
SURFACE and AREA with LINEATTR lists, VERTEX with coordinates or a domain
name and BASE explanations, WITHOUT OVERLAPS, relations to earlier tables,
IDENT clauses, "!!" comments and explanations, some of them over several
lines. Comments and explanations hold Windows-1252 umlauts; lines end in
CR LF, as in files written on Windows.

The text depends only on the size factor: the number of topics grows with
it, every topic has the same mix of content, so the file grows linearly.

    gen_ili.py [--factor F] [-o FILE]
"""

import argparse
import sys

# Topics per size factor 1; about 1.7 MB of text.
TOPICS_PER_FACTOR = 110

TRANSFER_NAME = "BenchTransfer"
MODEL_NAME = "BenchModell"


class Lcg:
    """A 64-bit linear congruential generator, so that the text is the same
    with every Python version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def below(self, n):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return (self.state >> 33) % n

    def pick(self, items):
        return items[self.below(len(items))]


WORDS = [
    "Grenze", "Punkt", "Linie", "Fläche", "Gebäude", "Straße", "Gewässer", "Höhe",
    "Lage", "Nummer", "Qualität", "Zustand", "Eigentümer", "Gemeinde", "Übersicht",
    "Maß", "Bodenbedeckung", "Einzelobjekt", "Rohrleitung", "Schacht", "Grün",
    "Böschung", "Kanal", "Brücke", "Mauer", "Zaun", "Weg", "Platz", "Näherung",
]

EXPLANATION_LINES = [
    "Lage des Objekts im Landeskoordinatensystem",
    "Angabe in m/s, gerundet auf zwei Stellen",
    "nur für Objekte mit Status gültig",
    "Bezeichnung gemäß Verzeichnis der Straßennamen",
    "Genauigkeit nach Toleranzstufe; größer bei älteren Aufnahmen",
    "wird von der Gemeinde geführt, nicht vom Büro",
    "Zeitpunkt der letzten Änderung (Tag/Monat/Jahr)",
    "Höhe über Meer, Bezugsrahmen LHN95",
]

COMMENT_LINES = [
    "Änderungen gegenüber der Vorversion: Attribute ergänzt",
    "Geometrie nach Weisung über die Qualität der Vermessung",
    "Die Tabelle wird nur in größeren Gemeinden geführt",
    "Schlüssel: Nummer innerhalb der Gemeinde, eindeutig",
    "siehe Handbuch, Kapitel Überführung der Daten",
]


class Writer:
    """Collects lines; joins them with CR LF and encodes them in Windows-1252."""

    def __init__(self):
        self.lines = []

    def line(self, indent, text=""):
        self.lines.append(("  " * indent + text) if text else "")

    def text(self):
        return ("\r\n".join(self.lines) + "\r\n").encode("cp1252")


def explanation(rng, indent_text):
    """An explanation; one in four runs over two or three lines."""
    first = rng.pick(EXPLANATION_LINES)
    kind = rng.below(4)
    if kind == 0:
        more = [rng.pick(EXPLANATION_LINES) for _ in range(1 + rng.below(2))]
        cont = "\r\n".join(indent_text + "   " + m for m in more)
        return "// " + first + "\r\n" + cont + " //"
    return "// " + first + " //"


def enumeration(rng, depth, name):
    """A nested enumeration with element names derived from `name`."""
    count = 2 + rng.below(4)
    items = []
    for i in range(count):
        element = "%s%d" % (name, i + 1)
        if depth < 2 and rng.below(3) == 0:
            element += " " + enumeration(rng, depth + 1, element + "_")
        items.append(element)
    return "(" + ", ".join(items) + ")"


def coord2():
    return "COORD2 2480000.000 1070000.000 2850000.000 1310000.000"


def coord3():
    return "COORD3 2480000.000 1070000.000 -200.000 2850000.000 1310000.000 4800.000"


def line_form(rng):
    return rng.pick(["WITH (STRAIGHTS)", "WITH (STRAIGHTS, ARCS)",
                     "WITH (STRAIGHTS, ARCS, // Klothoiden, später //)"])


class Model:
    """Generates the text and counts what the reader should find."""

    def __init__(self, factor):
        self.rng = Lcg(0x1E11 + int(factor * 1000))
        self.topic_count = max(1, round(TOPICS_PER_FACTOR * factor))
        self.topics = 0
        self.tables = 0
        self.domains = 0
        self.out = Writer()

    # Domain sections ---------------------------------------------------

    def transfer_domains(self):
        w = self.out
        w.line(0, "DOMAIN")
        defs = [
            "LKoord = " + coord2(),
            "HKoord = " + coord3(),
            "Genauigkeit = [0.0 .. 700.0]",
            "Grenzlinie = POLYLINE WITH (STRAIGHTS) VERTEX LKoord",
        ]
        for d in defs:
            w.line(1, d + ";")
        self.domains += len(defs)
        w.line(0)

    def model_domains(self):
        w = self.out
        w.line(1, "DOMAIN")
        w.line(2, "!! Wertebereiche für das ganze Modell; Maßangaben in Metern")
        defs = [
            "Datum = DATE",
            "PunktKoord = COORD2 480000.000 60000.000 850000.000 320000.000",
            "Hoehe = DIM1 -200.000 5000.000",
            "Flaeche = DIM2 0.0 999999999.9",
            "Richtung = GRADS 0.0 400.0",
            "Bogen = RADIANS 0.0 6.2832",
            "Azimut = DEGREES 0.0 360.0",
            "Massstab = [1.5S3 .. 9.99S6]",
            "Anzahl = [0 .. 99999]",
            "Neigung = [-45.5 .. 45.5]",
            "Bezeichnung = TEXT*30",
            "Status = (projektiert, bestehend (intakt, beschaedigt (leicht, schwer)), aufgehoben)",
            "Schriftlage = HALIGNMENT",
            "Schrifthoehe = VALIGNMENT",
            "Achse = POLYLINE WITH (STRAIGHTS, ARCS) VERTEX LKoord WITHOUT OVERLAPS > 0.050",
            # Refers to a domain of the same section; visible from its second definition on.
            "Kante = POLYLINE WITH (STRAIGHTS) VERTEX PunktKoord\r\n"
            "      BASE // nur Grenzpunkte der Qualität 1 oder 2 //",
        ]
        for d in defs:
            w.line(2, d + ";")
        self.domains += len(defs)
        w.line(0)

    def topic_domains(self, t):
        """A topic's domain section; returns the names it defines."""
        w = self.out
        rng = self.rng
        prefix = "D%d" % t
        names = [prefix + "Art", prefix + "Koord", prefix + "Linie", prefix + "Text"]
        w.line(2, "DOMAIN")
        w.line(3, "%s = %s;" % (names[0], enumeration(rng, 0, "art")))
        w.line(3, "%s = COORD2 600000.00 200000.00 610000.00 210000.00;" % names[1])
        w.line(3, "%s = POLYLINE %s VERTEX %s BASE %s" % (
            names[2], line_form(rng), names[1], explanation(rng, "        ")))
        w.line(4, "WITHOUT OVERLAPS > 0.10;")
        w.line(3, "%s = TEXT*%d;" % (names[3], 10 + rng.below(200)))
        self.domains += len(names)
        w.line(0)
        return names

    # Tables -----------------------------------------------------------

    def attribute_type(self, kind, earlier, topic_names, ind):
        """The type text of attribute kind `kind` (a small integer)."""
        rng = self.rng
        k = kind % 24
        if k == 0:
            return "TEXT*%d" % (4 + rng.below(250))
        if k == 1:
            return rng.pick(["PunktKoord", "LKoord", "Hoehe", "Status", "Datum", "Bezeichnung"])
        if k == 2:
            return "DIM1 0.000 %d.%03d" % (1 + rng.below(99999), rng.below(1000))
        if k == 3:
            return "DIM2 0.00 99999999.99"
        if k == 4:
            return rng.pick(["RADIANS 0.0 6.28318", "GRADS 0.0 400.0", "DEGREES -180.0 180.0"])
        if k == 5:
            return "[0 .. %d]" % (10 + rng.below(100000))
        if k == 6:
            return "[-%d.5 .. %d.25]" % (rng.below(1000), rng.below(1000))
        if k == 7:
            return "[1.5S3 .. %d.5S%d]" % (2 + rng.below(8), 3 + rng.below(3))
        if k == 8:
            return "DATE"
        if k == 9:
            return enumeration(rng, 0, "w")
        if k == 10:
            return rng.pick(["HALIGNMENT", "VALIGNMENT"])
        if k == 11:
            return coord2()
        if k == 12:
            return coord3()
        if k == 13 and earlier:
            return "-> " + rng.pick(earlier)
        if k == 14:
            return topic_names[0] if topic_names else "Status"
        if k == 15:
            return "POLYLINE %s VERTEX %s\r\n%sBASE %s" % (
                line_form(rng), coord2(), "  " * (ind + 1), explanation(rng, "  " * (ind + 2)))
        if k == 16:
            return rng.pick(["Achse", "Kante", "Grenzlinie"] + topic_names[2:3])
        if k == 17:
            return "SURFACE %s VERTEX %s WITHOUT OVERLAPS > 0.050" % (
                line_form(rng), rng.pick(["LKoord", "PunktKoord"]))
        if k == 18:
            pad = "  " * (ind + 1)
            return ("AREA %s VERTEX %s\r\n%sWITHOUT OVERLAPS > 0.050\r\n%sLINEATTR =\r\n"
                    "%s  Linienart: OPTIONAL (streitig, unvollstaendig);\r\n"
                    "%s  Nummer: TEXT*8;\r\n"
                    "%sIDENT\r\n%s  Nummer;\r\n%sEND") % (
                line_form(rng), rng.pick(["LKoord", "PunktKoord"] + topic_names[1:2]),
                pad, pad, pad, pad, pad, pad, pad)
        if k == 19:
            pad = "  " * (ind + 1)
            return ("SURFACE %s VERTEX LKoord\r\n%sLINEATTR =\r\n"
                    "%s  Art: %s;\r\n%sNO IDENT\r\n%sEND") % (
                line_form(rng), pad, pad, enumeration(rng, 1, "l"), pad, pad)
        if k == 20 and earlier:
            return "-> " + earlier[-1]
        if k == 21:
            return rng.pick(["Flaeche", "Richtung", "Bogen", "Azimut", "Massstab", "Anzahl",
                             "Neigung", "Schriftlage", "Schrifthoehe", "Genauigkeit", "HKoord"])
        if k == 22:
            return topic_names[3] if topic_names else "TEXT*20"
        return "TEXT*%d" % (10 + rng.below(90))

    def table(self, t, n, earlier, topic_names):
        w = self.out
        rng = self.rng
        name = "Tab%d_%d" % (t, n)
        if rng.below(5) == 0:
            w.line(2, "!! " + rng.pick(COMMENT_LINES))
        optional = "OPTIONAL " if rng.below(4) == 0 else ""
        w.line(2, "%sTABLE %s =" % (optional, name))
        count = 6 + rng.below(14)
        attrs = []
        start = rng.below(24)
        for i in range(count):
            # The first attribute is always a text, so that an IDENT clause can name it.
            kind = 0 if i == 0 else start + i
            aname = "%s%d" % (rng.pick(WORDS_ASCII), i)
            typ = self.attribute_type(kind, earlier, topic_names, 3)
            opt = "OPTIONAL " if i > 0 and rng.below(3) == 0 else ""
            expl = ""
            if rng.below(3) == 0:
                expl = " " + explanation(rng, "      ")
            if rng.below(9) == 0:
                w.line(3, "!! " + rng.pick(COMMENT_LINES))
            w.line(3, "%s: %s%s%s;" % (aname, opt, typ, expl))
            attrs.append(aname)
        choice = rng.below(3)
        if choice == 0:
            w.line(2, "NO IDENT")
        else:
            w.line(2, "IDENT")
            w.line(3, attrs[0] + ";")
            if choice == 2 and count > 2:
                w.line(3, "%s, %s;" % (attrs[1], attrs[2]))
        w.line(2, "END %s;" % name)
        w.line(0)
        self.tables += 1
        return name

    def topic(self, t):
        w = self.out
        rng = self.rng
        name = "Thema%d" % t
        self.topics += 1
        w.line(1, "TOPIC %s =" % name)
        w.line(0)
        tables = 8 + rng.below(9)
        # Most topics open with their domains; some define them after the first table.
        where = rng.below(4)
        topic_names = []
        earlier = []
        for n in range(tables):
            if n == where:
                topic_names = self.topic_domains(t)
            earlier.append(self.table(t, n + 1, earlier, topic_names))
        w.line(1, "END %s." % name)
        w.line(0)

    def generate(self):
        w = self.out
        w.line(0, "!! Vantrel: generiertes Modell für die Messung des Lesers (%d Themen)"
               % self.topic_count)
        w.line(0, "!! Umlaute nur in Kommentaren und Erläuterungen: ä ö ü Ä Ö Ü ß é")
        w.line(0)
        w.line(0, "TRANSFER %s;" % TRANSFER_NAME)
        w.line(0)
        self.transfer_domains()
        w.line(0, "MODEL %s" % MODEL_NAME)
        w.line(0)
        self.model_domains()
        for t in range(1, self.topic_count + 1):
            self.topic(t)
        w.line(0, "END %s." % MODEL_NAME)
        w.line(0)
        w.line(0, "FORMAT FIX WITH LINESIZE = 80, TIDSIZE = 16;")
        w.line(0)
        w.line(0, "CODE")
        w.line(1, "FONT = // Windows-1252; Umlaute wie ä, ö, ü\r\n"
                  "         und ß als einzelne Bytes //;")
        w.line(1, "BLANK = DEFAULT, UNDEFINED = 0x40, CONTINUE = 92;")
        w.line(1, "TID = I32;")
        w.line(0, "END.")
        return w.text()


# Attribute names are INTERLIS names: no umlauts.
WORDS_ASCII = [word.replace("ä", "ae").replace("ö", "oe").replace("ü", "ue")
               .replace("Ä", "Ae").replace("Ö", "Oe").replace("Ü", "Ue").replace("ß", "ss")
               for word in WORDS]


def generate(factor):
    """Returns (text as bytes, expected summary counts)."""
    model = Model(factor)
    data = model.generate()
    counts = {"transfer": TRANSFER_NAME, "model": MODEL_NAME, "topics": model.topics,
              "tables": model.tables, "domains": model.domains}
    return data, counts


def expected_summary(path, counts):
    """The line `vantrel check` prints for the generated file."""
    return "%s: TRANSFER %s, MODEL %s, topics %d, tables %d, domains %d" % (
        path, counts["transfer"], counts["model"], counts["topics"], counts["tables"],
        counts["domains"])


def main():
    parser = argparse.ArgumentParser(description="Writes a large INTERLIS 1 model.")
    parser.add_argument("--factor", type=float, default=1.0, help="size factor (1 is about 1.7 MB)")
    parser.add_argument("-o", "--output", help="output file (default: standard output)")
    args = parser.parse_args()
    if args.factor <= 0:
        parser.error("the size factor must be positive")
    data, counts = generate(args.factor)
    if args.output:
        with open(args.output, "wb") as f:
            f.write(data)
        print(expected_summary(args.output, counts), file=sys.stderr)
    else:
        sys.stdout.buffer.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
