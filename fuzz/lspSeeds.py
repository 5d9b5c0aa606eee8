#!/usr/bin/env python3
"""Writes seed message streams for fuzz_lsp into a folder: for each INTERLIS 1
file given, a session of initialize, didOpen with its text, a change, the
requests on a name of it, shutdown and exit, framed as a client frames them.

    fuzz/lspSeeds.py OUT FILE.ili...
"""
import json
import pathlib
import re
import sys


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def session(text):
    uri = "file:///seed.ili"
    lines = text.split("\n")
    # A position on the first name after TABLE, or the start.
    line, column = 0, 0
    for i, l in enumerate(lines):
        m = re.search(r"TABLE\s+(\w)", l)
        if m:
            line, column = i, m.start(1)
            break
    at = {"textDocument": {"uri": uri}, "position": {"line": line, "character": column}}
    doc = {"textDocument": {"uri": uri}}
    messages = [
        {"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}},
        {"jsonrpc": "2.0", "method": "initialized", "params": {}},
        {"jsonrpc": "2.0", "method": "textDocument/didOpen",
         "params": {"textDocument": {"uri": uri, "languageId": "interlis1", "version": 1, "text": text}}},
        {"jsonrpc": "2.0", "method": "textDocument/didChange",
         "params": {"textDocument": {"uri": uri, "version": 2},
                    "contentChanges": [{"range": {"start": {"line": line, "character": column},
                                                  "end": {"line": line, "character": column + 1}},
                                        "text": "X"}]}},
        {"jsonrpc": "2.0", "id": 2, "method": "textDocument/documentSymbol", "params": doc},
        {"jsonrpc": "2.0", "id": 3, "method": "textDocument/hover", "params": at},
        {"jsonrpc": "2.0", "id": 4, "method": "textDocument/definition", "params": at},
        {"jsonrpc": "2.0", "id": 5, "method": "textDocument/references",
         "params": dict(at, context={"includeDeclaration": True})},
        {"jsonrpc": "2.0", "id": 6, "method": "textDocument/completion", "params": at},
        {"jsonrpc": "2.0", "id": 7, "method": "textDocument/rename", "params": dict(at, newName="Neu")},
        {"jsonrpc": "2.0", "id": 8, "method": "textDocument/foldingRange", "params": doc},
        {"jsonrpc": "2.0", "id": 9, "method": "textDocument/semanticTokens/full", "params": doc},
        {"jsonrpc": "2.0", "method": "textDocument/didClose", "params": doc},
        {"jsonrpc": "2.0", "id": 10, "method": "shutdown"},
        {"jsonrpc": "2.0", "method": "exit"},
    ]
    return b"".join(frame(m) for m in messages)


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name in sys.argv[2:]:
        path = pathlib.Path(name)
        data = session(path.read_bytes().decode("cp1252", errors="replace"))
        if len(data) <= 65536:
            (out / (path.stem + ".lsp")).write_bytes(data)


if __name__ == "__main__":
    main()
