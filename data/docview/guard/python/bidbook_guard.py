# Keeps the edits of a document shown by the view inside its editable ranges.
#
# LibreOffice 7.4 imports Word's w:permStart/w:permEnd as bookmarks named
# "permission-for-group:<id>:<group>" / "permission-for-user:<id>:<user>" but does not
# enforce them, so a dispatch interceptor on the document's frame does: every command
# that is not known to leave the document alone runs only when the selection lies inside
# one such bookmark. Text typed at a range's edges falls outside LibreOffice's bookmark,
# so the bookmark is made again around it.
import uno
import unohelper
from com.sun.star.frame import XDispatchProviderInterceptor, XDispatch, XNotifyingDispatch
from com.sun.star.frame import DispatchResultEvent
from com.sun.star.frame.DispatchResultState import SUCCESS, FAILURE

PREFIXES = ("permission-for-group:", "permission-for-user:")
SELECTION_MARK = "_BbSelection"
SHADOW_PREFIX = "_BbPerm_"

# Commands that only move, select, copy or look: allowed wherever the cursor is.
VIEW_COMMANDS = {
    ".uno:Copy", ".uno:SelectAll", ".uno:SelectWord", ".uno:SelectSentence", ".uno:SelectText",
    ".uno:SelectTextMode", ".uno:Escape", ".uno:ZoomPlus", ".uno:ZoomMinus", ".uno:Zoom",
    ".uno:ZoomPage", ".uno:ZoomWidth", ".uno:ZoomOptimal", ".uno:ControlCodes", ".uno:ModifiedStatus",
    ".uno:WordCountDialog", ".uno:StateWordCount", ".uno:Navigator", ".uno:SearchDialog",
    ".uno:Print", ".uno:PrintPreview", ".uno:ExportToPDF", ".uno:ExportDirectToPDF",
}
VIEW_PREFIXES = (".uno:Go", ".uno:Jump", ".uno:CharLeft", ".uno:CharRight", ".uno:LineUp",
                 ".uno:LineDown", ".uno:PageUp", ".uno:PageDown", ".uno:StartOf", ".uno:EndOf",
                 ".uno:WordLeft", ".uno:WordRight", ".uno:ScrollTo")
# Commands of the user's own history: harmless where edits stay inside the ranges.
HISTORY_COMMANDS = {".uno:Undo", ".uno:Redo"}

_guards = {}  # document URL -> (frame, guard); keeps the interceptors alive


def _property(name, value):
    p = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
    p.Name = name
    p.Value = value
    return p


def _is_view_command(cmd, args):
    if cmd in VIEW_COMMANDS or cmd.startswith(VIEW_PREFIXES):
        return True
    if cmd == ".uno:ExecuteSearch":  # find is harmless, replace is an edit
        for a in args:
            if a.Name == "SearchItem.Command":
                return a.Value in (0, 1)
    return False


def _same_text(a, b):
    try:
        return a.getText().compareRegionStarts(a, b) is not None
    except Exception:
        return False


class Guard(unohelper.Base, XDispatchProviderInterceptor):
    def __init__(self, doc, readonly):
        self.doc = doc
        self.readonly = readonly
        self.slave = None
        self.master = None

    # XDispatchProviderInterceptor
    def getSlaveDispatchProvider(self):
        return self.slave

    def setSlaveDispatchProvider(self, slave):
        self.slave = slave

    def getMasterDispatchProvider(self):
        return self.master

    def setMasterDispatchProvider(self, master):
        self.master = master

    def queryDispatch(self, url, target, flags):
        inner = self.slave.queryDispatch(url, target, flags) if self.slave else None
        if inner is None:
            return None
        return GuardedDispatch(self, inner)

    def queryDispatches(self, requests):
        return tuple(self.queryDispatch(r.FeatureURL, r.FrameName, r.SearchFlags) for r in requests)

    # The ranges and the selection
    def ranges(self):
        marks = self.doc.getBookmarks()
        return [marks.getByName(n) for n in marks.getElementNames() if n.startswith(PREFIXES)]

    def selection(self):
        """The selected text ranges, or None when the selection is not text (cells, shapes)."""
        sel = self.doc.getCurrentController().getSelection()
        if sel is None or not hasattr(sel, "getCount"):
            return None
        out = []
        for i in range(sel.getCount()):
            r = sel.getByIndex(i)
            if not hasattr(r, "getStart") or not hasattr(r, "getText"):
                return None
            out.append(r)
        return out or None

    @staticmethod
    def _compare(text, a, b, ends=False):
        """1 when a lies before b, 0 at the same place, -1 after; None in different texts."""
        try:
            return text.compareRegionEnds(a, b) if ends else text.compareRegionStarts(a, b)
        except Exception:
            return None

    def _containing(self, r, ranges, cmd):
        """The range that may take command cmd on text range r, or None."""
        for bm in ranges:
            anchor = bm.getAnchor()
            text = anchor.getText()
            s = self._compare(text, anchor, r)                 # range starts before r?
            e = self._compare(text, r, anchor, ends=True)      # r ends before range's end?
            if s is None or e is None or s < 0 or e < 0:
                continue
            collapsed = self._compare(text, r.getStart(), r.getEnd()) == 0
            if collapsed and cmd == ".uno:SwBackspace" and s == 0:
                continue  # would delete the character before the range
            if collapsed and cmd == ".uno:Delete" and e == 0:
                continue  # would delete the character after the range
            return bm
        return None

    def check(self, cmd, args):
        """(allowed, range to stretch around the edit or None)"""
        if _is_view_command(cmd, args):
            return True, None
        if self.readonly:
            return False, None
        if cmd in HISTORY_COMMANDS:
            return True, None
        if cmd.startswith(".uno:DelTo"):
            return False, None  # deletes up to a word or line boundary that may lie outside
        sel = self.selection()
        if sel is None:
            return False, None
        ranges = self.ranges()
        found = [self._containing(r, ranges, cmd) for r in sel]
        if any(bm is None for bm in found):
            return False, None
        if len(sel) != 1:
            return True, None
        return True, Stretch(self.doc, found[0], sel[0])

    # Edges
    def remake(self, name, start, end):
        """Make the bookmark `name` anew over [start, end], off the undo stack."""
        undo = self.doc.getUndoManager()
        undo.lock()
        try:
            marks = self.doc.getBookmarks()
            text = start.getText()
            if marks.hasByName(name):
                old = marks.getByName(name)
                text = old.getAnchor().getText()
                old.dispose()
            cur = text.createTextCursorByRange(start)
            cur.gotoRange(end, True)
            bm = self.doc.createInstance("com.sun.star.text.Bookmark")
            bm.setName(name)
            text.insertTextContent(cur, bm, True)
        finally:
            undo.unlock()


class Stretch:
    """Remembers where a range's edges were before an edit that touches them."""

    def __init__(self, doc, bm, sel):
        self.name = bm.getName()
        anchor = bm.getAnchor()
        text = anchor.getText()
        self.text = text
        self.at_start = Guard._compare(text, anchor, sel) == 0
        self.at_end = Guard._compare(text, sel, anchor, ends=True) == 0
        self.before = None
        if self.at_start:
            # A cursor one step before the start does not move when text goes in at the start.
            c = text.createTextCursorByRange(anchor.getStart())
            self.before = c if c.goLeft(1, False) else None
        self.doc = doc

    def apply(self, guard):
        if not (self.at_start or self.at_end):
            return
        marks = self.doc.getBookmarks()
        if not marks.hasByName(self.name):
            return
        anchor = marks.getByName(self.name).getAnchor()
        text = anchor.getText()
        vc = self.doc.getCurrentController().getViewCursor()
        if self.at_start:
            if self.before is not None:
                start = text.createTextCursorByRange(self.before)
                start.goRight(1, False)
            else:
                start = text.createTextCursor()
                start.gotoStart(False)
        else:
            start = anchor.getStart()
        end = anchor.getEnd()
        if self.at_end and Guard._compare(text, end, vc.getEnd()) == 1:
            end = vc.getEnd()
        guard.remake(self.name, start.getStart() if hasattr(start, "getStart") else start, end)


class GuardedDispatch(unohelper.Base, XNotifyingDispatch):
    def __init__(self, guard, inner):
        self.guard = guard
        self.inner = inner

    def dispatch(self, url, args):
        self._run(url, args, None)

    def dispatchWithNotification(self, url, args, listener):
        self._run(url, args, listener)

    def _run(self, url, args, listener):
        try:
            allowed, stretch = self.guard.check(url.Complete, args)
        except Exception:
            allowed, stretch = False, None  # when in doubt, the edit does not happen
        if not allowed:
            if listener is not None:
                ev = DispatchResultEvent()
                ev.Source = self
                ev.State = FAILURE
                listener.dispatchFinished(ev)
            return
        if stretch is not None:
            # Run it now, not queued: the range is stretched around what it did.
            args = tuple(a for a in args if a.Name != "SynchronMode") + (_property("SynchronMode", True),)
        if listener is not None and hasattr(self.inner, "dispatchWithNotification"):
            self.inner.dispatchWithNotification(url, args, listener)
        else:
            self.inner.dispatch(url, args)
        if stretch is not None:
            stretch.apply(self.guard)

    def addStatusListener(self, listener, url):
        self.inner.addStatusListener(listener, url)

    def removeStatusListener(self, listener, url):
        self.inner.removeStatusListener(listener, url)


def _path(url):
    try:
        return uno.fileUrlToSystemPath(url)
    except Exception:
        return url


def _document(url):
    """The loaded document whose file is url (compared as paths: the same file may be
    spelled with or without percent escapes)."""
    want = _path(url)
    desktop = XSCRIPTCONTEXT.getDesktop()
    comps = desktop.getComponents().createEnumeration()
    while comps.hasMoreElements():
        c = comps.nextElement()
        if hasattr(c, "getURL") and (c.getURL() == url or _path(c.getURL()) == want):
            return c
    raise RuntimeError("no document " + url)


def install(url, mode="ranges", *args):
    """Guards the document loaded from url: mode "ranges" (edits only inside the permission
    bookmarks) or "readonly" (no edits at all)."""
    doc = _document(url)
    if url in _guards:
        frame, old = _guards.pop(url)
        try:
            frame.releaseDispatchProviderInterceptor(old)
        except Exception:
            pass  # the frame of an earlier load of this URL is gone
    frame = doc.getCurrentController().getFrame()
    guard = Guard(doc, mode == "readonly")
    frame.registerDispatchProviderInterceptor(guard)
    _guards[url] = (frame, guard)


def _locked(doc, work):
    """Runs work() with the undo stack locked, so marks we set never reach the user's undo."""
    undo = doc.getUndoManager()
    undo.lock()
    try:
        return work()
    finally:
        undo.unlock()


def _remove_marks(doc, prefix):
    marks = doc.getBookmarks()
    for n in marks.getElementNames():
        if n.startswith(prefix):
            marks.getByName(n).dispose()


def _shadow_name(perm_name):
    # "permission-for-group:<id>:<group>" -> "_BbPerm_<id>"
    parts = perm_name.split(":")
    return SHADOW_PREFIX + (parts[1] if len(parts) > 2 else "")


def shadow(url, *args):
    """Doubles each permission bookmark with an ordinary one at the same place: the .docx
    export writes a range's w:permEnd one run too late, the ordinary bookmark exactly."""
    doc = _document(url)
    def work():
        _remove_marks(doc, SHADOW_PREFIX)
        marks = doc.getBookmarks()
        for n in [n for n in marks.getElementNames() if n.startswith(PREFIXES)]:
            anchor = marks.getByName(n).getAnchor()
            bm = doc.createInstance("com.sun.star.text.Bookmark")
            bm.setName(_shadow_name(n))
            anchor.getText().insertTextContent(anchor, bm, True)
    _keep_modified(doc, lambda: _locked(doc, work))


def unshadow(url, *args):
    doc = _document(url)
    _keep_modified(doc, lambda: _locked(doc, lambda: _remove_marks(doc, SHADOW_PREFIX)))


def _keep_modified(doc, work):
    was = doc.isModified()
    work()
    if not was:
        doc.setModified(False)


def mark_selection(url, *args):
    """Marks the user's selection with a bookmark for the engine to read in a saved copy.
    A selection that ends at the very start of a paragraph ends, for that purpose, at the
    end of the paragraph before: the export would otherwise split it in two empty marks."""
    doc = _document(url)
    def work():
        _remove_marks(doc, SELECTION_MARK)
        sel = doc.getCurrentController().getSelection()
        r = sel.getByIndex(0) if sel is not None and hasattr(sel, "getCount") and sel.getCount() else None
        if r is None or not hasattr(r, "getText"):
            r = doc.getCurrentController().getViewCursor()
        text = r.getText()
        start, end = r.getStart(), r.getEnd()
        if text.compareRegionStarts(start, end) < 0:
            start, end = end, start
        cur = text.createTextCursorByRange(start)
        cur.gotoRange(end, True)
        if text.compareRegionStarts(start, end) != 0:
            probe = text.createTextCursorByRange(end)
            if probe.isStartOfParagraph():
                cur.goLeft(1, True)
        bm = doc.createInstance("com.sun.star.text.Bookmark")
        bm.setName(SELECTION_MARK)
        text.insertTextContent(cur, bm, True)
    _keep_modified(doc, lambda: _locked(doc, work))


def unmark_selection(url, *args):
    doc = _document(url)
    _keep_modified(doc, lambda: _locked(doc, lambda: _remove_marks(doc, SELECTION_MARK)))


def select_mark(url, *args):
    """Selects the span of the selection bookmark (set by the program in the bytes it
    showed) and removes the bookmark: the cursor stays where the user had it."""
    doc = _document(url)
    marks = doc.getBookmarks()
    if not marks.hasByName(SELECTION_MARK):
        return
    anchor = marks.getByName(SELECTION_MARK).getAnchor()
    doc.getCurrentController().select(anchor)
    _keep_modified(doc, lambda: _locked(doc, lambda: _remove_marks(doc, SELECTION_MARK)))


def select_bookmark(url, name="", *args):
    """Selects the span of a named bookmark and leaves the bookmark in place (the
    comparison's result marks each change with one)."""
    doc = _document(url)
    marks = doc.getBookmarks()
    if not name or not marks.hasByName(name):
        return
    doc.getCurrentController().select(marks.getByName(name).getAnchor())


def clear_undo(url, *args):
    _document(url).getUndoManager().reset()


def saved(url, *args):
    """The content was saved by the program: the document is no longer modified."""
    _document(url).setModified(False)


def bookmark_pages(url, out_path, *args):
    """Writes the page (physical, from 1) on which each bookmark of the document starts,
    one "name<TAB>page" line each, into out_path: the program writes true page numbers
    into the table of contents from it."""
    doc = _document(url)
    cursor = doc.getCurrentController().getViewCursor()
    cursor.jumpToLastPage()  # the whole document is laid out before anything is asked
    marks = doc.getBookmarks()
    lines = []
    for name in marks.getElementNames():
        try:
            cursor.gotoRange(marks.getByName(name).getAnchor().getStart(), False)
            lines.append("%s\t%d" % (name, cursor.getPage()))
        except Exception:
            pass  # a bookmark in a place the view cursor cannot go
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def uninstall(url, *args):
    if url in _guards:
        frame, guard = _guards.pop(url)
        frame.releaseDispatchProviderInterceptor(guard)


g_exportedScripts = (install, uninstall, bookmark_pages, shadow, unshadow, mark_selection, unmark_selection, select_mark,
                     select_bookmark, clear_undo, saved)
