#include "platform/wordproc/layout_objects.h"

#include <map>

#include "platform/wordproc/protection.h"
#include "platform/wordproc/sections.h"
#include "platform/wordproc/toc.h"

namespace bb::wp {

namespace {

using DocPtr = std::shared_ptr<DocumentObject>;

std::size_t indexArg(const Args& a, std::size_t count, std::string_view member) {
    expectArgs(a, 1, 1, member);
    std::int32_t i = argInt(a, 0);
    if (i < 1 || static_cast<std::size_t>(i) > count)
        throw AutomationError(std::string(member) + ": the requested member of the collection does not exist");
    return static_cast<std::size_t>(i - 1);
}

pugi::xml_node settingsRoot(DocumentModel& m, bool create) {
    Package& pkg = m.package();
    std::string part = pkg.relatedPart(pkg.mainDocumentPart(), rel::kSettings);
    if ((part.empty() || !pkg.hasPart(part)) && create) {
        // requestFieldUpdate makes the part; the flag it sets is taken back.
        requestFieldUpdate(pkg);
        part = pkg.relatedPart(pkg.mainDocumentPart(), rel::kSettings);
        pugi::xml_node root = pkg.xml(part).document_element();
        if (auto u = settingsChild(root, "updateFields", false)) root.remove_child(u);
    }
    if (part.empty() || !pkg.hasPart(part)) return {};
    return pkg.xml(part).document_element();
}

// The style id a header or footer paragraph gets for a built-in identifier
// or a style name.
std::string headerStyleId(DocumentModel& m, const Variant& v) {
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
    if (part.empty() || !pkg.hasPart(part)) return "";
    pugi::xml_node root = pkg.xml(part).document_element();
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (auto s : root.children("w:style"))
        if (lower(s.child("w:name").attribute("w:val").value()) == lower(name) ||
            lower(s.attribute("w:styleId").value()) == lower(name))
            return s.attribute("w:styleId").value();
    if (name != "header" && name != "footer") throw AutomationError("the style " + name + " does not exist");
    // Word's definition of the built-in style.
    std::string id = name == "header" ? "Header" : "Footer";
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
    HeaderFooterRange(DocPtr d, std::size_t s, HeaderFooterKind k) : doc_(std::move(d)), section_(s), kind_(k) {}
    std::string typeName() const override { return "Range"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        DocumentModel& m = doc_->model();
        auto part = [&](bool create) { return shownPart(m, section_, kind_, create); };
        const std::string defaultStyle = kind_ == HeaderFooterKind::Header ? "header" : "footer";
        if (n == "text") {
            if (kind == CallKind::Put) {
                DocumentModel::Edit edit(m);
                edit.keepsPositions();  // a header or footer, not the main story
                std::string p = part(true);
                std::string style = headerStyleId(m, Variant(defaultStyle));
                // Word keeps the first paragraph's style when text is replaced.
                pugi::xml_node first = m.package().xml(p).document_element().select_node(".//w:p").node();
                if (auto ps = first.child("w:pPr").child("w:pStyle")) style = ps.attribute("w:val").value();
                setHeaderFooterText(m, p, a.back().toText(), style);
            } else {
                std::string t = headerFooterText(m, part(false));
                r = t.empty() ? std::string("\r") : t;
            }
            return true;
        }
        if (n == "start") { r = std::int32_t(0); return true; }
        if (n == "end") {
            r = std::int32_t(utf8ToUtf16Length(headerFooterText(m, part(false))));
            return true;
        }
        if (n == "style" && kind == CallKind::Put) {
            DocumentModel::Edit edit(m);
            edit.keepsPositions();
            edit.keepsIds();
            std::string style = headerStyleId(m, a.back());
            if (!style.empty()) setHeaderFooterStyle(m, part(true), style);
            return true;
        }
        if (n == "delete") {
            std::string p = part(false);
            if (!p.empty()) {
                DocumentModel::Edit edit(m);
                edit.keepsPositions();
                setHeaderFooterText(m, p, "", headerStyleId(m, Variant(defaultStyle)));
            }
            r = std::int32_t(0);
            return true;
        }
        return false;
    }

private:
    static std::size_t utf8ToUtf16Length(const std::string& s) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
        }
        return n;
    }
    DocPtr doc_;
    std::size_t section_;
    HeaderFooterKind kind_;
};

class PageNumbersObject : public Object {
public:
    PageNumbersObject(DocPtr d, std::size_t s, HeaderFooterKind k) : doc_(std::move(d)), section_(s), kind_(k) {}
    std::string typeName() const override { return "PageNumbers"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        DocumentModel& m = doc_->model();
        if (n == "restartnumberingatsection") {
            if (kind == CallKind::Put) {
                {
                    DocumentModel::Edit edit(m);
                    edit.keepsPositions();  // section properties take no positions
                    edit.keepsIds();
                    setRestartNumbering(m, section_, a.back().toBool());
                }
                // The page numbers a table of contents shows follow the new numbering.
                for (std::size_t i = 0, n = tablesOfContents(m).size(); i < n; ++i) updateTocPageNumbers(m, i);
            } else {
                r = restartsNumbering(m, section_);
            }
            return true;
        }
        if (n == "add") {
            expectArgs(a, 0, 2, "Add");
            int align = argIntOr(a, 0, 2);
            if (align < 0 || align > 4) throw AutomationError("Add: bad page number alignment");
            DocumentModel::Edit edit(m);
            edit.keepsPositions();
            std::string style = headerStyleId(m, Variant(kind_ == HeaderFooterKind::Header ? "header" : "footer"));
            addPageNumber(m, shownPart(m, section_, kind_, true), align, style);
            r = ObjectPtr(shared_from_this());
            return true;
        }
        if (n == "count") {
            r = std::int32_t(pageNumberCount(m, shownPart(m, section_, kind_, false)));
            return true;
        }
        return false;
    }

private:
    DocPtr doc_;
    std::size_t section_;
    HeaderFooterKind kind_;
};

class HeaderFooterObject : public Object {
public:
    HeaderFooterObject(DocPtr d, std::size_t s, HeaderFooterKind k) : doc_(std::move(d)), section_(s), kind_(k) {}
    std::string typeName() const override { return "HeaderFooter"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        DocumentModel& m = doc_->model();
        if (n == "range") { r = ObjectPtr(std::make_shared<HeaderFooterRange>(doc_, section_, kind_)); return true; }
        if (n == "pagenumbers") { r = ObjectPtr(std::make_shared<PageNumbersObject>(doc_, section_, kind_)); return true; }
        if (n == "linktoprevious") {
            if (kind == CallKind::Put) {
                DocumentModel::Edit edit(m);
                edit.keepsPositions();  // references in the sections' properties take no positions
                setLinkedToPrevious(m, section_, kind_, a.back().toBool());
            } else {
                r = linkedToPrevious(m, section_, kind_);
            }
            return true;
        }
        if (n == "exists") { r = true; return true; }
        if (n == "isheader") { r = kind_ == HeaderFooterKind::Header; return true; }
        if (n == "index") { r = std::int32_t(1); return true; }
        return false;
    }

private:
    DocPtr doc_;
    std::size_t section_;
    HeaderFooterKind kind_;
};

class HeadersFootersObject : public Object {
public:
    HeadersFootersObject(DocPtr d, std::size_t s, HeaderFooterKind k) : doc_(std::move(d)), section_(s), kind_(k) {}
    std::string typeName() const override { return "HeadersFooters"; }

protected:
    bool dispatch(const std::string& n, CallKind, const Args& a, Variant& r) override {
        if (n == "count") { r = std::int32_t(1); return true; }
        if (n == "item") {
            expectArgs(a, 1, 1, "Item");
            // Only the primary header or footer (1) is kept apart; first-page
            // and even-page ones are not made by this engine.
            if (argInt(a, 0) != 1) throw AutomationError("Item: only the primary header or footer (1) is available");
            r = ObjectPtr(std::make_shared<HeaderFooterObject>(doc_, section_, kind_));
            return true;
        }
        return false;
    }

private:
    DocPtr doc_;
    std::size_t section_;
    HeaderFooterKind kind_;
};

class SectionObject : public Object {
public:
    SectionObject(DocPtr d, std::size_t i) : doc_(std::move(d)), index_(i) {}
    std::string typeName() const override { return "Section"; }

protected:
    bool dispatch(const std::string& n, CallKind, const Args&, Variant& r) override {
        if (n == "headers") { r = ObjectPtr(std::make_shared<HeadersFootersObject>(doc_, index_, HeaderFooterKind::Header)); return true; }
        if (n == "footers") { r = ObjectPtr(std::make_shared<HeadersFootersObject>(doc_, index_, HeaderFooterKind::Footer)); return true; }
        if (n == "index") { r = std::int32_t(index_ + 1); return true; }
        if (n == "range") {
            auto spans = sectionSpans(doc_->model().story());
            if (index_ >= spans.size()) throw AutomationError("the section no longer exists");
            r = doc_->range(spans[index_].start, spans[index_].end);
            return true;
        }
        return false;
    }

private:
    DocPtr doc_;
    std::size_t index_;
};

class SectionsObject : public Object {
public:
    explicit SectionsObject(DocPtr d) : doc_(std::move(d)) {}
    std::string typeName() const override { return "Sections"; }

protected:
    bool dispatch(const std::string& n, CallKind, const Args& a, Variant& r) override {
        std::size_t count = doc_->model().sectionProperties().size();
        if (n == "count") { expectArgs(a, 0, 0, "Count"); r = std::int32_t(count); return true; }
        if (n == "item") { r = ObjectPtr(std::make_shared<SectionObject>(doc_, indexArg(a, count, "Item"))); return true; }
        if (n == "first") { r = ObjectPtr(std::make_shared<SectionObject>(doc_, 0)); return true; }
        if (n == "last") { r = ObjectPtr(std::make_shared<SectionObject>(doc_, count - 1)); return true; }
        return false;
    }

private:
    DocPtr doc_;
};

// ---------------------------------------------------------------- tables of contents

class TableOfContentsObject : public Object {
public:
    TableOfContentsObject(DocPtr d, std::size_t i) : doc_(std::move(d)), index_(i) {}
    std::string typeName() const override { return "TableOfContents"; }

protected:
    bool dispatch(const std::string& n, CallKind, const Args&, Variant& r) override {
        DocumentModel& m = doc_->model();
        auto tocs = tablesOfContents(m);
        if (index_ >= tocs.size()) throw AutomationError("the table of contents no longer exists");
        if (n == "range") { r = doc_->range(tocs[index_].span.start, tocs[index_].span.end); return true; }
        if (n == "updatepagenumbers") {
            updateTocPageNumbers(m, index_);
            r = std::int32_t(0);
            return true;
        }
        if (n == "update") {
            LiveRange span{tocs[index_].span.start, tocs[index_].span.end};
            insertTableOfContents(m, span);
            r = std::int32_t(0);
            return true;
        }
        if (n == "delete") {
            LiveRange span{tocs[index_].span.start, tocs[index_].span.end};
            m.remove(span);
            r = std::int32_t(0);
            return true;
        }
        return false;
    }

private:
    DocPtr doc_;
    std::size_t index_;
};

class TablesOfContentsObject : public Object {
public:
    explicit TablesOfContentsObject(DocPtr d) : doc_(std::move(d)) {}
    std::string typeName() const override { return "TablesOfContents"; }

protected:
    bool dispatch(const std::string& n, CallKind, const Args& a, Variant& r) override {
        DocumentModel& m = doc_->model();
        if (n == "count") { expectArgs(a, 0, 0, "Count"); r = std::int32_t(tablesOfContents(m).size()); return true; }
        if (n == "item") {
            r = ObjectPtr(std::make_shared<TableOfContentsObject>(doc_, indexArg(a, tablesOfContents(m).size(), "Item")));
            return true;
        }
        if (n == "add") {
            if (a.empty()) throw AutomationError("Add: a range is required");
            ObjectPtr range = a[0].toObject();
            LiveRange span{range->get("Start").toInt(), range->get("End").toInt()};
            // UseHeadingStyles, UpperHeadingLevel, LowerHeadingLevel as Word takes them.
            int upper = a.size() > 2 && !a[2].isEmpty() ? a[2].toInt() : 1;
            int lower = a.size() > 3 && !a[3].isEmpty() ? a[3].toInt() : 9;
            insertTableOfContents(m, span, upper, lower);
            auto tocs = tablesOfContents(m);
            for (std::size_t i = 0; i < tocs.size(); ++i)
                if (tocs[i].span.start == span.start) {
                    r = ObjectPtr(std::make_shared<TableOfContentsObject>(doc_, i));
                    return true;
                }
            throw AutomationError("Add: the table of contents could not be made");
        }
        return false;
    }

private:
    DocPtr doc_;
};

// ---------------------------------------------------------------- editors

class EditorObject : public Object {
public:
    EditorObject(DocPtr d, std::string id) : doc_(std::move(d)), id_(std::move(id)) {}
    std::string typeName() const override { return "Editor"; }

protected:
    bool dispatch(const std::string& n, CallKind, const Args&, Variant& r) override {
        DocumentModel& m = doc_->model();
        if (n == "delete") {
            DocumentModel::Edit edit(m);
            edit.keepsPositions();  // range markers take no positions
            if (!removeEditableRange(m.story(), id_)) throw AutomationError("the editor no longer exists");
            r = std::int32_t(0);
            return true;
        }
        if (n == "id" || n == "name") {
            for (auto& e : editableRanges(m.story()))
                if (e.id == id_) {
                    r = e.editor.empty() ? (n == "id" ? std::string("-1") : std::string("Everyone")) : e.editor;
                    return true;
                }
            throw AutomationError("the editor no longer exists");
        }
        return false;
    }

private:
    DocPtr doc_;
    std::string id_;
};

class EditorsObject : public Object {
public:
    EditorsObject(DocPtr d, std::shared_ptr<LiveRange> r) : doc_(std::move(d)), range_(std::move(r)) {}
    std::string typeName() const override { return "Editors"; }

protected:
    bool dispatch(const std::string& n, CallKind, const Args& a, Variant& r) override {
        DocumentModel& m = doc_->model();
        auto here = [&] { return editableRangesAt(m.story(), range_->start, range_->end); };
        if (n == "count") { expectArgs(a, 0, 0, "Count"); r = std::int32_t(here().size()); return true; }
        if (n == "item") {
            auto list = here();
            r = ObjectPtr(std::make_shared<EditorObject>(doc_, list[indexArg(a, list.size(), "Item")].id));
            return true;
        }
        if (n == "add") {
            expectArgs(a, 1, 1, "Add");
            if (a[0].toInt() != kEditorEveryone)
                throw AutomationError("Add: only everyone (-1) can be given editing rights here");
            Pos s = range_->start, e = range_->end;
            m.clip(s, e);
            DocumentModel::Edit edit(m);
            edit.keepsPositions();
            std::string id = addEditableRange(m.story(), s, e, "everyone");
            r = ObjectPtr(std::make_shared<EditorObject>(doc_, id));
            return true;
        }
        return false;
    }

private:
    DocPtr doc_;
    std::shared_ptr<LiveRange> range_;
};

// ---------------------------------------------------------------- window, bars, dialogs

class ZoomObject : public Object {
public:
    explicit ZoomObject(std::shared_ptr<WindowState> s) : s_(std::move(s)) {}
    std::string typeName() const override { return "Zoom"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        if (n == "percentage") {
            if (kind == CallKind::Put) {
                int v = a.back().toInt();
                if (v < 10 || v > 500) throw AutomationError("Percentage: the value is out of range (10 to 500)");
                s_->zoomPercentage = v;
                s_->pageFit = 0;
            } else {
                r = std::int32_t(s_->zoomPercentage);
            }
            return true;
        }
        if (n == "pagefit") {
            if (kind == CallKind::Put) {
                int v = a.back().toInt();
                if (v < 0 || v > 3) throw AutomationError("PageFit: the value is out of range");
                s_->pageFit = v;
            } else {
                r = std::int32_t(s_->pageFit);
            }
            return true;
        }
        return false;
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
        if (n == "zoom") { r = ObjectPtr(std::make_shared<ZoomObject>(s_)); return true; }
        if (n == "splitspecial" || n == "type") {
            if (kind != CallKind::Put) r = std::int32_t(0);
            (void)a;
            return true;
        }
        return false;
    }

private:
    std::shared_ptr<WindowState> s_;
};

class WindowObject : public Object {
public:
    explicit WindowObject(std::shared_ptr<WindowState> s) : s_(std::move(s)) {}
    std::string typeName() const override { return "Window"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        if (n == "view") { r = ObjectPtr(std::make_shared<ViewObject>(s_)); return true; }
        if (n == "documentmap") {
            if (kind == CallKind::Put) s_->documentMap = a.back().toBool();
            else r = s_->documentMap;
            return true;
        }
        if (n == "showsourcedocuments") {
            if (kind != CallKind::Put) r = std::int32_t(0);
            return true;
        }
        return false;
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
        if (n != "enabled") return false;
        if (kind == CallKind::Put) s_->commandBarsEnabled[i_] = a.back().toBool();
        else r = static_cast<bool>(s_->commandBarsEnabled[i_]);
        return true;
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
    bool dispatch(const std::string& n, CallKind, const Args& a, Variant& r) override {
        if (n == "count") { r = std::int32_t(s_->commandBarsEnabled.size()); return true; }
        if (n == "item") {
            r = ObjectPtr(std::make_shared<CommandBarObject>(s_, indexArg(a, s_->commandBarsEnabled.size(), "Item")));
            return true;
        }
        return false;
    }

private:
    std::shared_ptr<WindowState> s_;
};

class XmlSchemaReferencesObject : public Object {
public:
    explicit XmlSchemaReferencesObject(std::shared_ptr<WindowState> s) : s_(std::move(s)) {}
    std::string typeName() const override { return "XMLSchemaReferences"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& a, Variant& r) override {
        bool* flag = n == "automaticvalidation"                  ? &s_->automaticValidation
                     : n == "ignoremixedcontent"                 ? &s_->ignoreMixedContent
                     : n == "allowsaveasxmlwithoutvalidation"    ? &s_->allowSaveAsXmlWithoutValidation
                     : n == "showplaceholdertext"                ? &s_->showPlaceholderText
                                                                 : nullptr;
        if (n == "count") { r = std::int32_t(0); return true; }
        if (!flag) return false;
        if (kind == CallKind::Put) *flag = a.back().toBool();
        else r = *flag;
        return true;
    }

private:
    std::shared_ptr<WindowState> s_;
};

class DialogObject : public Object {
public:
    explicit DialogObject(int id) : id_(id) {}
    std::string typeName() const override { return "Dialog"; }

protected:
    bool dispatch(const std::string& n, CallKind, const Args&, Variant& r) override {
        // Headless there is nobody to answer: the dialog returns as cancelled.
        if (n == "show" || n == "display") { r = std::int32_t(0); return true; }
        if (n == "type") { r = std::int32_t(id_); return true; }
        return false;
    }

private:
    int id_;
};

class DialogsObject : public Object {
public:
    std::string typeName() const override { return "Dialogs"; }

protected:
    bool dispatch(const std::string& n, CallKind, const Args& a, Variant& r) override {
        if (n != "item") return false;
        expectArgs(a, 1, 1, "Item");
        r = ObjectPtr(std::make_shared<DialogObject>(argInt(a, 0)));
        return true;
    }
};


} // namespace

const std::shared_ptr<WindowState>& DocumentObject::windowState() {
    if (!window_) window_ = std::make_shared<WindowState>();
    return window_;
}

bool dispatchDocumentLayout(const DocPtr& doc, const std::string& n, CallKind kind, const Args& a, Variant& r) {
    DocumentModel& m = doc->model();
    if (n == "sections") { r = ObjectPtr(std::make_shared<SectionsObject>(doc)); return true; }
    if (n == "tablesofcontents") { r = ObjectPtr(std::make_shared<TablesOfContentsObject>(doc)); return true; }
    if (n == "protectiontype") {
        if (kind == CallKind::Put) throw AutomationError("property protectiontype is read-only");
        pugi::xml_node s = settingsRoot(m, false);
        r = std::int32_t(s ? protectionType(s) : kNoProtection);
        return true;
    }
    if (n == "protect") {
        expectArgs(a, 1, 5, "Protect");
        int type = argInt(a, 0);
        std::string password = a.size() > 2 && !a[2].isEmpty() ? a[2].toText() : "";
        DocumentModel::Edit edit(m);
        edit.keepsPositions();  // the settings part
        edit.keepsIds();
        try {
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
        int editor = a.empty() ? kEditorEveryone : argInt(a, 0);
        DocumentModel::Edit edit(m);
        edit.keepsPositions();
        removeEditableRanges(m.story(), editor);
        r = Variant();
        return true;
    }
    auto state = doc->windowState();
    if (n == "activewindow") { r = ObjectPtr(std::make_shared<WindowObject>(state)); return true; }
    if (n == "commandbars") { r = ObjectPtr(std::make_shared<CommandBarsObject>(state)); return true; }
    if (n == "xmlschemareferences") { r = ObjectPtr(std::make_shared<XmlSchemaReferencesObject>(state)); return true; }
    bool* flag = n == "xmlsavedataonly"         ? &state->xmlSaveDataOnly
                 : n == "xmlusexsltwhensaving"  ? &state->xmlUseXsltWhenSaving
                 : n == "xmlhidenamespaces"     ? &state->xmlHideNamespaces
                 : n == "xmlshowadvancederrors" ? &state->xmlShowAdvancedErrors
                                                : nullptr;
    if (flag) {
        if (kind == CallKind::Put) *flag = a.back().toBool();
        else r = *flag;
        return true;
    }
    if (n == "xmlsavethroughxslt") {
        if (kind == CallKind::Put) state->xmlSaveThroughXslt = a.back().toText();
        else r = state->xmlSaveThroughXslt;
        return true;
    }
    return false;
}

bool dispatchRangeLayout(const DocPtr& doc, const std::shared_ptr<LiveRange>& range, const std::string& n,
                         CallKind, const Args& a, Variant& r) {
    DocumentModel& m = doc->model();
    if (n == "insertbreak") {
        expectArgs(a, 0, 1, "InsertBreak");
        int type = argIntOr(a, 0, 7);
        if (type == 7) insertPageBreak(m, *range);
        else if (type == 2) insertSectionBreak(m, *range);
        else throw AutomationError("InsertBreak: this kind of break is not supported");
        r = Variant();
        return true;
    }
    if (n == "editors") { r = ObjectPtr(std::make_shared<EditorsObject>(doc, range)); return true; }
    return false;
}

bool dispatchApplicationLayout(Application& app, const std::string& n, CallKind, const Args& a, Variant& r) {
    if (n == "dialogs") { r = ObjectPtr(std::make_shared<DialogsObject>()); return true; }
    if (n == "printout") {
        (void)a;
        if (!app.activeDocument()) throw AutomationError("PrintOut: no document is open");
        app.notePrintOut();
        r = Variant();
        return true;
    }
    if (n == "activewindow") {
        auto d = app.activeDocument();
        if (!d) throw AutomationError("no document is open");
        r = ObjectPtr(std::make_shared<WindowObject>(d->windowState()));
        return true;
    }
    return false;
}

} // namespace bb::wp
