/*
 * Connects the range automation calls to the style model and the formatting objects. Style values
 * from scripts are resolved to style ids, adding missing built-in styles on the way, and handed to
 * DocumentModel to apply. Font and ParagraphFormat objects of a range sit over RangeFormatTarget,
 * which reads and writes the runs or paragraphs that the Story finds for the live range's current
 * start and end, so a held object follows later edits. Each formatting write ends in formatted();
 * style objects reach it through a callback that holds the document weakly.
 */
#include "platform/wordproc/style_adapter.h"

#include "platform/wordproc/formatting.h"
#include "platform/wordproc/styles.h"

#include <string_view>

namespace bb::wp {
namespace {

// Aliasing constructor: the result points at the document's package but shares ownership of the
// whole DocumentModel, so a style object holding it keeps the document alive and the pointer
// valid.
std::shared_ptr<Package> packageOf(const std::shared_ptr<DocumentModel>& doc) {
    return std::shared_ptr<Package>(doc, &doc->package());
}

// A style definition or run and paragraph properties changed: no position
// moved and no id was handed out.
void formatted(DocumentModel& doc) {
    DocumentModel::Edit edit(doc);
    edit.keepsPositions();
    edit.keepsIds();
}

// The callback holds the document weakly, so style objects do not keep it alive; once the document
// is gone, a change notifies nothing.
std::function<void()> markChanged(const std::shared_ptr<DocumentModel>& doc) {
    std::weak_ptr<DocumentModel> weak = doc;
    return [weak] {
        if (auto d = weak.lock()) formatted(*d);
    };
}

// The style id a Range.Style value names, adding a built-in style the
// document lacks.
std::string resolve(Package& pkg, const Variant& v) {
    if (v.isObject()) {
        std::string id = styleIdOfObject(*v.toObject());
        if (id.empty()) throw AutomationError("a style is given by identifier, name or style object");
        return id;
    }
    // Numbers of any kind are truncated to an int; 0 and above raise, and a negative one such as
    // -2 yields the id of heading 1, which is added with its dependencies when missing.
    if (v.isInt() || v.isReal() || v.isBool()) {
        int id = v.toInt();
        if (id >= 0) throw AutomationError("no style has the identifier " + std::to_string(id));
        return ensureBuiltinStyle(pkg, id);
    }
    if (v.isText()) {
        std::string name = v.toText();
        if (pugi::xml_node s = findStyle(pkg, name)) return s.attribute("w:styleId").value();
        // Table rows found only by name carry identifier 0 and are skipped here, so a name like
        // Table Grid that the document lacks ends in the error below.
        if (const BuiltinStyle* b = builtinByName(name); b && b->id) return ensureBuiltinStyle(pkg, b->id);
        throw AutomationError("the style " + name + " does not exist");
    }
    throw AutomationError("a style is given by identifier, name or style object");
}

// The runs (for a font) or paragraphs (for a paragraph format) of a range.
class RangeFormatTarget : public FormatTarget {
public:
    // `font` picks runs and their character properties; otherwise paragraphs and their paragraph
    // properties. The range is held by pointer, so each call sees its current bounds.
    RangeFormatTarget(std::shared_ptr<DocumentModel> doc, std::shared_ptr<LiveRange> r, bool font)
        : doc_(std::move(doc)), r_(std::move(r)), font_(font) {}

    // Builds one property chain per run or paragraph, nearest source first: direct properties,
    // then the character style's chain, then the paragraph style's run properties and the document
    // defaults.
    std::vector<std::vector<pugi::xml_node>> readChains() override {
        std::vector<std::vector<pugi::xml_node>> out;
        Package& pkg = doc_->package();
        if (font_) {
            std::vector<pugi::xml_node> runs = runs_();
            if (runs.empty()) {
                // A collapsed range reads what the paragraph mark carries.
                pugi::xml_node p = doc_->story().locate(r_->start).para;
                // The mark's own w:rPr leads, ahead of the paragraph style chain.
                std::vector<pugi::xml_node> chain;
                if (auto m = p.child("w:pPr").child("w:rPr")) chain.push_back(m);
                paragraphRunChain(pkg, p, chain);
                out.push_back(std::move(chain));
                return out;
            }
            for (pugi::xml_node run : runs) {
                std::vector<pugi::xml_node> chain;
                pugi::xml_node rpr = run.child("w:rPr");
                if (rpr) chain.push_back(rpr);
                std::string charStyle = rpr.child("w:rStyle").attribute("w:val").value();
                if (!charStyle.empty())
                    for (auto s : styleChain(pkg, charStyle))
                        if (auto x = s.child("w:rPr")) chain.push_back(x);
                // Climbs from the run to its w:p, passing any wrapper elements between them, to
                // find the paragraph style.
                pugi::xml_node p = run.parent();
                while (p && std::string_view(p.name()) != "w:p") p = p.parent();
                paragraphRunChain(pkg, p, chain);
                out.push_back(std::move(chain));
            }
            return out;
        }
        // Paragraph format: the direct w:pPr first, then each style's w:pPr along w:basedOn, then
        // the document's paragraph defaults.
        for (pugi::xml_node p : paragraphs()) {
            std::vector<pugi::xml_node> chain;
            if (auto ppr = p.child("w:pPr")) chain.push_back(ppr);
            for (auto x : styleParagraphChain(pkg, Story::paragraphStyleId(p))) chain.push_back(x);
            out.push_back(std::move(chain));
        }
        return out;
    }

    // Nodes that a property write lands on, created when absent: a w:rPr per run, or a w:pPr per
    // paragraph.
    std::vector<pugi::xml_node> writeNodes() override {
        std::vector<pugi::xml_node> out;
        if (font_) {
            std::vector<pugi::xml_node> runs = runs_();
            for (pugi::xml_node run : runs) out.push_back(ensureRunProperties(run));
            // Paragraph marks inside the range take the font too, as in Word.
            Story& st = doc_->story();
            for (pugi::xml_node p : paragraphs()) {
                Span s = st.spanOf(p);
                // s.end is the position just after the mark, so the mark at s.end - 1 lies in
                // [start, end) exactly when this holds; for a paragraph spanning [0, 6), the range
                // [2, 6) takes its mark and [2, 5) does not.
                if (s.end <= r_->end && s.end > r_->start)
                    out.push_back(ensureRunProperties(ensureParagraphProperties(p)));
            }
            // Nothing matched, as for a collapsed range: the mark of the paragraph at the start
            // takes the formatting.
            if (out.empty())
                out.push_back(ensureRunProperties(ensureParagraphProperties(st.locate(r_->start).para)));
            return out;
        }
        for (pugi::xml_node p : paragraphs()) out.push_back(ensureParagraphProperties(p));
        return out;
    }

    void changed() override { formatted(*doc_); }

private:
    std::vector<pugi::xml_node> runs_() {
        // A collapsed or inverted range has no runs, and the Story is not asked.
        if (r_->start >= r_->end) return {};
        return doc_->story().runsIn(r_->start, r_->end);
    }
    std::vector<pugi::xml_node> paragraphs() { return doc_->story().paragraphsIn(r_->start, r_->end); }
    // The paragraph style's run properties, then the document defaults.
    static void paragraphRunChain(Package& pkg, pugi::xml_node p, std::vector<pugi::xml_node>& chain) {
        for (auto x : styleRunChain(pkg, Story::paragraphStyleId(p))) chain.push_back(x);
    }

    std::shared_ptr<DocumentModel> doc_;
    std::shared_ptr<LiveRange> r_;
    bool font_;
};

} // namespace

Variant styleOfParagraph(const std::shared_ptr<DocumentModel>& doc, pugi::xml_node para) {
    Package& pkg = doc->package();
    std::string id = Story::paragraphStyleId(para);
    // Falls back to the document's default paragraph style when the paragraph names no style or
    // names one that is missing.
    if (id.empty() || !findStyleById(pkg, id)) id = defaultParagraphStyleId(pkg);
    if (id.empty()) id = ensureBuiltinStyle(pkg, -1);  // a document without styles still has Normal
    return makeStyleObject(packageOf(doc), id, markChanged(doc));
}

void applyStyle(DocumentModel& doc, const LiveRange& r, const Variant& value) {
    std::string id = resolve(doc.package(), value);
    pugi::xml_node s = findStyleById(doc.package(), id);
    // A character style goes onto the runs; every other type, and an id with no style node, is
    // applied as a paragraph style.
    if (std::string_view(s.attribute("w:type").value()) == "character") doc.setCharacterStyle(r, id);
    else doc.setParagraphStyle(r, id);
}

void clearFormatting(DocumentModel& doc, const LiveRange& r) {
    // One edit covers the whole pass, declaring that positions and ids stay.
    DocumentModel::Edit edit(doc);
    edit.keepsPositions();
    edit.keepsIds();
    Story& st = doc.story();
    // The whole w:rPr goes, the character style reference included.
    for (pugi::xml_node run : st.runsIn(r.start, r.end))
        if (auto rpr = run.child("w:rPr")) run.remove_child(rpr);
    for (pugi::xml_node p : st.paragraphsIn(r.start, r.end)) {
        pugi::xml_node ppr = p.child("w:pPr");
        if (!ppr) continue;
        std::vector<pugi::xml_node> drop;
        // Children are gathered first and removed afterwards, because removing a node while
        // walking would end the walk at the removed sibling. Kept: the style, section properties,
        // mark run properties, tracked change and numbering.
        for (auto c = ppr.first_child(); c; c = c.next_sibling()) {
            std::string_view n = c.name();
            if (n != "w:pStyle" && n != "w:sectPr" && n != "w:rPr" && n != "w:pPrChange" && n != "w:numPr")
                drop.push_back(c);
        }
        for (auto c : drop) ppr.remove_child(c);
    }
}

Variant fontOfRange(const std::shared_ptr<DocumentModel>& doc, const std::shared_ptr<LiveRange>& r) {
    return makeFontObject(std::make_shared<RangeFormatTarget>(doc, r, true));
}

void assignFont(const std::shared_ptr<DocumentModel>& doc, const std::shared_ptr<LiveRange>& r, const Variant& font) {
    if (!font.isObject()) throw AutomationError("Font expects a Font object");
    // A Font over this range receives every property of the given object, each write passing
    // through RangeFormatTarget.
    ObjectPtr to = makeFontObject(std::make_shared<RangeFormatTarget>(doc, r, true));
    copyFormat(*font.toObject(), *to);
}

Variant paragraphFormatOfRange(const std::shared_ptr<DocumentModel>& doc, const std::shared_ptr<LiveRange>& r) {
    return makeParagraphFormatObject(std::make_shared<RangeFormatTarget>(doc, r, false));
}

void assignParagraphFormat(const std::shared_ptr<DocumentModel>& doc, const std::shared_ptr<LiveRange>& r,
                           const Variant& format) {
    if (!format.isObject()) throw AutomationError("ParagraphFormat expects a ParagraphFormat object");
    ObjectPtr to = makeParagraphFormatObject(std::make_shared<RangeFormatTarget>(doc, r, false));
    copyFormat(*format.toObject(), *to);
}

Variant stylesOf(const std::shared_ptr<DocumentModel>& doc) {
    return makeStylesObject(packageOf(doc), markChanged(doc));
}

} // namespace bb::wp
