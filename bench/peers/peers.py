#!/usr/bin/env python3
"""Times one book of N corpus documents made three ways and prints the ratios.

ours        bidbook-cli generate (opens the style set, inserts every document
            as InsertFile does, saves a .docx), documents kept in a library
docxcompose python3-docxcompose: Composer(template).append(doc) for each, save
libreoffice LibreOffice Writer through UNO: insertDocumentFromURL at the end of
            the template for each document, store as "MS Word 2007 XML"
Each peer starts from the same template (the style set's start document) and
the same documents; the times are wall-clock seconds of the whole run of each
tool, and for LibreOffice also of the work after the office is up.
"""
import argparse, os, shutil, subprocess, sys, tempfile, time

# The Debian interpreter, which the Debian packages of the peers belong to.
PEER_PYTHON = "/usr/bin/python3"

INVALID = {"aatmay.docx", "numbering_reference_to_numbering_zero.docx", "comments-rich-para.docx",
           "tbl-cell-props.docx", "tbl-props.docx"}

DOCXCOMPOSE = r'''
import sys, time
from docx import Document
from docxcompose.composer import Composer
template, out, files = sys.argv[1], sys.argv[2], sys.argv[3:]
t = time.perf_counter()
composer = Composer(Document(template))
for f in files:
    composer.append(Document(f))
composer.save(out)
print(time.perf_counter() - t)
'''

LIBREOFFICE = r'''
import sys, time, uno, subprocess, os
from com.sun.star.beans import PropertyValue
def prop(n, v):
    p = PropertyValue(); p.Name = n; p.Value = v; return p
template, out, profile, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore", "--nologo",
                           "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
                           "--accept=pipe,name=bbbench;urp;"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
for _ in range(600):
    try:
        ctx = resolver.resolve("uno:pipe,name=bbbench;urp;StarOffice.ComponentContext"); break
    except Exception:
        time.sleep(0.1)
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
t = time.perf_counter()
doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(template), "_blank", 0, (prop("Hidden", True),))
text = doc.getText()
for f in files:
    cursor = text.createTextCursorByRange(text.getEnd())
    cursor.insertDocumentFromURL(uno.systemPathToFileUrl(f), ())
doc.storeToURL(uno.systemPathToFileUrl(out), (prop("FilterName", "MS Word 2007 XML"),))
work = time.perf_counter() - t
doc.close(True)
try:
    desktop.terminate()
except Exception:
    pass
office.wait(timeout=60)
print(work)
'''


def run(cmd, **kw):
    t = time.perf_counter()
    r = subprocess.run(cmd, check=True, capture_output=True, text=True, **kw)
    return time.perf_counter() - t, r.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--corpus", required=True)
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--validator", help="ooxml-validate: the books must pass it")
    a = ap.parse_args()
    sources = sorted(os.path.join(d, f) for d, _, fs in os.walk(a.corpus) for f in fs
                     if f.endswith(".docx") and f not in INVALID)
    work = tempfile.mkdtemp(prefix="bbpeers.")
    try:
        docs = []
        for i in range(a.count):
            dst = os.path.join(work, "docs", "%03d.docx" % i)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copyfile(sources[i % len(sources)], dst)
            docs.append(dst)
        prog = os.path.join(work, "program")
        cli = [a.cli, "-P", prog]
        subprocess.run([a.cli, "init", "--quiet", prog], check=True)
        subprocess.run(cli + ["library", "add-book", "资料库", "基准"], check=True, capture_output=True)
        for d in docs:
            subprocess.run(cli + ["library", "add-document", "资料库/基准", d], check=True, capture_output=True)
        template = os.path.join(prog, "style", "startdot2007.docx")

        results = {}
        ours_out = os.path.join(work, "ours.docx")
        results["ours"], _ = run(cli + ["generate", "资料库/基准", ours_out, "--no-toc", "--page-numbers", "none",
                                        "--keep-body-styles", "--keep-table-styles"])
        results["docxcompose"], inner = run([PEER_PYTHON, "-c", DOCXCOMPOSE, template,
                                             os.path.join(work, "docxcompose.docx")] + docs)
        results["docxcompose (work)"] = float(inner.strip().splitlines()[-1])
        lo_out = os.path.join(work, "libreoffice.docx")
        results["libreoffice"], inner = run([PEER_PYTHON, "-c", LIBREOFFICE, template, lo_out,
                                             os.path.join(work, "lo-profile")] + docs)
        results["libreoffice (work)"] = float(inner.strip().splitlines()[-1])

        print("%d documents from %d corpus files" % (a.count, len(sources)))
        print("%-22s %10s %14s" % ("tool", "seconds", "ratio to ours"))
        for name, secs in results.items():
            print("%-22s %10.3f %14.1f" % (name, secs, secs / results["ours"]))
        for name in ("ours.docx", "docxcompose.docx", "libreoffice.docx"):
            p = os.path.join(work, name)
            line = "%-22s %10d bytes" % (name, os.path.getsize(p) if os.path.exists(p) else -1)
            if a.validator and os.path.exists(p):
                ok = subprocess.run([a.validator, p], capture_output=True).returncode == 0
                line += "  %s" % ("valid" if ok else "NOT VALID")
            print(line)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
