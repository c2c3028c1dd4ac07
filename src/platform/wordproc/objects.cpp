/*
 * Implements the automation objects of the word processor: Range and Selection, the Paragraphs,
 * Tables, Bookmarks and Words collections, Options, Documents, the Application and the Document.
 * Each class answers member names through a static MemberTable built on its first dispatch and
 * shared by every instance. Names a table does not know go on to the layout dispatchers. Every
 * object holds a shared_ptr to its DocumentObject; it finds its content through a LiveRange, a
 * pugi node or a bookmark name, looked up again on each call. Failures of the model reach the
 * caller as AutomationError through guarded.
 */
#include "platform/wordproc/objects.h"
#include "platform/wordproc/layout_objects.h"
#include "platform/wordproc/sections.h"

#include "common/file_util.h"
#include "platform/wordproc/style_adapter.h"
#include "platform/wordproc/styles.h"
#include "platform/wordproc/wordml2003.h"
#include "platform/wordproc/word_constants.h"

#include <algorithm>
#include <atomic>

namespace bb::wp {
namespace {

// Keeps std:: errors of the model apart from wrong calls: both reach the
// caller as automation errors.
template <class F>
auto guarded(F&& f) -> decltype(f()) {
    // AutomationError is rethrown as is, so its message is not wrapped a second time. Any other
    // std::exception becomes an AutomationError carrying its what() text. Exceptions not derived
    // from std::exception pass through untouched. The decltype return type lets void lambdas and
    // value-returning lambdas share this one wrapper.
    try {
        return f();
    } catch (const AutomationError&) {
        throw;
    } catch (const std::exception& e) {
        throw AutomationError(e.what());
    }
}

// Start and End setters get their positions from Variant::toInt, so a non-integer value converts
// or fails exactly as toInt decides.
Pos toPos(const Variant& v) { return v.toInt(); }

// The clipboard of a range's application (the desktop's when the
// application is gone).
Clipboard& clipboardOf(DocumentObject& doc) {
    // The DocumentObject holds the application only weakly. A range whose application is gone
    // still copies and pastes, through the one desktop clipboard created on first use.
    if (auto app = doc.application()) return app->clipboard();
    static const std::shared_ptr<Clipboard> fallback = desktopClipboard();
    return *fallback;
}

// ---------------------------------------------------------------- Range

// Range and Selection share their members; they differ in where the
// positions live.
class RangeBase : public Object {
public:
    // Subclasses only decide where span() lives. Every member in RangeBase::dispatch reads and
    // writes through span(), so Range and Selection behave alike.
    RangeBase(std::shared_ptr<DocumentObject> doc) : doc_(std::move(doc)) {}
    virtual LiveRange& span() = 0;
    DocumentObject& doc() { return *doc_; }
    DocumentModel& model() { return doc_->model(); }
    const std::shared_ptr<DocumentObject>& docPtr() { return doc_; }

    // Moving the start past the end drags the end along, so start <= end holds before clipping.
    // For example, [5,8] with Start = 10 becomes [10,10], then model().clip adjusts both
    // positions.
    void setStart(Pos s) {
        LiveRange& r = span();
        r.start = s;
        if (r.end < r.start) r.end = r.start;
        model().clip(r.start, r.end);
    }
    // This mirrors setStart: an end before the start pulls the start back. For example, [5,8] with
    // End = 3 becomes [3,3] before clipping.
    void setEnd(Pos e) {
        LiveRange& r = span();
        r.end = e;
        if (r.start > r.end) r.start = r.end;
        model().clip(r.start, r.end);
    }

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override;
    std::shared_ptr<DocumentObject> doc_;
};

// Holds its LiveRange through a shared_ptr, so the positions it moves are the same ones any other
// holder of that pointer sees.
class RangeObject : public RangeBase {
public:
    RangeObject(std::shared_ptr<DocumentObject> doc, std::shared_ptr<LiveRange> r)
        : RangeBase(std::move(doc)), r_(std::move(r)) {}
    std::string typeName() const override { return "Range"; }
    LiveRange& span() override { return *r_; }

private:
    std::shared_ptr<LiveRange> r_;
};

// Has no positions of its own: span() reads the document's selection on every call. Every
// Selection object of one document therefore sees and moves the same span.
class SelectionObject : public RangeBase {
public:
    explicit SelectionObject(std::shared_ptr<DocumentObject> doc) : RangeBase(std::move(doc)) {}
    std::string typeName() const override { return "Selection"; }
    LiveRange& span() override { return *doc_->selection(); }

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override;
};

// The positions are clipped before the model is asked to track them, so the tracked range starts
// within whatever bounds clip enforces.
ObjectPtr makeRange(const std::shared_ptr<DocumentObject>& doc, Pos start, Pos end) {
    DocumentModel& m = doc->model();
    m.clip(start, end);
    return std::make_shared<RangeObject>(doc, m.track(start, end));
}

// ---------------------------------------------------------------- collections

class ParagraphObject : public Object {
public:
    // Holds the w:p node, not positions. Its span is looked up on each call, so the object follows
    // the paragraph as text around it changes.
    ParagraphObject(std::shared_ptr<DocumentObject> doc, pugi::xml_node p) : doc_(std::move(doc)), p_(p) {}
    std::string typeName() const override { return "Paragraph"; }

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override {
        static const MemberTable<ParagraphObject> table = [] {
            MemberTable<ParagraphObject> t;
            t.property("Range", [](ParagraphObject& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "Range");
                // spanOf gives a negative start for a node that is no longer in the story, for
                // example a deleted paragraph. That case is reported as an error instead of
                // yielding a range.
                Span s = self.doc_->model().story().spanOf(self.p_);
                if (s.start < 0) throw AutomationError("the paragraph is no longer in the document");
                return makeRange(self.doc_, s.start, s.end);
            });
            t.property("OutlineLevel", [](ParagraphObject& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "OutlineLevel");
                return std::int32_t(self.doc_->model().outlineLevel(self.p_));
            });
            t.property(
                "Style",
                [](ParagraphObject& self, const Args&) -> Variant {
                    return styleOfParagraph(self.doc_->modelPtr(), self.p_);
                },
                [](ParagraphObject& self, const Variant& v, const Args&) {
                    // The style is applied over the paragraph's whole current span, built as a
                    // plain LiveRange that is not tracked.
                    Span s = self.doc_->model().story().spanOf(self.p_);
                    applyStyle(self.doc_->model(), LiveRange{s.start, s.end}, v);
                });
            return t;
        }();
        return table.dispatch(*this, lowerName, kind, args, result);
    }

private:
    std::shared_ptr<DocumentObject> doc_;
    pugi::xml_node p_;
};

class ParagraphsObject : public Object {
public:
    // The paragraphs of [start, end] of the document, fixed by ordinal.
    ParagraphsObject(std::shared_ptr<DocumentObject> doc, std::shared_ptr<LiveRange> r, bool whole)
        : doc_(std::move(doc)), r_(std::move(r)), whole_(whole) {}
    std::string typeName() const override { return "Paragraphs"; }

    // Returns the half-open ordinal range [first, end). The end position is exclusive, so the last
    // paragraph is the one holding b - 1. An empty range still counts the one paragraph holding
    // it: [a,a] gives {first, first + 1}, so Count is 1.
    std::pair<std::int64_t, std::int64_t> bounds() {
        Story& st = doc_->model().story();
        if (whole_) return {0, st.paragraphCount()};
        Pos a = r_->start, b = r_->end;
        std::int64_t first = st.paragraphOrdinal(a);
        std::int64_t last = b > a ? st.paragraphOrdinal(b - 1) : first;
        return {first, last + 1};
    }

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override {
        static const MemberTable<ParagraphsObject> table = [] {
            MemberTable<ParagraphsObject> t;
            t.property("Count", [](ParagraphsObject& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "Count");
                auto [first, end] = self.bounds();
                return std::int32_t(end - first);
            });
            // Turns a 1-based index into ordinal first + i - 1. With bounds {3,6}, Item(1) is
            // ordinal 3 and Item(3) is ordinal 5. Item(4) and Item(0) both throw.
            auto item = [](ParagraphsObject& self, std::int64_t i) -> Variant {
                auto [first, end] = self.bounds();
                if (i < 1 || first + i - 1 >= end) throw AutomationError("the requested member of the collection does not exist");
                pugi::xml_node p = self.doc_->model().story().paragraphAt(first + i - 1);
                return ObjectPtr(std::make_shared<ParagraphObject>(self.doc_, p));
            };
            t.method("Item", [item](ParagraphsObject& self, const Args& a) -> Variant {
                expectArgs(a, 1, 1, "Item");
                return item(self, argInt(a, 0));
            });
            t.property("First", [item](ParagraphsObject& self, const Args&) -> Variant { return item(self, 1); });
            // Last asks for item(end - first), which is the count. When there are no paragraphs,
            // that is item(0), which throws the missing-member error.
            t.property("Last", [item](ParagraphsObject& self, const Args&) -> Variant {
                auto [first, end] = self.bounds();
                return item(self, end - first);
            });
            return t;
        }();
        return table.dispatch(*this, lowerName, kind, args, result);
    }

private:
    std::shared_ptr<DocumentObject> doc_;
    std::shared_ptr<LiveRange> r_;
    bool whole_;
};

class TableObject : public Object {
public:
    TableObject(std::shared_ptr<DocumentObject> doc, pugi::xml_node t) : doc_(std::move(doc)), t_(t) {}
    std::string typeName() const override { return "Table"; }

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override {
        static const MemberTable<TableObject> table = [] {
            MemberTable<TableObject> t;
            t.property("Range", [](TableObject& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "Range");
                Span s = self.doc_->model().story().spanOf(self.t_);
                if (s.start < 0) throw AutomationError("the table is no longer in the document");
                return makeRange(self.doc_, s.start, s.end);
            });
            // Counts only the w:tr children directly under this table node, fresh on each call.
            // Rows of nested tables are not counted.
            t.property("Rows", [](TableObject& self, const Args&) -> Variant {
                std::int32_t n = 0;
                for (auto r = self.t_.child("w:tr"); r; r = r.next_sibling("w:tr")) ++n;
                return n;
            });
            return t;
        }();
        return table.dispatch(*this, lowerName, kind, args, result);
    }

private:
    std::shared_ptr<DocumentObject> doc_;
    pugi::xml_node t_;
};

// A null r_ means the whole document. The table list is rebuilt by list() on every Count and Item,
// so both reflect the document as it is now.
class TablesObject : public Object {
public:
    TablesObject(std::shared_ptr<DocumentObject> doc, std::shared_ptr<LiveRange> r)
        : doc_(std::move(doc)), r_(std::move(r)) {}
    std::string typeName() const override { return "Tables"; }

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override {
        static const MemberTable<TablesObject> table = [] {
            MemberTable<TablesObject> t;
            t.property("Count", [](TablesObject& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "Count");
                return std::int32_t(self.list().size());
            });
            t.method("Item", [](TablesObject& self, const Args& a) -> Variant {
                expectArgs(a, 1, 1, "Item");
                auto tables = self.list();
                std::int32_t i = argInt(a, 0);
                if (i < 1 || i > static_cast<std::int32_t>(tables.size()))
                    throw AutomationError("the requested member of the collection does not exist");
                return ObjectPtr(std::make_shared<TableObject>(self.doc_, tables[static_cast<std::size_t>(i - 1)]));
            });
            return t;
        }();
        return table.dispatch(*this, lowerName, kind, args, result);
    }

private:
    std::vector<pugi::xml_node> list() {
        Story& st = doc_->model().story();
        // The whole document is asked for as positions 0 to the story's length.
        if (!r_) return st.tablesIn(0, st.length());
        return st.tablesIn(r_->start, r_->end);
    }
    std::shared_ptr<DocumentObject> doc_;
    std::shared_ptr<LiveRange> r_;  // null: the whole document
};

// Refers to its bookmark by name only. info() looks the bookmark up again on each use, so a
// deleted bookmark gives a clear error instead of stale positions.
class BookmarkObject : public Object {
public:
    BookmarkObject(std::shared_ptr<DocumentObject> doc, std::string name) : doc_(std::move(doc)), name_(std::move(name)) {}
    std::string typeName() const override { return "Bookmark"; }

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override {
        static const MemberTable<BookmarkObject> table = [] {
            MemberTable<BookmarkObject> t;
            t.property("Name", [](BookmarkObject& self, const Args&) -> Variant {
                // info() is called only so that a bookmark that no longer exists fails here; the
                // stored name is returned.
                self.info();
                return self.name_;
            });
            t.property(
                "Start", [](BookmarkObject& self, const Args&) -> Variant { return std::int32_t(self.span().start); },
                [](BookmarkObject& self, const Variant& v, const Args&) {
                    // The bookmark is re-added under the same name, keeping its end unless the new
                    // start passes it. For example, [4,9] with Start = 12 becomes [12,12].
                    Span s = self.span();
                    Pos start = toPos(v);
                    guarded([&] { self.doc_->model().addBookmark(self.name_, start, std::max(start, s.end)); });
                });
            t.property(
                "End", [](BookmarkObject& self, const Args&) -> Variant { return std::int32_t(self.span().end); },
                [](BookmarkObject& self, const Variant& v, const Args&) {
                    // Keeps the start unless the new end falls before it. For example, [4,9] with
                    // End = 2 becomes [2,2].
                    Span s = self.span();
                    Pos end = toPos(v);
                    guarded([&] { self.doc_->model().addBookmark(self.name_, std::min(s.start, end), end); });
                });
            t.property("Range", [](BookmarkObject& self, const Args&) -> Variant {
                Span s = self.span();
                return makeRange(self.doc_, s.start, s.end);
            });
            t.property("Empty", [](BookmarkObject& self, const Args&) -> Variant {
                Span s = self.span();
                return s.start == s.end;
            });
            t.method("Delete", [](BookmarkObject& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "Delete");
                self.info();
                self.doc_->model().deleteBookmark(self.name_);
                return {};
            });
            t.method("Select", [](BookmarkObject& self, const Args&) -> Variant {
                // Copies the bookmark's current positions into the document's selection; the
                // arguments are not read.
                Span s = self.span();
                *self.doc_->selection() = LiveRange{s.start, s.end};
                return {};
            });
            return t;
        }();
        return table.dispatch(*this, lowerName, kind, args, result);
    }

private:
    const BookmarkInfo& info() {
        const BookmarkInfo* b = doc_->model().findBookmark(name_);
        if (!b) throw AutomationError("the bookmark " + name_ + " no longer exists");
        return *b;
    }
    Span span() { return doc_->model().bookmarkSpan(info()); }
    std::shared_ptr<DocumentObject> doc_;
    std::string name_;
};

class BookmarksObject : public Object {
public:
    BookmarksObject(std::shared_ptr<DocumentObject> doc, std::shared_ptr<LiveRange> r)
        : doc_(std::move(doc)), r_(std::move(r)) {}
    std::string typeName() const override { return "Bookmarks"; }

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override {
        static const MemberTable<BookmarksObject> table = [] {
            MemberTable<BookmarksObject> t;
            t.property("Count", [](BookmarksObject& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "Count");
                return std::int32_t(self.names().size());
            });
            t.method("Item", [](BookmarksObject& self, const Args& a) -> Variant {
                expectArgs(a, 1, 1, "Item");
                // A text argument is looked up in the whole document, even for a collection
                // limited to a range. The new object takes the name the model stores, b->name.
                if (a[0].isText()) {
                    const BookmarkInfo* b = self.doc_->model().findBookmark(a[0].toText());
                    if (!b) throw AutomationError("the requested member of the collection does not exist");
                    return ObjectPtr(std::make_shared<BookmarkObject>(self.doc_, b->name));
                }
                // A numeric index is 1-based into names(). For a range collection this covers only
                // what bookmarksIn returns for its current positions.
                auto names = self.names();
                std::int32_t i = argInt(a, 0);
                if (i < 1 || i > static_cast<std::int32_t>(names.size()))
                    throw AutomationError("the requested member of the collection does not exist");
                return ObjectPtr(std::make_shared<BookmarkObject>(self.doc_, names[static_cast<std::size_t>(i - 1)]));
            });
            t.method("Exists", [](BookmarksObject& self, const Args& a) -> Variant {
                expectArgs(a, 1, 1, "Exists");
                return self.doc_->model().findBookmark(argText(a, 0)) != nullptr;
            });
            t.method("Add", [](BookmarksObject& self, const Args& a) -> Variant {
                expectArgs(a, 1, 2, "Add");
                std::string name = argText(a, 0);
                // A bookmark is placed at the current selection by default. A second, non-empty
                // argument must be a Range or Selection object, and its span is used instead.
                LiveRange where = *self.doc_->selection();
                if (a.size() > 1 && !a[1].isEmpty()) {
                    auto r = std::dynamic_pointer_cast<RangeBase>(a[1].toObject());
                    if (!r) throw AutomationError("Add expects a range");
                    where = r->span();
                }
                guarded([&] { self.doc_->model().addBookmark(name, where.start, where.end); });
                // The name is read back from the model after adding. When that lookup fails, the
                // argument's spelling is kept.
                const BookmarkInfo* b = self.doc_->model().findBookmark(name);
                return ObjectPtr(std::make_shared<BookmarkObject>(self.doc_, b ? b->name : name));
            });
            return t;
        }();
        return table.dispatch(*this, lowerName, kind, args, result);
    }

private:
    std::vector<std::string> names() {
        std::vector<std::string> out;
        if (!r_) {
            for (const BookmarkInfo& b : doc_->model().bookmarks()) out.push_back(b.name);
        } else {
            for (const BookmarkInfo& b : doc_->model().bookmarksIn(r_->start, r_->end)) out.push_back(b.name);
        }
        return out;
    }
    std::shared_ptr<DocumentObject> doc_;
    std::shared_ptr<LiveRange> r_;  // null: the whole document, in name order
};

class WordsObject : public Object {
public:
    // The words are segmented once, here, from the text of [start, end). Their local spans are
    // shifted by start into document positions: with start 100, a word at [2,5] becomes [102,105].
    // Later edits do not change the list.
    WordsObject(std::shared_ptr<DocumentObject> doc, Pos start, Pos end) : doc_(std::move(doc)) {
        std::u16string text = doc_->model().story().positionText(start, end);
        for (Span s : segmentWords(text)) spans_.push_back({start + s.start, start + s.end});
    }
    std::string typeName() const override { return "Words"; }

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override {
        static const MemberTable<WordsObject> table = [] {
            MemberTable<WordsObject> t;
            t.property("Count", [](WordsObject& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "Count");
                return std::int32_t(self.spans_.size());
            });
            // Each Item builds a new Range from the stored span, so the positions are the ones
            // fixed at construction.
            t.method("Item", [](WordsObject& self, const Args& a) -> Variant {
                expectArgs(a, 1, 1, "Item");
                std::int32_t i = argInt(a, 0);
                if (i < 1 || i > static_cast<std::int32_t>(self.spans_.size()))
                    throw AutomationError("the requested member of the collection does not exist");
                Span s = self.spans_[static_cast<std::size_t>(i - 1)];
                return makeRange(self.doc_, s.start, s.end);
            });
            return t;
        }();
        return table.dispatch(*this, lowerName, kind, args, result);
    }

private:
    std::shared_ptr<DocumentObject> doc_;
    std::vector<Span> spans_;
};

// Reads and writes the flags directly on the shared Application, so every Options object sees the
// same values.
class OptionsObject : public Object {
public:
    explicit OptionsObject(std::shared_ptr<Application> app) : app_(std::move(app)) {}
    std::string typeName() const override { return "Options"; }

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override {
        static const MemberTable<OptionsObject> table = [] {
            MemberTable<OptionsObject> t;
            t.property(
                "CheckSpellingAsYouType", [](OptionsObject& self, const Args&) -> Variant { return self.app_->checkSpelling; },
                [](OptionsObject& self, const Variant& v, const Args&) { self.app_->checkSpelling = v.toBool(); });
            t.property(
                "CheckGrammarAsYouType", [](OptionsObject& self, const Args&) -> Variant { return self.app_->checkGrammar; },
                [](OptionsObject& self, const Variant& v, const Args&) { self.app_->checkGrammar = v.toBool(); });
            return t;
        }();
        return table.dispatch(*this, lowerName, kind, args, result);
    }

private:
    std::shared_ptr<Application> app_;
};

class DocumentsObject : public Object {
public:
    explicit DocumentsObject(std::shared_ptr<Application> app) : app_(std::move(app)) {}
    std::string typeName() const override { return "Documents"; }

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override {
        static const MemberTable<DocumentsObject> table = [] {
            MemberTable<DocumentsObject> t;
            t.method("Open", [](DocumentsObject& self, const Args& a) -> Variant {
                // Only the first argument, the path, is read. Any further arguments are accepted
                // and not read.
                if (a.empty()) throw AutomationError("Open needs a file name");
                std::string path = argText(a, 0);
                // openDocument goes through adopt, so the opened document is also added to the
                // list and made active.
                return ObjectPtr(guarded([&] { return self.app_->openDocument(path); }));
            });
            t.property("Count", [](DocumentsObject& self, const Args&) -> Variant {
                return std::int32_t(self.app_->documents().size());
            });
            t.method("Item", [](DocumentsObject& self, const Args& a) -> Variant {
                expectArgs(a, 1, 1, "Item");
                const auto& docs = self.app_->documents();
                std::int32_t i = argInt(a, 0);
                if (i < 1 || i > static_cast<std::int32_t>(docs.size()))
                    throw AutomationError("the requested member of the collection does not exist");
                // Documents are indexed in the order adopt appended them, starting at 1.
                return ObjectPtr(docs[static_cast<std::size_t>(i - 1)]);
            });
            return t;
        }();
        return table.dispatch(*this, lowerName, kind, args, result);
    }

private:
    std::shared_ptr<Application> app_;
};

// ---------------------------------------------------------------- Range members

bool RangeBase::dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) {
    // Built once and shared by every Range and Selection; each lambda reaches its positions
    // through self.span().
    static const MemberTable<RangeBase> table = [] {
        MemberTable<RangeBase> t;
        t.property(
            "Start", [](RangeBase& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "Start");
                return std::int32_t(self.span().start);
            },
            [](RangeBase& self, const Variant& v, const Args&) { self.setStart(toPos(v)); });
        t.property(
            "End", [](RangeBase& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "End");
                return std::int32_t(self.span().end);
            },
            [](RangeBase& self, const Variant& v, const Args&) { self.setEnd(toPos(v)); });
        t.property(
            "Text",
            [](RangeBase& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "Text");
                LiveRange& r = self.span();
                return self.model().story().text(r.start, r.end);
            },
            [](RangeBase& self, const Variant& v, const Args&) {
                if (v.isObject()) throw AutomationError("Text expects a text");
                std::string text = v.toText();
                guarded([&] { self.model().setText(self.span(), text); });
            });
        t.method("Delete", [](RangeBase& self, const Args& a) -> Variant {
            expectArgs(a, 0, 2, "Delete");
            LiveRange& r = self.span();
            Pos before = self.model().story().length();
            // A collapsed range deletes the one character after it, but its end never goes past
            // length - 1. With a story of length 10, [4,4] becomes [4,5]; [9,9] stays [9,9] and
            // nothing is removed. The result is the drop in story length. Up to two arguments are
            // accepted and not read.
            if (r.start == r.end) r.end = std::min(r.start + 1, before - 1);
            guarded([&] { self.model().remove(r); });
            return std::int32_t(before - self.model().story().length());
        });
        t.method("Collapse", [](RangeBase& self, const Args& a) -> Variant {
            expectArgs(a, 0, 1, "Collapse");
            // The default is to collapse to the start. Any value other than wd::kCollapseEnd also
            // collapses to the start.
            std::int32_t direction = argIntOr(a, 0, wd::kCollapseStart);
            LiveRange& r = self.span();
            if (direction == wd::kCollapseEnd) r.start = r.end;
            else r.end = r.start;
            self.model().clip(r.start, r.end);
            return {};
        });
        t.method("InsertParagraphAfter", [](RangeBase& self, const Args& a) -> Variant {
            expectArgs(a, 0, 0, "InsertParagraphAfter");
            guarded([&] { self.model().insertParagraphAfter(self.span()); });
            return {};
        });
        // The text goes in at a separate LiveRange placed at the end. The range is then rebuilt
        // from the saved start and the end that insertText left in at, so it spans the old text
        // plus the new.
        t.method("InsertAfter", [](RangeBase& self, const Args& a) -> Variant {
            expectArgs(a, 1, 1, "InsertAfter");
            std::string text = argText(a, 0);
            LiveRange& r = self.span();
            Pos start = r.start;
            LiveRange at{r.end, r.end};
            guarded([&] { self.model().insertText(at, text); });
            r.start = start;
            r.end = at.end;
            return {};
        });
        // The text is inserted at the start, and r.start is set back to that position so the range
        // begins with the inserted text. The end is left as the model leaves it.
        t.method("InsertBefore", [](RangeBase& self, const Args& a) -> Variant {
            expectArgs(a, 1, 1, "InsertBefore");
            std::string text = argText(a, 0);
            LiveRange& r = self.span();
            Pos start = r.start;
            LiveRange at{start, start};
            guarded([&] { self.model().insertText(at, text); });
            r.start = start;
            return {};
        });
        t.method("InsertBreak", [](RangeBase& self, const Args& a) -> Variant {
            expectArgs(a, 0, 1, "InsertBreak");
            std::int32_t type = argIntOr(a, 0, wd::kPageBreak);
            // Only next-page section breaks go through insertSectionBreak. Page and line breaks
            // are inserted as "\f" and "\v" text, and every other type is rejected.
            if (type == wd::kSectionBreakNextPage) {
                guarded([&] { insertSectionBreak(self.model(), self.span()); });
                return {};
            }
            const char* ch = type == wd::kPageBreak ? "\f" : type == wd::kLineBreak ? "\v" : nullptr;
            if (!ch) throw AutomationError("this kind of break is not supported");
            guarded([&] { self.model().insertText(self.span(), ch); });
            return {};
        });
        // The file is checked up front so a missing path gives a plain message. The four further
        // arguments allowed are not read.
        t.method("InsertFile", [](RangeBase& self, const Args& a) -> Variant {
            expectArgs(a, 1, 5, "InsertFile");
            std::string path = argText(a, 0);
            if (!fileExists(path)) throw AutomationError("file not found: " + path);
            guarded([&] { self.model().insertFile(self.span(), path); });
            return {};
        });
        t.method("Copy", [](RangeBase& self, const Args& a) -> Variant {
            expectArgs(a, 0, 0, "Copy");
            // The positions are copied to a value first. The clipboard then receives a new Package
            // built from copyRange of those positions.
            LiveRange r = self.span();
            clipboardOf(self.doc()).set(std::make_shared<Package>(guarded([&] { return self.model().copyRange(r); })));
            return {};
        });
        t.method("Paste", [](RangeBase& self, const Args& a) -> Variant {
            expectArgs(a, 0, 0, "Paste");
            std::shared_ptr<Package> content = clipboardOf(self.doc()).content();
            if (!content) throw AutomationError("the clipboard is empty");
            // Paste from a copy: the clipboard keeps its content for the next paste.
            Package fresh = guarded([&] { return Package::openBytes(content->saveBytes(), "clipboard"); });
            guarded([&] { self.model().insertPackage(self.span(), fresh); });
            // span() is read again after the insert, and the range collapses to its end, just past
            // the pasted content.
            LiveRange& r = self.span();
            r.start = r.end;
            return {};
        });
        t.property(
            "Style",
            [](RangeBase& self, const Args&) -> Variant {
                LiveRange& r = self.span();
                // Reports the style of the paragraph holding the range's start, whatever the rest
                // of the range covers.
                return styleOfParagraph(self.docPtr()->modelPtr(), self.model().story().locate(r.start).para);
            },
            [](RangeBase& self, const Variant& v, const Args&) { applyStyle(self.model(), self.span(), v); });
        t.property("Paragraphs", [](RangeBase& self, const Args&) -> Variant {
            LiveRange r = self.span();
            // Paragraphs, Tables and Bookmarks each get a new tracked copy of the current
            // positions. A later move of this range does not change a collection already handed
            // out.
            return ObjectPtr(std::make_shared<ParagraphsObject>(self.docPtr(), self.model().track(r.start, r.end), false));
        });
        t.property("Tables", [](RangeBase& self, const Args&) -> Variant {
            LiveRange r = self.span();
            return ObjectPtr(std::make_shared<TablesObject>(self.docPtr(), self.model().track(r.start, r.end)));
        });
        t.property("Bookmarks", [](RangeBase& self, const Args&) -> Variant {
            LiveRange r = self.span();
            return ObjectPtr(std::make_shared<BookmarksObject>(self.docPtr(), self.model().track(r.start, r.end)));
        });
        t.property("Words", [](RangeBase& self, const Args&) -> Variant {
            LiveRange r = self.span();
            // The positions are passed by value, and WordsObject segments them once.
            return ObjectPtr(std::make_shared<WordsObject>(self.docPtr(), r.start, r.end));
        });
        t.property("Information", [](RangeBase& self, const Args& a) -> Variant {
            expectArgs(a, 1, 1, "Information");
            std::int32_t type = argInt(a, 0);
            // Only type 12 is answered. Its answer is whether the range's start lies inside a
            // table.
            if (type != 12) throw AutomationError("Information(" + std::to_string(type) + ") is not supported");
            return self.model().story().inTable(self.span().start);
        });
        t.property("Document", [](RangeBase& self, const Args&) -> Variant { return ObjectPtr(self.docPtr()); });
        t.property("Application", [](RangeBase& self, const Args&) -> Variant {
            return ObjectPtr(self.doc().application());
        });
        t.property("Font", [](RangeBase& self, const Args&) -> Variant {
            LiveRange r = self.span();
            // The getter and the setter each make a fresh tracked copy of the range's positions
            // for the font helper.
            return fontOfRange(self.docPtr()->modelPtr(), self.model().track(r.start, r.end));
        }, [](RangeBase& self, const Variant& v, const Args&) {
            LiveRange r = self.span();
            assignFont(self.docPtr()->modelPtr(), self.model().track(r.start, r.end), v);
        });
        t.property("ParagraphFormat", [](RangeBase& self, const Args&) -> Variant {
            LiveRange r = self.span();
            return paragraphFormatOfRange(self.docPtr()->modelPtr(), self.model().track(r.start, r.end));
        }, [](RangeBase& self, const Variant& v, const Args&) {
            LiveRange r = self.span();
            assignParagraphFormat(self.docPtr()->modelPtr(), self.model().track(r.start, r.end), v);
        });
        t.method("Select", [](RangeBase& self, const Args&) -> Variant {
            *self.doc().selection() = self.span();
            return {};
        });
        t.property("StoryLength", [](RangeBase& self, const Args&) -> Variant {
            return std::int32_t(self.model().story().length());
        });
        return t;
    }();
    if (table.dispatch(*this, lowerName, kind, args, result)) return true;
    // Unknown names go to the layout dispatcher. The aliasing shared_ptr points at span() but
    // shares ownership of this object, so the LiveRange stays alive while the pointer is held. For
    // a Selection, that span is the document's own selection, which doc_ keeps alive.
    return dispatchRangeLayout(docPtr(), std::shared_ptr<LiveRange>(shared_from_this(), &span()), lowerName, kind,
                               args, result);
}

bool SelectionObject::dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) {
    // Selection-only members are tried first; anything else falls through to every Range member.
    static const MemberTable<SelectionObject> table = [] {
        MemberTable<SelectionObject> t;
        t.method("TypeText", [](SelectionObject& self, const Args& a) -> Variant {
            expectArgs(a, 1, 1, "TypeText");
            std::string text = argText(a, 0);
            guarded([&] { self.model().insertText(self.span(), text); });
            return {};
        });
        t.method("TypeParagraph", [](SelectionObject& self, const Args& a) -> Variant {
            expectArgs(a, 0, 0, "TypeParagraph");
            // A paragraph is typed as the "\r" character, through the same insertText path as
            // TypeText.
            guarded([&] { self.model().insertText(self.span(), "\r"); });
            return {};
        });
        t.method("ClearFormatting", [](SelectionObject& self, const Args& a) -> Variant {
            expectArgs(a, 0, 0, "ClearFormatting");
            guarded([&] { clearFormatting(self.model(), self.span()); });
            return {};
        });
        t.method("GoTo", [](SelectionObject& self, const Args& a) -> Variant {
            expectArgs(a, 0, 4, "GoTo");
            // Only wd::kGoToLine with wd::kGoToFirst is served: the selection collapses to
            // position 0, and a new Range there is returned. Other combinations throw.
            std::int32_t what = argIntOr(a, 0, wd::kGoToLine);
            std::int32_t which = argIntOr(a, 1, wd::kGoToFirst);
            if (what != wd::kGoToLine) throw AutomationError("GoTo supports lines only");
            LiveRange& r = self.span();
            if (which == wd::kGoToFirst) r.start = r.end = 0;
            else throw AutomationError("GoTo supports the first line only");
            return ObjectPtr(makeRange(self.docPtr(), r.start, r.end));
        });
        t.method("HomeKey", [](SelectionObject& self, const Args& a) -> Variant {
            expectArgs(a, 0, 2, "HomeKey");
            // Only a story unit moves the selection, to [0,0]; a line unit leaves it where it is.
            // The result is 0 in every case.
            if (argIntOr(a, 0, wd::kLine) == wd::kStory) self.span() = LiveRange{0, 0};
            return std::int32_t(0);
        });
        t.method("EndKey", [](SelectionObject& self, const Args& a) -> Variant {
            expectArgs(a, 0, 2, "EndKey");
            // A story unit moves to length - 1, the position before the story's last one. With
            // length 20, the selection becomes [19,19].
            if (argIntOr(a, 0, wd::kLine) == wd::kStory) {
                Pos len = self.model().story().length();
                self.span() = LiveRange{len - 1, len - 1};
            }
            return std::int32_t(0);
        });
        return t;
    }();
    if (table.dispatch(*this, lowerName, kind, args, result)) return true;
    return RangeBase::dispatch(lowerName, kind, args, result);
}

} // namespace

// ---------------------------------------------------------------- Application

std::shared_ptr<Application> Application::create(std::shared_ptr<Clipboard> clipboard) {
    return std::make_shared<Application>(std::move(clipboard));
}

std::shared_ptr<DocumentObject> Application::openDocument(const std::string& path) {
    // The model keeps the absolute path as its full name, which OrganizerCopy and Name later read.
    auto model = std::make_shared<DocumentModel>(Package::openFile(path), absolutePath(path));
    auto doc = adopt(model);
    return doc;
}

// documents_ holds the owning pointers, while active_ is weak. A document stays alive through this
// list, and adoption also makes it active.
std::shared_ptr<DocumentObject> Application::adopt(std::shared_ptr<DocumentModel> model) {
    auto self = std::static_pointer_cast<Application>(shared_from_this());
    auto doc = std::make_shared<DocumentObject>(std::move(model), self);
    documents_.push_back(doc);
    active_ = doc;
    return doc;
}

void Application::close(const DocumentObject* doc) {
    // Documents are removed by identity. active_ is reassigned only once it has expired, that is
    // when nothing else keeps the closed document alive. It then falls to the most recently
    // adopted document still open.
    std::erase_if(documents_, [doc](const auto& d) { return d.get() == doc; });
    if (active_.expired() && !documents_.empty()) active_ = documents_.back();
}

std::shared_ptr<DocumentObject> Application::activeDocument() const { return active_.lock(); }

void Application::activate(const std::shared_ptr<DocumentObject>& doc) { active_ = doc; }

// Each call builds a new SelectionObject. All of them share the active document's one selection.
ObjectPtr Application::selection() {
    auto doc = activeDocument();
    if (!doc) throw AutomationError("no document is open");
    return std::make_shared<SelectionObject>(doc);
}

bool Application::dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) {
    static const MemberTable<Application> table = [] {
        MemberTable<Application> t;
        t.property("Selection", [](Application& self, const Args& a) -> Variant {
            expectArgs(a, 0, 0, "Selection");
            return self.selection();
        });
        t.property("Version", [](Application&, const Args& a) -> Variant {
            expectArgs(a, 0, 0, "Version");
            return "16.0";
        });
        t.property("Name", [](Application&, const Args&) -> Variant { return "Microsoft Word"; });
        t.method("Quit", [](Application& self, const Args& a) -> Variant {
            expectArgs(a, 0, 3, "Quit");
            argIntOr(a, 0, 0);
            // Changes are never saved on quitting; the documents are let go.
            self.documents_.clear();
            // The quit flag is only set here; the documents were already dropped from the list
            // above.
            self.quit_ = true;
            return {};
        });
        t.property("Options", [](Application& self, const Args&) -> Variant {
            return ObjectPtr(std::make_shared<OptionsObject>(std::static_pointer_cast<Application>(self.shared_from_this())));
        });
        t.property("Documents", [](Application& self, const Args&) -> Variant {
            return ObjectPtr(
                std::make_shared<DocumentsObject>(std::static_pointer_cast<Application>(self.shared_from_this())));
        });
        t.property("ActiveDocument", [](Application& self, const Args&) -> Variant {
            auto doc = self.activeDocument();
            if (!doc) throw AutomationError("no document is open");
            return ObjectPtr(doc);
        });
        t.property(
            "Visible", [](Application& self, const Args&) -> Variant { return self.visible; },
            [](Application& self, const Variant& v, const Args&) { self.visible = v.toBool(); });
        // Always reads true. The setter converts the value and then drops it.
        t.property(
            "ScreenUpdating", [](Application&, const Args&) -> Variant { return true; },
            [](Application&, const Variant& v, const Args&) { v.toBool(); });
        t.method("OrganizerCopy", [](Application& self, const Args& a) -> Variant {
            expectArgs(a, 4, 4, "OrganizerCopy");
            // The source may be a Document object or a file name; the target is always a file
            // name. Both names are compared as exact strings with the full names of open
            // documents.
            std::string source = a[0].isObject() ? std::string() : argText(a, 0);
            std::shared_ptr<DocumentModel> sourceDoc;
            if (a[0].isObject()) {
                auto d = std::dynamic_pointer_cast<DocumentObject>(a[0].toObject());
                if (!d) throw AutomationError("OrganizerCopy expects a document or a file name");
                sourceDoc = d->modelPtr();
            }
            std::string target = argText(a, 1);
            std::string name = argText(a, 2);
            std::int32_t what = argInt(a, 3);
            // A fourth argument other than 0 is rejected, so only styles are copied.
            if (what != 0) throw AutomationError("OrganizerCopy copies styles only");
            std::shared_ptr<DocumentModel> targetDoc;
            for (const auto& d : self.documents_) {
                if (!sourceDoc && d->model().fullName() == source) sourceDoc = d->modelPtr();
                if (d->model().fullName() == target) targetDoc = d->modelPtr();
            }
            guarded([&] {
                std::unique_ptr<Package> sourceFile;
                // A source that is not open is read from disk into a temporary package, freed when
                // this block ends.
                if (!sourceDoc) sourceFile = std::make_unique<Package>(Package::openFile(source));
                Package& from = sourceDoc ? sourceDoc->package() : *sourceFile;
                // An open target is changed in memory, within a DocumentModel::Edit that keeps
                // positions and ids. A target that is not open is loaded, changed and written back
                // to the same path.
                if (targetDoc) {
                    DocumentModel::Edit edit(*targetDoc);
                    edit.keepsPositions();  // the styles part
                    edit.keepsIds();
                    organizerCopyStyle(from, targetDoc->package(), name);
                } else {
                    Package to = Package::openFile(target);
                    organizerCopyStyle(from, to, name);
                    to.saveFile(target);
                }
            });
            return {};
        });
        return t;
    }();
    if (table.dispatch(*this, lowerName, kind, args, result)) return true;
    // Names not in the table go on to the layout dispatcher for Application.
    return dispatchApplicationLayout(*this, lowerName, kind, args, result);
}

// ---------------------------------------------------------------- Document

DocumentObject::DocumentObject(std::shared_ptr<DocumentModel> model, std::weak_ptr<Application> app)
    : model_(std::move(model)), app_(std::move(app)), selection_(model_->track(0, 0)) {}

ObjectPtr DocumentObject::range(Pos start, Pos end) {
    // Recovers the shared_ptr of this document, so the range keeps the document alive.
    return makeRange(std::static_pointer_cast<DocumentObject>(shared_from_this()), start, end);
}

// Changes the in-memory package before writing (content type and main kind), so the open document
// stays in the saved form afterwards. Only macros == 1 is acted on: it switches the content type
// when the package is not yet macro-enabled, and -1 leaves it unchanged. After writing, the full
// name becomes the absolute new path and the document is marked saved.
void DocumentObject::saveAs(const std::string& path, int format) {
    // Word's file formats: what is written and whether the package is a
    // document or a template. A document made from a template is a document:
    // only the template formats keep (or make) the template content type.
    enum class Form { Package, FlatPackage, WordMl2003 };
    struct Target {
        Form form;
        MainKind kind;
        int macros;  // -1 keep the source's, 0 none, 1 macro-enabled
    };
    Target t{};
    switch (format) {
    case 0:   // wdFormatDocument (the .doc name holds a package)
    case 12:  // wdFormatXMLDocument
    case 16:  // wdFormatDocumentDefault
        t = {Form::Package, MainKind::Document, -1};
        break;
    case 13: t = {Form::Package, MainKind::Document, 1}; break;   // wdFormatXMLDocumentMacroEnabled
    case 1:                                                       // wdFormatTemplate
    case 14: t = {Form::Package, MainKind::Template, -1}; break;  // wdFormatXMLTemplate
    case 15: t = {Form::Package, MainKind::Template, 1}; break;   // wdFormatXMLTemplateMacroEnabled
    // 11 (wdFormatXML) is Word 2003 XML, which LibreOffice opens too.
    case 11: t = {Form::WordMl2003, MainKind::Document, -1}; break;
    case 19: t = {Form::FlatPackage, MainKind::Document, -1}; break;  // wdFormatFlatXML
    case 20: t = {Form::FlatPackage, MainKind::Document, 1}; break;   // wdFormatFlatXMLMacroEnabled
    case 21: t = {Form::FlatPackage, MainKind::Template, -1}; break;  // wdFormatFlatXMLTemplate
    case 22: t = {Form::FlatPackage, MainKind::Template, 1}; break;   // wdFormatFlatXMLTemplateMacroEnabled
    default: throw AutomationError("file format " + std::to_string(format) + " is not supported");
    }
    Package& pkg = model_->package();
    if (t.macros == 1 && !isMacroEnabled(pkg)) pkg.setContentType(pkg.mainDocumentPart(), ctype::kMacroDocumentMain);
    setMainKind(pkg, t.kind);
    switch (t.form) {
    case Form::Package: pkg.saveFile(path); break;
    case Form::FlatPackage: pkg.saveFlatXmlFile(path); break;
    case Form::WordMl2003: saveWordMl2003File(pkg, path); break;
    }
    model_->setFullName(absolutePath(path));
    model_->setSaved(true);
}

bool DocumentObject::dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) {
    static const MemberTable<DocumentObject> table = [] {
        MemberTable<DocumentObject> t;
        // Recovers the owning pointer of the document, so the ranges and collections it creates
        // keep the document alive.
        auto self_ = [](DocumentObject& d) { return std::static_pointer_cast<DocumentObject>(d.shared_from_this()); };
        t.property("Content", [self_](DocumentObject& self, const Args& a) -> Variant {
            expectArgs(a, 0, 0, "Content");
            return makeRange(self_(self), 0, self.model_->story().length());
        });
        t.method("Range", [self_](DocumentObject& self, const Args& a) -> Variant {
            expectArgs(a, 0, 2, "Range");
            Pos len = self.model_->story().length();
            Pos start = argIntOr(a, 0, 0);
            // With no arguments the range covers [0, length]. With only a start it is collapsed
            // there, so Range(5) gives [5,5]. With both, Range(5,9) gives [5,9]. makeRange then
            // clips the positions.
            Pos end = a.size() > 1 && !a[1].isEmpty() ? Pos(argInt(a, 1)) : (a.size() > 0 && !a[0].isEmpty() ? start : len);
            return makeRange(self_(self), start, end);
        });
        t.property("Paragraphs", [self_](DocumentObject& self, const Args&) -> Variant {
            // A null range together with whole = true makes the collection cover every paragraph.
            return ObjectPtr(std::make_shared<ParagraphsObject>(self_(self), nullptr, true));
        });
        t.property("Tables", [self_](DocumentObject& self, const Args&) -> Variant {
            return ObjectPtr(std::make_shared<TablesObject>(self_(self), nullptr));
        });
        t.property("Bookmarks", [self_](DocumentObject& self, const Args&) -> Variant {
            return ObjectPtr(std::make_shared<BookmarksObject>(self_(self), nullptr));
        });
        t.property("Words", [self_](DocumentObject& self, const Args&) -> Variant {
            return ObjectPtr(std::make_shared<WordsObject>(self_(self), 0, self.model_->story().length()));
        });
        t.property(
            "Saved", [](DocumentObject& self, const Args&) -> Variant { return self.model_->saved(); },
            [](DocumentObject& self, const Variant& v, const Args&) { self.model_->setSaved(v.toBool()); });
        t.method("UndoClear", [](DocumentObject&, const Args& a) -> Variant {
            // The engine keeps no undo history, so there is nothing to clear.
            expectArgs(a, 0, 0, "UndoClear");
            return {};
        });
        t.property("FullName", [](DocumentObject& self, const Args&) -> Variant { return self.model_->fullName(); });
        t.property("Name", [](DocumentObject& self, const Args&) -> Variant {
            const std::string& full = self.model_->fullName();
            // The name is the text after the last "/" or "\", or the whole full name when there is
            // neither.
            auto slash = full.find_last_of("/\\");
            return slash == std::string::npos ? full : full.substr(slash + 1);
        });
        t.method("SaveAs", [](DocumentObject& self, const Args& a) -> Variant {
            // Up to 16 arguments are accepted, but only the path and the format are read. The
            // format defaults to 0, which saveAs writes as a package.
            if (a.empty() || a.size() > 16) throw AutomationError("wrong number of arguments for SaveAs");
            std::string path = argText(a, 0);
            std::int32_t format = argIntOr(a, 1, 0);
            guarded([&] { self.saveAs(path, format); });
            return {};
        });
        t.method("SaveAs2", [](DocumentObject& self, const Args& a) -> Variant {
            // Behaves as SaveAs does, with one more argument allowed.
            if (a.empty() || a.size() > 17) throw AutomationError("wrong number of arguments for SaveAs2");
            std::string path = argText(a, 0);
            std::int32_t format = argIntOr(a, 1, 0);
            guarded([&] { self.saveAs(path, format); });
            return {};
        });
        t.property("Application", [](DocumentObject& self, const Args&) -> Variant {
            auto app = self.application();
            if (!app) throw AutomationError("the document has no application");
            return ObjectPtr(app);
        });
        t.property("Styles", [](DocumentObject& self, const Args&) -> Variant { return stylesOf(self.model_); });
        t.method("Activate", [self_](DocumentObject& self, const Args&) -> Variant {
            // Does nothing when the application is gone.
            if (auto app = self.application()) app->activate(self_(self));
            return {};
        });
        t.method("Close", [](DocumentObject& self, const Args& a) -> Variant {
            expectArgs(a, 0, 3, "Close");
            // Up to three arguments are accepted and not read. The document is dropped from the
            // application's list without saving.
            if (auto app = self.application()) app->close(&self);
            return {};
        });
        return t;
    }();
    if (table.dispatch(*this, lowerName, kind, args, result)) return true;
    return dispatchDocumentLayout(std::static_pointer_cast<DocumentObject>(shared_from_this()), lowerName, kind, args,
                                  result);
}

// ---------------------------------------------------------------- clipboard and loading

std::shared_ptr<Clipboard> desktopClipboard() {
    // One clipboard is created on first use and returned to every caller.
    static const std::shared_ptr<Clipboard> clipboard = std::make_shared<Clipboard>();
    return clipboard;
}

std::shared_ptr<DocumentModel> loadFromBytes(const std::string& bytes, const std::string& name) {
    // The given name becomes the model's full name, and no path is resolved.
    return std::make_shared<DocumentModel>(Package::openBytes(bytes, name), name);
}

std::shared_ptr<DocumentModel> loadEmbeddedCopy(const std::string& path) {
    // The counter is atomic, so loads on different threads still get distinct names, numbered from
    // 1.
    static std::atomic<int> counter{0};
    Package pkg = Package::openFile(path);
    // An embedded copy is not the file: its name says so, and a save needs an
    // explicit path. Made from a template it is a document, as a document
    // made from a template in Word is, so its stream form never carries a
    // template's content type into a stored document.
    setMainKind(pkg, MainKind::Document);
    std::string name = "Document in container " + std::to_string(++counter);
    return std::make_shared<DocumentModel>(std::move(pkg), name);
}

} // namespace bb::wp
