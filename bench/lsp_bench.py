#!/usr/bin/env python3
"""Times the language server `vantrel lsp` on the reader benchmark's model
(gen_ili.py, 1x by default) against `vantrel check` of the same text, and
measures its memory per open document. Not a test: it prints figures and
the aims they are held against.

- check: `vantrel check` and `vantrel check --strict` of the model as a file,
  the best wall time of the runs.
- diagnostics: from a didChange notification (one character typed into a
  comment, as an editor sends it: an incremental change) to the
  publishDiagnostics of that version; aim: at most 1.5 times `check`.
- requests: documentSymbol, definition (a domain named as a type), hover
  (the same name) and completion (after an attribute's ":"), from the request
  to the last byte of its response; aim: under 20 ms each. "after a change":
  the request comes right after the diagnostics of a change, as an editor
  sends it, and waits for the server's analysis of the new version where it
  is not done yet; "again": the same request once more.
- memory: the server's resident set with the model open, after every request
  above was answered and half a second without a change, less its resident
  set before the model was opened, divided by the model's size; aim: at most 10.

    lsp_bench.py [--vantrel build/app/vantrel] [--factor 1] [--runs 15]
"""

import argparse
import json
import os
import re
import select
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_ili  # noqa: E402


class Server:
    def __init__(self, vantrel):
        self.process = subprocess.Popen([vantrel, "lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.buffer = bytearray()
        self.next_id = 1

    def send(self, message):
        body = json.dumps(message).encode()
        self.process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.process.stdin.flush()

    def receive(self):
        """The next message; self.arrived is when its last byte came."""
        while True:
            end = self.buffer.find(b"\r\n\r\n", 0, 100)
            if end >= 0:
                length = int(bytes(self.buffer[:end]).split(b":")[1])
                want = end + 4 + length
                while len(self.buffer) < want:
                    self._read(want - len(self.buffer))
                self.arrived = time.perf_counter()
                body = bytes(self.buffer[end + 4:want])
                del self.buffer[:want]
                return json.loads(body)
            self._read(1 << 16)

    def _read(self, most):
        ready, _, _ = select.select([self.process.stdout], [], [], 60)
        if not ready:
            raise RuntimeError("the server did not answer in 60 s")
        chunk = os.read(self.process.stdout.fileno(), max(most, 1 << 16))
        if not chunk:
            raise RuntimeError("the server ended")
        self.buffer += chunk

    def request(self, method, params):
        """The response and the seconds from sending to its arrival."""
        ident = self.next_id
        self.next_id += 1
        start = time.perf_counter()
        self.send({"jsonrpc": "2.0", "id": ident, "method": method, "params": params})
        while True:
            message = self.receive()
            if message.get("id") == ident and "method" not in message:
                return message, self.arrived - start

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def diagnostics(self, version):
        while True:
            message = self.receive()
            if message.get("method") == "textDocument/publishDiagnostics" and message["params"].get("version") == version:
                return message["params"]["diagnostics"]

    def rss(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            return int(re.search(r"VmRSS:\s+(\d+) kB", status.read()).group(1)) * 1024

    def stop(self):
        self.request("shutdown", None)
        self.notify("exit", None)
        self.process.wait(timeout=30)


def best_of(runs, action):
    times = []
    for _ in range(runs):
        times.append(action())
    return min(times), statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--vantrel", default=os.path.join(ROOT, "build", "app", "vantrel"))
    parser.add_argument("--factor", type=float, default=1)
    parser.add_argument("--runs", type=int, default=15)
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "bench.ili")
        data, _ = gen_ili.generate(options.factor)
        with open(path, "wb") as out:
            out.write(data)
        text = data.decode("cp1252")
        size = len(data)

        def check(*flags):
            def once():
                start = time.perf_counter()
                subprocess.run([options.vantrel, "check", *flags, path], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, check=True)
                return time.perf_counter() - start
            once()
            return best_of(options.runs, once)

        check_plain = check()
        check_strict = check("--strict")

        server = Server(options.vantrel)
        server.request("initialize", {"processId": None, "rootUri": None, "capabilities": {}})
        server.notify("initialized", {})
        before = server.rss()
        uri = "file://" + path
        server.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "interlis1",
                                                               "version": 1, "text": text}})
        if server.diagnostics(1):
            print("lsp_bench: the model has diagnostics", file=sys.stderr)
            return 1

        lines = text.split("\n")
        comment = next(i for i, l in enumerate(lines) if l.lstrip().startswith("!!") and i > 5)
        column = len(lines[comment])
        use = next(i for i, l in enumerate(lines) if re.search(r"^\s+\w+: (OPTIONAL )?[A-Z][a-z]\w*;", l))
        name = re.search(r": (OPTIONAL )?([A-Z][a-z]\w*);", lines[use])
        use_column = name.start(2) + 1
        colon = lines[use].index(":") + 1
        doc = {"textDocument": {"uri": uri}}
        at = {"textDocument": {"uri": uri}, "position": {"line": use, "character": use_column}}

        version = [1]

        def change():
            version[0] += 1
            start = time.perf_counter()
            server.notify("textDocument/didChange", {
                "textDocument": {"uri": uri, "version": version[0]},
                "contentChanges": [{"range": {"start": {"line": comment, "character": column},
                                              "end": {"line": comment, "character": column}}, "text": "x"}]})
            server.diagnostics(version[0])
            return server.arrived - start

        change()
        diagnostics = best_of(options.runs, change)

        requests = {}
        for label, method, params in [
                ("documentSymbol", "textDocument/documentSymbol", doc),
                ("definition", "textDocument/definition", at),
                ("hover", "textDocument/hover", at),
                ("completion", "textDocument/completion",
                 {"textDocument": {"uri": uri}, "position": {"line": use, "character": colon}})]:
            def after_change():
                change()
                answer, seconds = server.request(method, params)
                if answer.get("result") is None:
                    raise RuntimeError(label + " gave no result")
                return seconds

            def again():
                return server.request(method, params)[1]
            requests[label] = (best_of(options.runs, after_change), best_of(options.runs, again))
        time.sleep(0.5)
        memory = server.rss() - before
        server.stop()

    ms = lambda s: "%.1f ms" % (s * 1000)
    print("| what | best | median |")
    print("|---|---|---|")
    print("| `vantrel check` | %s | %s |" % (ms(check_plain[0]), ms(check_plain[1])))
    print("| `vantrel check --strict` | %s | %s |" % (ms(check_strict[0]), ms(check_strict[1])))
    print("| didChange to publishDiagnostics | %s | %s |" % (ms(diagnostics[0]), ms(diagnostics[1])))
    for label, (first, again) in requests.items():
        print("| %s after a change | %s | %s |" % (label, ms(first[0]), ms(first[1])))
        print("| %s again | %s | %s |" % (label, ms(again[0]), ms(again[1])))
    print()
    print("model: %.2f MiB; memory of the open document: %.1f MiB, %.1f times its size"
          % (size / 2**20, memory / 2**20, memory / size))
    ok = lambda held: "met" if held else "NOT met"
    print("aim: diagnostics at most 1.5x check: %.2fx, %s (against check --strict: %.2fx)"
          % (diagnostics[0] / check_plain[0], ok(diagnostics[0] <= 1.5 * check_plain[0]),
             diagnostics[0] / check_strict[0]))
    slowest = max(first[0] for first, _ in requests.values())
    print("aim: requests under 20 ms: slowest after a change %s, %s" % (ms(slowest), ok(slowest < 0.020)))
    print("aim: memory at most 10x the document: %.1fx, %s" % (memory / size, ok(memory <= 10 * size)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
