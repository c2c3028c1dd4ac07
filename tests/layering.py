#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own."""
import os, re, sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else "."
# What each layer may include, besides itself.
ALLOWED = {
    "common": set(),
    "platform/files": {"common"},
    "platform/ado": {"common", "platform/files"},
    "platform/wordproc": {"common", "platform/files"},
    "platform/docview": {"common"},
    "platform/container": {"common", "platform/files", "platform/wordproc", "platform/docview"},
    "store": {"common", "platform/files", "platform/ado", "platform/wordproc", "platform/container",
              "platform/docview"},
    "word": {"common", "platform/files", "platform/ado", "platform/wordproc", "platform/container",
             "platform/docview", "store"},
    "people": {"common", "platform/files", "platform/ado", "store"},
    "tools": {"common", "platform/files", "platform/ado", "platform/wordproc", "platform/container",
              "platform/docview", "store", "word", "people"},
    "update": {"common", "platform/files"},
}
LAYERS = sorted(ALLOWED, key=len, reverse=True)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

def layer_of(rel):
    for layer in LAYERS:
        if rel == layer or rel.startswith(layer + "/"):
            return layer
    return None

bad = []
src = os.path.join(ROOT, "src")
for dirpath, _, files in os.walk(src):
    for f in files:
        if not f.endswith((".h", ".cpp")):
            continue
        path = os.path.join(dirpath, f)
        own = layer_of(os.path.relpath(path, src))
        if own is None:  # shell may use everything
            continue
        with open(path, encoding="utf-8", errors="replace") as fh:
            for n, line in enumerate(fh, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = layer_of(m.group(1))
                if target and target != own and target not in ALLOWED[own]:
                    bad.append(f"{os.path.relpath(path, ROOT)}:{n}: {own} must not include {m.group(1)}")
for b in bad:
    print(b)
print(f"layering: {len(bad)} violations")
sys.exit(1 if bad else 0)
