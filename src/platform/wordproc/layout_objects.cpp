/*
 * Provides the automation objects for a document's layout: sections with their headers, footers
 * and page numbers, tables of contents, editable ranges (editors), and window, view, command bar,
 * XML and dialog settings, together with three dispatch entry points that hand them out by
 * lower-case member name. Objects that stand on a section, a table of contents or an editor keep
 * only a document pointer plus an index, kind or id, and look that up again on each call, so a
 * stale index raises an AutomationError. Changes to the document run inside a DocumentModel::Edit
 * scope, which is told keepsPositions or keepsIds where the change touches no story positions or
 * ids. The window-related objects share the one WindowState a document makes on first request, so
 * a setting written through one of them is read back through the others. Each class builds its
 * member table once, in a function-local static, and routes every call through it.
 */
#include "platform/wordproc/layout_objects.h"

#include <map>

#include "common/text.h"
#include "platform/wordproc/protection.h"
#include "platform/wordproc/sections.h"
#include "platform/wordproc/toc.h"
#include "platform/wordproc/word_constants.h"

namespace bb::wp {

namespace {

using DocPtr = std::shared_ptr<DocumentObject>;

// Turns a one-based collection index into a zero-based one after requiring exactly one argument:
// Item(3) with count 5 returns 2, while Item(0) or Item(6) raises. With a count of 0 every index
// raises.
std::size_t indexArg(const Args& a, std::size_t count, std::string_view member) {
    expectArgs(a, 1, 1, member);
    std::int32_t i = argInt(a, 0);
    if (i < 1 || static_cast<std::size_t>(i) > count)
        throw AutomationError(std::string(member) + ": the requested member of the collection does not exist");
    return static_cast<std::size_t>(i - 1);
}

// Returns the root element of the settings part related to the main document part, or a null node
// when that part is absent and create is false.
pugi::xml_node settingsRoot(DocumentModel& m, bool create) {
    Package& pkg = m.package();
    std::string part = pkg.relatedPart(pkg.mainDocumentPart(), rel::kSettings);
    // The relationship may name no part, or a part the package does not hold; both count as
    // missing.
    if ((part.empty() || !pkg.hasPart(part)) && create) {
        // requestFieldUpdate makes the part; the flag it sets is taken back.
        requestFieldUpdate(pkg);
        // requestFieldUpdate also writes an updateFields setting, which is removed straight away
        // so that making the part requests no field update.
        part = pkg.relatedPart(pkg.mainDocumentPart(), rel::kSettings);
        pugi::xml_node root = pkg.xml(part).document_element();
        if (auto u = settingsChild(root, "updateFields", false)) root.remove_child(u);
    }
    // Also covers the case where creation was asked for but the part still cannot be found.
    if (part.empty() || !pkg.hasPart(part)) return {};
    return pkg.xml(part).document_element();
}

// The style id a header or footer paragraph gets for a built-in identifier
// or a style name.
std::string headerStyleId(DocumentModel& m, const Variant& v) {
    // A text value is taken as a style name or id. A number of -32 maps to "header" and -33 to
    // "footer". Any non-negative number returns "", which callers treat as "apply no style". Any
    // other negative number raises.
    std::string name;
    if (v.isText()) name = v.toText();
    else {
        int id = v.toInt();
        if (id == -32) name = "header";
        else if (id == -33) name = "footer";
        else if (id >= 0) return "";
        else throw AutomationError("this style cannot be used in a header or footer");
    }
    Package& pkg = m.package();
    std::string part = pkg.relatedPart(pkg.mainDocumentPart(), rel::kStyles);
    // Without a styles part there is nothing to look up or add to, so no style is applied.
    if (part.empty() || !pkg.hasPart(part)) return "";
    pugi::xml_node root = pkg.xml(part).document_element();
    // ASCII case folding, so "Header", "HEADER" and "header" all match the same style.
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // The first style whose display name or style id matches wins, and its id is returned; an
    // existing "header" style is never duplicated.
    for (auto s : root.children("w:style"))
        if (lower(s.child("w:name").attribute("w:val").value()) == lower(name) ||
            lower(s.attribute("w:styleId").value()) == lower(name))
            return s.attribute("w:styleId").value();
    // Only the two built-in names may be created on demand; any other name that is not found
    // raises.
    if (name != "header" && name != "footer") throw AutomationError("the style " + name + " does not exist");
    // Word's definition of the built-in style.
    std::string id = name == "header" ? "Header" : "Footer";
    // The new style is appended at the end of the styles root with two tab stops and a fixed run
    // size, and its id ("Header" or "Footer") is returned for the caller to apply.
    pugi::xml_node s = root.append_child("w:style");
    s.append_attribute("w:type") = "paragraph";
    s.append_attribute("w:styleId") = id.c_str();
    s.append_child("w:name").append_attribute("w:val") = name.c_str();
    s.append_child("w:uiPriority").append_attribute("w:val") = 99;
    s.append_child("w:unhideWhenUsed");
    pugi::xml_node tabs = s.append_child("w:pPr").append_child("w:tabs");
    for (auto [val, pos] : {std::pair{"center", 4153}, std::pair{"right", 8306}}) {
        auto t = tabs.append_child("w:tab");
        t.append_attribute("w:val") = val;
        t.append_attribute("w:pos") = pos;
    }
    s.append_child("w:rPr").append_child("w:sz").append_attribute("w:val") = 18;
    return id;
}

// ---------------------------------------------------------------- headers and footers

class HeaderFooterRange : public Object {
public:
    // Range over the header or footer of one section that the section shows. It holds only the
    // section index and the kind, and resolves the part again through shownPart on every call.
    HeaderFooterRange(DocPtr d, std::size_t s, HeaderFooterKind k) : doc_(std::move(d)), section_(s), kind_(k) {}
    std::string typeName() const override { return "Range"; }

protected:
    // The table is static, so every instance shares the same lambdas and each lambda reaches its
    // own state through the self argument.
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<HeaderFooterRange> table = [] {
            MemberTable<HeaderFooterRange> t;
            t.property(
                "Text",
                [](HeaderFooterRange& self, const Args&) -> Variant {
                    // part(false) never creates a part. An absent or empty header or footer reads
                    // as "\r", the lone paragraph mark of an empty story.
                    std::string text = headerFooterText(self.model(), self.part(false));
                    return text.empty() ? std::string("\r") : text;
                },
                [](HeaderFooterRange& self, const Variant& v, const Args&) {
                    DocumentModel& m = self.model();
                    // Positions in the main story are unaffected because the text lives in a
                    // separate part.
                    DocumentModel::Edit edit(m);
                    edit.keepsPositions();  // a header or footer, not the main story
                    // part(true) creates the header or footer when it is missing, so a write
                    // always has a part to go into.
                    std::string p = self.part(true);
                    // The default style is resolved first (and created if it is missing); it is
                    // used only when the first paragraph names no style of its own.
                    std::string style = headerStyleId(m, Variant(self.defaultStyle()));
                    // Word keeps the first paragraph's style when text is replaced.
                    pugi::xml_node first = m.package().xml(p).document_element().select_node(".//w:p").node();
                    if (auto ps = first.child("w:pPr").child("w:pStyle")) style = ps.attribute("w:val").value();
                    setHeaderFooterText(m, p, v.toText(), style);
                });
            // A header or footer range always starts at 0 because it is measured within its own
            // part.
            t.property("Start", [](HeaderFooterRange&, const Args&) -> Variant { return std::int32_t(0); });
            t.property("End", [](HeaderFooterRange& self, const Args&) -> Variant {
                // Counted in UTF-16 code units from the raw text, so an empty header reads Text as
                // "\r" but End as 0, and "Página" gives 6.
                return std::int32_t(utf8ToUtf16(headerFooterText(self.model(), self.part(false))).size());
            });
            // Write-only: there is no getter. A non-negative built-in identifier resolves to ""
            // and leaves the style untouched.
            t.property("Style", nullptr, [](HeaderFooterRange& self, const Variant& v, const Args&) {
                DocumentModel& m = self.model();
                DocumentModel::Edit edit(m);
                edit.keepsPositions();
                edit.keepsIds();
                std::string style = headerStyleId(m, v);
                if (!style.empty()) setHeaderFooterStyle(m, self.part(true), style);
            });
            // Uses part(false), so deleting from a header that does not exist creates nothing.
            // Otherwise the text is emptied and the paragraph gets the default style again.
            t.method("Delete", [](HeaderFooterRange& self, const Args&) -> Variant {
                DocumentModel& m = self.model();
                std::string p = self.part(false);
                if (!p.empty()) {
                    DocumentModel::Edit edit(m);
                    edit.keepsPositions();
                    setHeaderFooterText(m, p, "", headerStyleId(m, Variant(self.defaultStyle())));
                }
                return std::int32_t(0);
            });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    DocumentModel& model() { return doc_->model(); }
    // The part name can change between calls (for example when linking to the previous section),
    // which is why it is never cached.
    std::string part(bool create) { return shownPart(model(), section_, kind_, create); }
    const char* defaultStyle() const { return kind_ == HeaderFooterKind::Header ? "header" : "footer"; }

    DocPtr doc_;
    std::size_t section_;
    HeaderFooterKind kind_;
};

// Page-number access for one section's header or footer. Like the range, it holds no node and
// reads the model on every call.
class PageNumbersObject : public Object {
public:
    PageNumbersObject(DocPtr d, std::size_t s, HeaderFooterKind k) : doc_(std::move(d)), section_(s), kind_(k) {}
    std::string typeName() const override { return "PageNumbers"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<PageNumbersObject> table = [] {
            MemberTable<PageNumbersObject> t;
            t.property(
                "RestartNumberingAtSection",
                [](PageNumbersObject& self, const Args&) -> Variant {
                    // Reports whether this section restarts its page numbering.
                    return restartsNumbering(self.doc_->model(), self.section_);
                },
                [](PageNumbersObject& self, const Variant& v, const Args&) {
                    DocumentModel& m = self.doc_->model();
                    {
                        // The edit scope is closed before the table-of-contents loop below, so
                        // each updateTocPageNumbers call runs outside it and sees the new restart
                        // setting. Every table of contents is refreshed, not only those in this
                        // section.
                        DocumentModel::Edit edit(m);
                        edit.keepsPositions();  // section properties take no positions
                        edit.keepsIds();
                        setRestartNumbering(m, self.section_, v.toBool());
                    }
                    // The page numbers a table of contents shows follow the new numbering.
                    for (std::size_t i = 0, count = tablesOfContents(m).size(); i < count; ++i)
                        updateTocPageNumbers(m, i);
                });
            t.method("Add", [](PageNumbersObject& self, const Args& a) -> Variant {
                // Alignment is the first, optional argument, defaulting to 2, and must lie in
                // 0..4; the second argument is accepted but not read.
                expectArgs(a, 0, 2, "Add");
                int align = argIntOr(a, 0, 2);
                if (align < 0 || align > 4) throw AutomationError("Add: bad page number alignment");
                DocumentModel& m = self.doc_->model();
                DocumentModel::Edit edit(m);
                edit.keepsPositions();
                std::string style =
                    headerStyleId(m, Variant(self.kind_ == HeaderFooterKind::Header ? "header" : "footer"));
                // The header or footer part is created when missing, so Add works on a section
                // that had none.
                addPageNumber(m, shownPart(m, self.section_, self.kind_, true), align, style);
                // Returns this same object rather than a new one, so the caller can go on using
                // its members.
                return ObjectPtr(self.shared_from_this());
            });
            t.property("Count", [](PageNumbersObject& self, const Args&) -> Variant {
                DocumentModel& m = self.doc_->model();
                // Uses part(false), so counting page numbers of a missing header reads that part
                // as empty and creates nothing.
                return std::int32_t(pageNumberCount(m, shownPart(m, self.section_, self.kind_, false)));
            });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    DocPtr doc_;
    std::size_t section_;
    HeaderFooterKind kind_;
};

class HeaderFooterObject : public Object {
public:
    // One header or footer of a section. Range and PageNumbers each return a fresh object over the
    // same section and kind.
    HeaderFooterObject(DocPtr d, std::size_t s, HeaderFooterKind k) : doc_(std::move(d)), section_(s), kind_(k) {}
    std::string typeName() const override { return "HeaderFooter"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<HeaderFooterObject> table = [] {
            MemberTable<HeaderFooterObject> t;
            t.property("Range", [](HeaderFooterObject& self, const Args&) -> Variant {
                return ObjectPtr(std::make_shared<HeaderFooterRange>(self.doc_, self.section_, self.kind_));
            });
            t.property("PageNumbers", [](HeaderFooterObject& self, const Args&) -> Variant {
                return ObjectPtr(std::make_shared<PageNumbersObject>(self.doc_, self.section_, self.kind_));
            });
            t.property(
                "LinkToPrevious",
                [](HeaderFooterObject& self, const Args&) -> Variant {
                    return linkedToPrevious(self.doc_->model(), self.section_, self.kind_);
                },
                [](HeaderFooterObject& self, const Variant& v, const Args&) {
                    DocumentModel& m = self.doc_->model();
                    DocumentModel::Edit edit(m);
                    // Linking changes only the header and footer references in section properties,
                    // not story positions.
                    edit.keepsPositions();  // references in the sections' properties take no positions
                    setLinkedToPrevious(m, self.section_, self.kind_, v.toBool());
                });
            // Always true and Index always 1, matching the single primary item HeadersFooters
            // offers.
            t.property("Exists", [](HeaderFooterObject&, const Args&) -> Variant { return true; });
            t.property("IsHeader", [](HeaderFooterObject& self, const Args&) -> Variant {
                return self.kind_ == HeaderFooterKind::Header;
            });
            t.property("Index", [](HeaderFooterObject&, const Args&) -> Variant { return std::int32_t(1); });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    DocPtr doc_;
    std::size_t section_;
    HeaderFooterKind kind_;
};

class HeadersFootersObject : public Object {
public:
    // The Headers or Footers collection of one section. It holds exactly one member, the primary
    // one.
    HeadersFootersObject(DocPtr d, std::size_t s, HeaderFooterKind k) : doc_(std::move(d)), section_(s), kind_(k) {}
    std::string typeName() const override { return "HeadersFooters"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<HeadersFootersObject> table = [] {
            MemberTable<HeadersFootersObject> t;
            // Count is fixed at 1 because only the primary header or footer can be retrieved
            // through Item.
            t.property("Count", [](HeadersFootersObject&, const Args&) -> Variant { return std::int32_t(1); });
            t.property("Item", [](HeadersFootersObject& self, const Args& a) -> Variant {
                expectArgs(a, 1, 1, "Item");
                // Only the primary header or footer is kept apart; first-page
                // and even-page ones are not made by this engine.
                if (argInt(a, 0) != wd::kHeaderFooterPrimary)
                    throw AutomationError("Item: only the primary header or footer (1) is available");
                return ObjectPtr(std::make_shared<HeaderFooterObject>(self.doc_, self.section_, self.kind_));
            });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    DocPtr doc_;
    std::size_t section_;
    HeaderFooterKind kind_;
};

class SectionObject : public Object {
public:
    // index_ is zero-based. Index reports it one-based, so the first section answers 1.
    SectionObject(DocPtr d, std::size_t i) : doc_(std::move(d)), index_(i) {}
    std::string typeName() const override { return "Section"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<SectionObject> table = [] {
            MemberTable<SectionObject> t;
            t.property("Headers", [](SectionObject& self, const Args&) -> Variant {
                return ObjectPtr(std::make_shared<HeadersFootersObject>(self.doc_, self.index_, HeaderFooterKind::Header));
            });
            t.property("Footers", [](SectionObject& self, const Args&) -> Variant {
                return ObjectPtr(std::make_shared<HeadersFootersObject>(self.doc_, self.index_, HeaderFooterKind::Footer));
            });
            t.property("Index", [](SectionObject& self, const Args&) -> Variant { return std::int32_t(self.index_ + 1); });
            t.property("Range", [](SectionObject& self, const Args&) -> Variant {
                // Spans are recomputed from the current story. When sections have been removed
                // since this object was made, Range raises instead of reading past the end.
                auto spans = sectionSpans(self.doc_->model().story());
                if (self.index_ >= spans.size()) throw AutomationError("the section no longer exists");
                return self.doc_->range(spans[self.index_].start, spans[self.index_].end);
            });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    DocPtr doc_;
    std::size_t index_;
};

class SectionsObject : public Object {
public:
    // The document's sections, counted from its section properties at each call.
    explicit SectionsObject(DocPtr d) : doc_(std::move(d)) {}
    std::string typeName() const override { return "Sections"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<SectionsObject> table = [] {
            MemberTable<SectionsObject> t;
            t.property("Count", [](SectionsObject& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "Count");
                return std::int32_t(self.count());
            });
            t.property("Item", [](SectionsObject& self, const Args& a) -> Variant {
                // The index is checked against the count at the time of the call; the resulting
                // SectionObject checks again when its Range is read.
                return ObjectPtr(std::make_shared<SectionObject>(self.doc_, indexArg(a, self.count(), "Item")));
            });
            t.property("First", [](SectionsObject& self, const Args&) -> Variant {
                return ObjectPtr(std::make_shared<SectionObject>(self.doc_, 0));
            });
            t.property("Last", [](SectionsObject& self, const Args&) -> Variant {
                // Last is built from the current count, so it can name a different section after a
                // break is inserted.
                return ObjectPtr(std::make_shared<SectionObject>(self.doc_, self.count() - 1));
            });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    // One entry per section-properties element of the document.
    std::size_t count() { return doc_->model().sectionProperties().size(); }
    DocPtr doc_;
};

// ---------------------------------------------------------------- tables of contents

class TableOfContentsObject : public Object {
public:
    // One table of contents, identified by its position in the document's current list of tables
    // of contents.
    TableOfContentsObject(DocPtr d, std::size_t i) : doc_(std::move(d)), index_(i) {}
    std::string typeName() const override { return "TableOfContents"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<TableOfContentsObject> table = [] {
            MemberTable<TableOfContentsObject> t;
            t.property("Range", [](TableOfContentsObject& self, const Args&) -> Variant {
                Span s = self.span();
                return self.doc_->range(s.start, s.end);
            });
            t.method("UpdatePageNumbers", [](TableOfContentsObject& self, const Args&) -> Variant {
                // span() is called only for its check, so updating a table of contents that no
                // longer exists raises rather than passing a stale index on.
                self.span();
                updateTocPageNumbers(self.doc_->model(), self.index_);
                return std::int32_t(0);
            });
            t.method("Update", [](TableOfContentsObject& self, const Args&) -> Variant {
                // Update regenerates the table over its current span with insertTableOfContents'
                // default heading levels, not necessarily the levels it was first added with.
                Span s = self.span();
                LiveRange span{s.start, s.end};
                insertTableOfContents(self.doc_->model(), span);
                return std::int32_t(0);
            });
            t.method("Delete", [](TableOfContentsObject& self, const Args&) -> Variant {
                // Delete removes the whole span of the table of contents, including its entries.
                Span s = self.span();
                LiveRange span{s.start, s.end};
                self.doc_->model().remove(span);
                return std::int32_t(0);
            });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    // Where the table of contents is now; raises when it is gone.
    Span span() {
        // Tables of contents are listed afresh, so index_ refers to whichever table is now at that
        // position.
        auto tocs = tablesOfContents(doc_->model());
        if (index_ >= tocs.size()) throw AutomationError("the table of contents no longer exists");
        return tocs[index_].span;
    }
    DocPtr doc_;
    std::size_t index_;
};

class TablesOfContentsObject : public Object {
public:
    explicit TablesOfContentsObject(DocPtr d) : doc_(std::move(d)) {}
    std::string typeName() const override { return "TablesOfContents"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<TablesOfContentsObject> table = [] {
            MemberTable<TablesOfContentsObject> t;
            t.property("Count", [](TablesOfContentsObject& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "Count");
                return std::int32_t(tablesOfContents(self.doc_->model()).size());
            });
            t.property("Item", [](TablesOfContentsObject& self, const Args& a) -> Variant {
                const std::size_t count = tablesOfContents(self.doc_->model()).size();
                return ObjectPtr(std::make_shared<TableOfContentsObject>(self.doc_, indexArg(a, count, "Item")));
            });
            t.method("Add", [](TablesOfContentsObject& self, const Args& a) -> Variant {
                // The first argument must be a range object, whose Start and End are read through
                // its own properties.
                if (a.empty()) throw AutomationError("Add: a range is required");
                DocumentModel& m = self.doc_->model();
                ObjectPtr range = a[0].toObject();
                LiveRange span{range->get("Start").toInt(), range->get("End").toInt()};
                // UseHeadingStyles, UpperHeadingLevel, LowerHeadingLevel as Word takes them.
                int upper = a.size() > 2 && !a[2].isEmpty() ? a[2].toInt() : 1;
                int lower = a.size() > 3 && !a[3].isEmpty() ? a[3].toInt() : 9;
                // The LiveRange is handed to the insertion; its start is read back afterwards to
                // find the new table.
                insertTableOfContents(m, span, upper, lower);
                // The new table is found by its start position: a range starting at 120 yields the
                // table whose span starts at 120. If none does, Add raises.
                auto tocs = tablesOfContents(m);
                for (std::size_t i = 0; i < tocs.size(); ++i)
                    if (tocs[i].span.start == span.start)
                        return ObjectPtr(std::make_shared<TableOfContentsObject>(self.doc_, i));
                throw AutomationError("Add: the table of contents could not be made");
            });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    DocPtr doc_;
};

// ---------------------------------------------------------------- editors

class EditorObject : public Object {
public:
    // id_ is the identifier of one editable range in the main story; the range's editor is looked
    // up by that id at each call.
    EditorObject(DocPtr d, std::string id) : doc_(std::move(d)), id_(std::move(id)) {}
    std::string typeName() const override { return "Editor"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<EditorObject> table = [] {
            MemberTable<EditorObject> t;
            t.method("Delete", [](EditorObject& self, const Args&) -> Variant {
                DocumentModel& m = self.doc_->model();
                DocumentModel::Edit edit(m);
                edit.keepsPositions();  // range markers take no positions
                // Raises when no editable range has this id any more, for example after
                // DeleteAllEditableRanges.
                if (!removeEditableRange(m.story(), self.id_)) throw AutomationError("the editor no longer exists");
                return std::int32_t(0);
            });
            t.property("ID", [](EditorObject& self, const Args&) -> Variant {
                std::string editor = self.editor();
                // An empty editor means the range is open to everyone, which reads as ID "-1" and
                // Name "Everyone".
                return editor.empty() ? std::string("-1") : editor;
            });
            t.property("Name", [](EditorObject& self, const Args&) -> Variant {
                std::string editor = self.editor();
                return editor.empty() ? std::string("Everyone") : editor;
            });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    // Who the range is open to ("" for everyone); raises when it is gone.
    std::string editor() {
        // Linear search over the story's editable ranges; the first with a matching id answers.
        for (auto& e : editableRanges(doc_->model().story()))
            if (e.id == id_) return e.editor;
        throw AutomationError("the editor no longer exists");
    }
    DocPtr doc_;
    std::string id_;
};

class EditorsObject : public Object {
public:
    // Editors of a range. range_ is the shared LiveRange of the Range object, and its start and
    // end are read at each call rather than copied at construction.
    EditorsObject(DocPtr d, std::shared_ptr<LiveRange> r) : doc_(std::move(d)), range_(std::move(r)) {}
    std::string typeName() const override { return "Editors"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<EditorsObject> table = [] {
            MemberTable<EditorsObject> t;
            t.property("Count", [](EditorsObject& self, const Args& a) -> Variant {
                expectArgs(a, 0, 0, "Count");
                // Counts the editable ranges found at the current bounds of the range.
                return std::int32_t(self.here().size());
            });
            t.property("Item", [](EditorsObject& self, const Args& a) -> Variant {
                auto list = self.here();
                // The list is fetched once, so the checked index and the id it yields come from
                // the same snapshot.
                return ObjectPtr(std::make_shared<EditorObject>(self.doc_, list[indexArg(a, list.size(), "Item")].id));
            });
            t.method("Add", [](EditorsObject& self, const Args& a) -> Variant {
                expectArgs(a, 1, 1, "Add");
                // Only kEditorEveryone is accepted; a named user raises.
                if (a[0].toInt() != kEditorEveryone)
                    throw AutomationError("Add: only everyone (-1) can be given editing rights here");
                DocumentModel& m = self.doc_->model();
                Pos s = self.range_->start, e = self.range_->end;
                // The range bounds are clipped to the document before the edit starts, so a range
                // past the end still adds markers within the story.
                m.clip(s, e);
                DocumentModel::Edit edit(m);
                edit.keepsPositions();
                // The new range's id is what the returned Editor object keeps for its later
                // lookups.
                std::string id = addEditableRange(m.story(), s, e, "everyone");
                return ObjectPtr(std::make_shared<EditorObject>(self.doc_, id));
            });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    // Editable ranges that editableRangesAt reports for the range's current start and end.
    std::vector<EditableRange> here() { return editableRangesAt(doc_->model().story(), range_->start, range_->end); }
    DocPtr doc_;
    std::shared_ptr<LiveRange> range_;
};

// ---------------------------------------------------------------- window, bars, dialogs

// A true/false setting of the window state, read and written as a property.
template <class T>
void flagProperty(MemberTable<T>& t, std::string_view name, bool WindowState::*flag) {
    // Binds a WindowState bool, through a pointer to member, as a read-write property. T must
    // offer state() returning the shared WindowState, as WindowObject and
    // XmlSchemaReferencesObject do.
    t.property(
        name, [flag](T& self, const Args&) -> Variant { return (*self.state()).*flag; },
        [flag](T& self, const Variant& v, const Args&) { (*self.state()).*flag = v.toBool(); });
}

class ZoomObject : public Object {
public:
    explicit ZoomObject(std::shared_ptr<WindowState> s) : s_(std::move(s)) {}
    std::string typeName() const override { return "Zoom"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<ZoomObject> table = [] {
            MemberTable<ZoomObject> t;
            t.property(
                "Percentage", [](ZoomObject& self, const Args&) -> Variant { return std::int32_t(self.s_->zoomPercentage); },
                [](ZoomObject& self, const Variant& v, const Args&) {
                    // Accepts 10 to 500. Setting a percentage also resets PageFit to none, so a
                    // later read of PageFit reflects the explicit zoom.
                    int value = v.toInt();
                    if (value < 10 || value > 500)
                        throw AutomationError("Percentage: the value is out of range (10 to 500)");
                    self.s_->zoomPercentage = value;
                    self.s_->pageFit = wd::kPageFitNone;
                });
            t.property(
                "PageFit", [](ZoomObject& self, const Args&) -> Variant { return std::int32_t(self.s_->pageFit); },
                [](ZoomObject& self, const Variant& v, const Args&) {
                    int value = v.toInt();
                    // Any value from wd::kPageFitNone to wd::kPageFitTextFit is stored; the
                    // percentage is left as it was.
                    if (value < wd::kPageFitNone || value > wd::kPageFitTextFit)
                        throw AutomationError("PageFit: the value is out of range");
                    self.s_->pageFit = value;
                });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    std::shared_ptr<WindowState> s_;
};

class ViewObject : public Object {
public:
    explicit ViewObject(std::shared_ptr<WindowState> s) : s_(std::move(s)) {}
    std::string typeName() const override { return "View"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<ViewObject> table = [] {
            MemberTable<ViewObject> t;
            // Zoom objects share the window state, so a percentage set through one is read through
            // any other.
            t.property("Zoom", [](ViewObject& self, const Args&) -> Variant {
                return ObjectPtr(std::make_shared<ZoomObject>(self.s_));
            });
            // Accepted and read back as the normal view: there is one way of showing pages.
            for (std::string_view name : {"SplitSpecial", "Type"})
                t.property(
                    name, [](ViewObject&, const Args&) -> Variant { return std::int32_t(0); },
                    [](ViewObject&, const Variant&, const Args&) {});
            // SplitSpecial and Type take any value and discard it, and always read 0.
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    std::shared_ptr<WindowState> s_;
};

class WindowObject : public Object {
public:
    explicit WindowObject(std::shared_ptr<WindowState> s) : s_(std::move(s)) {}
    std::string typeName() const override { return "Window"; }
    // Exposed for flagProperty, which reads the flags through it.
    const std::shared_ptr<WindowState>& state() const { return s_; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<WindowObject> table = [] {
            MemberTable<WindowObject> t;
            t.property("View", [](WindowObject& self, const Args&) -> Variant {
                return ObjectPtr(std::make_shared<ViewObject>(self.s_));
            });
            flagProperty(t, "DocumentMap", &WindowState::documentMap);
            // Accepted and discarded; always reads 0.
            t.property(
                "ShowSourceDocuments", [](WindowObject&, const Args&) -> Variant { return std::int32_t(0); },
                [](WindowObject&, const Variant&, const Args&) {});
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    std::shared_ptr<WindowState> s_;
};

class CommandBarObject : public Object {
public:
    CommandBarObject(std::shared_ptr<WindowState> s, std::size_t i) : s_(std::move(s)), i_(i) {}
    std::string typeName() const override { return "CommandBar"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<CommandBarObject> table = [] {
            MemberTable<CommandBarObject> t;
            t.property(
                "Enabled",
                [](CommandBarObject& self, const Args&) -> Variant {
                    // i_ was checked against commandBarsEnabled's size when Item made this object;
                    // the flag lives in the shared window state.
                    return static_cast<bool>(self.s_->commandBarsEnabled[self.i_]);
                },
                [](CommandBarObject& self, const Variant& v, const Args&) {
                    self.s_->commandBarsEnabled[self.i_] = v.toBool();
                });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    std::shared_ptr<WindowState> s_;
    std::size_t i_;
};

class CommandBarsObject : public Object {
public:
    explicit CommandBarsObject(std::shared_ptr<WindowState> s) : s_(std::move(s)) {}
    std::string typeName() const override { return "CommandBars"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<CommandBarsObject> table = [] {
            MemberTable<CommandBarsObject> t;
            t.property("Count", [](CommandBarsObject& self, const Args&) -> Variant {
                return std::int32_t(self.s_->commandBarsEnabled.size());
            });
            t.property("Item", [](CommandBarsObject& self, const Args& a) -> Variant {
                // Item checks the one-based index against the current number of command bar flags.
                return ObjectPtr(std::make_shared<CommandBarObject>(
                    self.s_, indexArg(a, self.s_->commandBarsEnabled.size(), "Item")));
            });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    std::shared_ptr<WindowState> s_;
};

class XmlSchemaReferencesObject : public Object {
public:
    explicit XmlSchemaReferencesObject(std::shared_ptr<WindowState> s) : s_(std::move(s)) {}
    std::string typeName() const override { return "XMLSchemaReferences"; }
    const std::shared_ptr<WindowState>& state() const { return s_; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<XmlSchemaReferencesObject> table = [] {
            MemberTable<XmlSchemaReferencesObject> t;
            // No schema is ever attached, so Count is always 0 while the four flags are kept in
            // the window state.
            t.property("Count", [](XmlSchemaReferencesObject&, const Args&) -> Variant { return std::int32_t(0); });
            flagProperty(t, "AutomaticValidation", &WindowState::automaticValidation);
            flagProperty(t, "IgnoreMixedContent", &WindowState::ignoreMixedContent);
            flagProperty(t, "AllowSaveAsXMLWithoutValidation", &WindowState::allowSaveAsXmlWithoutValidation);
            flagProperty(t, "ShowPlaceholderText", &WindowState::showPlaceholderText);
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    std::shared_ptr<WindowState> s_;
};

class DialogObject : public Object {
public:
    // id_ is any integer passed to Dialogs.Item; it is not checked against a known list.
    explicit DialogObject(int id) : id_(id) {}
    std::string typeName() const override { return "Dialog"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<DialogObject> table = [] {
            MemberTable<DialogObject> t;
            // Headless there is nobody to answer: the dialog returns as cancelled.
            for (std::string_view name : {"Show", "Display"})
                t.method(name, [](DialogObject&, const Args&) -> Variant { return std::int32_t(0); });
            // Type answers the same number that was given to Item.
            t.property("Type", [](DialogObject& self, const Args&) -> Variant { return std::int32_t(self.id_); });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }

private:
    int id_;
};

class DialogsObject : public Object {
public:
    std::string typeName() const override { return "Dialogs"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        static const MemberTable<DialogsObject> table = [] {
            MemberTable<DialogsObject> t;
            t.property("Item", [](DialogsObject&, const Args& a) -> Variant {
                expectArgs(a, 1, 1, "Item");
                // Any integer makes a dialog; exactly one argument is required.
                return ObjectPtr(std::make_shared<DialogObject>(argInt(a, 0)));
            });
            return t;
        }();
        return table.dispatch(*this, n, kind, a, r);
    }
};


} // namespace

// Created lazily on first request and kept afterwards, so every window-related object of one
// document shares this state.
const std::shared_ptr<WindowState>& DocumentObject::windowState() {
    if (!window_) window_ = std::make_shared<WindowState>();
    return window_;
}

// Handles the document members with layout meaning, with n already lower-cased. It returns false
// for any other name so the caller can try its other handlers.
bool dispatchDocumentLayout(const DocPtr& doc, const std::string& n, CallKind kind, const Args& a, Variant& r) {
    DocumentModel& m = doc->model();
    if (n == "sections") { r = ObjectPtr(std::make_shared<SectionsObject>(doc)); return true; }
    if (n == "tablesofcontents") { r = ObjectPtr(std::make_shared<TablesOfContentsObject>(doc)); return true; }
    if (n == "protectiontype") {
        // Read-only. When there is no settings part, settingsRoot(m, false) creates none and the
        // type reads as kNoProtection.
        if (kind == CallKind::Put) throw AutomationError("property protectiontype is read-only");
        pugi::xml_node s = settingsRoot(m, false);
        r = std::int32_t(s ? protectionType(s) : kNoProtection);
        return true;
    }
    if (n == "protect") {
        // Takes one to five arguments. The type is first and the password third; the second,
        // fourth and fifth are accepted but not read. An empty password argument counts as "".
        expectArgs(a, 1, 5, "Protect");
        int type = argInt(a, 0);
        std::string password = a.size() > 2 && !a[2].isEmpty() ? a[2].toText() : "";
        DocumentModel::Edit edit(m);
        edit.keepsPositions();  // the settings part
        edit.keepsIds();
        try {
            // The settings part is created if needed. A ProtectionError is rethrown as an
            // AutomationError carrying the same message.
            protectSettings(settingsRoot(m, true), type, password);
        } catch (const ProtectionError& e) {
            throw AutomationError(e.what());
        }
        r = Variant();
        return true;
    }
    if (n == "unprotect") {
        expectArgs(a, 0, 1, "Unprotect");
        DocumentModel::Edit edit(m);
        edit.keepsPositions();
        edit.keepsIds();
        // Without a settings part there is no protection to remove, so Unprotect succeeds and
        // changes nothing.
        pugi::xml_node s = settingsRoot(m, false);
        if (s) {
            try {
                unprotectSettings(s, a.empty() || a[0].isEmpty() ? "" : a[0].toText());
            } catch (const ProtectionError& e) {
                throw AutomationError(e.what());
            }
        }
        r = Variant();
        return true;
    }
    if (n == "deletealleditableranges") {
        expectArgs(a, 0, 1, "DeleteAllEditableRanges");
        // With no argument, ranges for everyone are removed.
        int editor = a.empty() ? kEditorEveryone : argInt(a, 0);
        DocumentModel::Edit edit(m);
        edit.keepsPositions();
        removeEditableRanges(m.story(), editor);
        r = Variant();
        return true;
    }
    // Reached only for names not handled above. The window state is created here even when the
    // name turns out to be unknown and false is returned.
    auto state = doc->windowState();
    if (n == "activewindow") { r = ObjectPtr(std::make_shared<WindowObject>(state)); return true; }
    if (n == "commandbars") { r = ObjectPtr(std::make_shared<CommandBarsObject>(state)); return true; }
    if (n == "xmlschemareferences") { r = ObjectPtr(std::make_shared<XmlSchemaReferencesObject>(state)); return true; }
    // Maps each XML flag name to its field in the window state; any other name leaves flag null.
    bool* flag = n == "xmlsavedataonly"         ? &state->xmlSaveDataOnly
                 : n == "xmlusexsltwhensaving"  ? &state->xmlUseXsltWhenSaving
                 : n == "xmlhidenamespaces"     ? &state->xmlHideNamespaces
                 : n == "xmlshowadvancederrors" ? &state->xmlShowAdvancedErrors
                                                : nullptr;
    if (flag) {
        // A put takes its value from the last argument; a get returns the stored flag.
        if (kind == CallKind::Put) *flag = a.back().toBool();
        else r = *flag;
        return true;
    }
    if (n == "xmlsavethroughxslt") {
        // The stored text is returned as set, with no check that it names anything.
        if (kind == CallKind::Put) state->xmlSaveThroughXslt = a.back().toText();
        else r = state->xmlSaveThroughXslt;
        return true;
    }
    return false;
}

// Range members with layout meaning. The call kind is not consulted, so a put on these names
// behaves like a get.
bool dispatchRangeLayout(const DocPtr& doc, const std::shared_ptr<LiveRange>& range, const std::string& n,
                         CallKind, const Args& a, Variant& r) {
    DocumentModel& m = doc->model();
    if (n == "insertbreak") {
        expectArgs(a, 0, 1, "InsertBreak");
        // With no argument a page break is inserted. Besides that only a next-page section break
        // is supported, and every other type raises.
        int type = argIntOr(a, 0, wd::kPageBreak);
        if (type == wd::kPageBreak) insertPageBreak(m, *range);
        else if (type == wd::kSectionBreakNextPage) insertSectionBreak(m, *range);
        else throw AutomationError("InsertBreak: this kind of break is not supported");
        r = Variant();
        return true;
    }
    // The Editors object shares this range's LiveRange, so it follows later changes to the range's
    // bounds.
    if (n == "editors") { r = ObjectPtr(std::make_shared<EditorsObject>(doc, range)); return true; }
    return false;
}

bool dispatchApplicationLayout(Application& app, const std::string& n, CallKind, const Args& a, Variant& r) {
    // Each call makes a new Dialogs object; it holds no state.
    if (n == "dialogs") { r = ObjectPtr(std::make_shared<DialogsObject>()); return true; }
    if (n == "printout") {
        (void)a;
        // PrintOut ignores its arguments, requires an open document and only records the request
        // through notePrintOut.
        if (!app.activeDocument()) throw AutomationError("PrintOut: no document is open");
        app.notePrintOut();
        r = Variant();
        return true;
    }
    if (n == "activewindow") {
        auto d = app.activeDocument();
        if (!d) throw AutomationError("no document is open");
        // The application's active window is the active document's window, so it shares that
        // document's window state with Document.ActiveWindow.
        r = ObjectPtr(std::make_shared<WindowObject>(d->windowState()));
        return true;
    }
    return false;
}

} // namespace bb::wp
