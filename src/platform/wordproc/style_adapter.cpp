#include "platform/wordproc/style_adapter.h"

#include <cstring>

namespace bb::wp {
namespace {

constexpr const char* kStylesType = "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";

struct BuiltIn {
    int id;
    const char* name;   // English name as w:name holds it
    const char* local;  // the name a Chinese installation shows
    const char* styleId;
    int outline;        // 0..8, -1 none
};

const BuiltIn kBuiltIns[] = {
    {-1, "Normal", "正文", "Normal", -1},
    {-2, "heading 1", "标题 1", "Heading1", 0}, {-3, "heading 2", "标题 2", "Heading2", 1},
    {-4, "heading 3", "标题 3", "Heading3", 2}, {-5, "heading 4", "标题 4", "Heading4", 3},
    {-6, "heading 5", "标题 5", "Heading5", 4}, {-7, "heading 6", "标题 6", "Heading6", 5},
    {-8, "heading 7", "标题 7", "Heading7", 6}, {-9, "heading 8", "标题 8", "Heading8", 7},
    {-10, "heading 9", "标题 9", "Heading9", 8},
    {-20, "toc 1", "目录 1", "TOC1", -1}, {-21, "toc 2", "目录 2", "TOC2", -1}, {-22, "toc 3", "目录 3", "TOC3", -1},
    {-23, "toc 4", "目录 4", "TOC4", -1}, {-24, "toc 5", "目录 5", "TOC5", -1}, {-25, "toc 6", "目录 6", "TOC6", -1},
    {-26, "toc 7", "目录 7", "TOC7", -1}, {-27, "toc 8", "目录 8", "TOC8", -1}, {-28, "toc 9", "目录 9", "TOC9", -1},
    {-32, "header", "页眉", "Header", -1}, {-33, "footer", "页脚", "Footer", -1},
    {-63, "Title", "标题", "Title", -1}, {-67, "Body Text", "正文文本", "BodyText", -1},
    {-91, "Plain Text", "纯文本", "PlainText", -1},
};

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

pugi::xml_node stylesRoot(Package& pkg, bool create) {
    std::string main = pkg.mainDocumentPart();
    std::string part = pkg.relatedPart(main, rel::kStyles);
    if (!part.empty() && pkg.hasPart(part)) return pkg.xml(part).child("w:styles");
    if (!create) return {};
    part = "word/styles.xml";
    pkg.createXmlPart(part,
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>",
                      kStylesType);
    pkg.addRelationship(main, rel::kStyles, "styles.xml");
    return pkg.xml(part).child("w:styles");
}

pugi::xml_node findByName(pugi::xml_node styles, const std::string& name) {
    std::string key = lower(name);
    for (const BuiltIn& b : kBuiltIns)
        if (name == b.local) key = lower(b.name);
    for (auto s = styles.child("w:style"); s; s = s.next_sibling("w:style"))
        if (lower(s.child("w:name").attribute("w:val").value()) == key) return s;
    for (auto s = styles.child("w:style"); s; s = s.next_sibling("w:style"))
        if (name == s.attribute("w:styleId").value()) return s;
    return {};
}

std::string defaultParagraphStyleId(pugi::xml_node styles) {
    for (auto s = styles.child("w:style"); s; s = s.next_sibling("w:style"))
        if (std::strcmp(s.attribute("w:type").value(), "paragraph") == 0 && s.attribute("w:default").as_bool())
            return s.attribute("w:styleId").value();
    return {};
}

// A built-in style the document lacks, with a plain default definition.
pugi::xml_node ensureBuiltIn(Package& pkg, int id) {
    const BuiltIn* b = nullptr;
    for (const BuiltIn& x : kBuiltIns)
        if (x.id == id) b = &x;
    if (!b) throw AutomationError("unknown built-in style " + std::to_string(id));
    pugi::xml_node styles = stylesRoot(pkg, true);
    if (auto s = findByName(styles, b->name)) return s;
    std::string base = defaultParagraphStyleId(styles);
    pugi::xml_node s = styles.append_child("w:style");
    s.append_attribute("w:type") = "paragraph";
    if (id == -1) s.append_attribute("w:default") = "1";
    std::string sid = b->styleId;
    for (int n = 2; [&] {
             for (auto x = styles.child("w:style"); x; x = x.next_sibling("w:style"))
                 if (x != s && sid == x.attribute("w:styleId").value()) return true;
             return false;
         }();
         ++n)
        sid = std::string(b->styleId) + std::to_string(n);
    s.append_attribute("w:styleId") = sid.c_str();
    s.append_child("w:name").append_attribute("w:val") = b->name;
    if (id != -1 && !base.empty()) s.append_child("w:basedOn").append_attribute("w:val") = base.c_str();
    if (b->outline >= 0 && !base.empty()) s.append_child("w:next").append_attribute("w:val") = base.c_str();
    if (b->outline >= 0) {
        s.append_child("w:qFormat");
        pugi::xml_node ppr = s.append_child("w:pPr");
        ppr.append_child("w:keepNext");
        ppr.append_child("w:outlineLvl").append_attribute("w:val") = b->outline;
    }
    return s;
}

pugi::xml_node resolve(DocumentModel& doc, const Variant& v) {
    Package& pkg = doc.package();
    if (v.isInt() || v.isReal() || v.isBool()) {
        int id = v.toInt();
        if (id >= 0) throw AutomationError("no style has the identifier " + std::to_string(id));
        return ensureBuiltIn(pkg, id);
    }
    if (v.isText()) {
        std::string name = v.toText();
        pugi::xml_node styles = stylesRoot(pkg, true);
        if (auto s = findByName(styles, name)) return s;
        for (const BuiltIn& b : kBuiltIns)
            if (lower(name) == lower(b.name) || name == b.local) return ensureBuiltIn(pkg, b.id);
        throw AutomationError("the style " + name + " does not exist");
    }
    throw AutomationError("a style is given by identifier, name or style object");
}

} // namespace

Variant styleOfParagraph(DocumentModel& doc, pugi::xml_node para) {
    std::string id = Story::paragraphStyleId(para);
    pugi::xml_node s = doc.styleById(id);
    if (!s) return id.empty() ? std::string("Normal") : id;
    return std::string(s.child("w:name").attribute("w:val").value());
}

void applyStyle(DocumentModel& doc, const LiveRange& r, const Variant& value) {
    pugi::xml_node s = resolve(doc, value);
    std::string type = s.attribute("w:type").value();
    std::string id = s.attribute("w:styleId").value();
    if (type == "character") doc.setCharacterStyle(r, id);
    else doc.setParagraphStyle(r, id);
}

void clearFormatting(DocumentModel& doc, const LiveRange& r) {
    Story& st = doc.story();
    for (pugi::xml_node run : st.runsIn(r.start, r.end))
        if (auto rpr = run.child("w:rPr")) run.remove_child(rpr);
    for (pugi::xml_node p : st.paragraphsIn(r.start, r.end)) {
        pugi::xml_node ppr = p.child("w:pPr");
        if (!ppr) continue;
        std::vector<pugi::xml_node> drop;
        for (auto c = ppr.first_child(); c; c = c.next_sibling()) {
            std::string_view n = c.name();
            if (n != "w:pStyle" && n != "w:sectPr" && n != "w:rPr" && n != "w:pPrChange" && n != "w:numPr")
                drop.push_back(c);
        }
        for (auto c : drop) ppr.remove_child(c);
    }
    doc.setSaved(false);
}

Variant fontOfRange(const std::shared_ptr<DocumentModel>&, const std::shared_ptr<LiveRange>&) {
    throw AutomationError("Font is not available yet");
}
void assignFont(const std::shared_ptr<DocumentModel>&, const std::shared_ptr<LiveRange>&, const Variant&) {
    throw AutomationError("Font is not available yet");
}
Variant paragraphFormatOfRange(const std::shared_ptr<DocumentModel>&, const std::shared_ptr<LiveRange>&) {
    throw AutomationError("ParagraphFormat is not available yet");
}
void assignParagraphFormat(const std::shared_ptr<DocumentModel>&, const std::shared_ptr<LiveRange>&, const Variant&) {
    throw AutomationError("ParagraphFormat is not available yet");
}
Variant stylesOf(const std::shared_ptr<DocumentModel>&) { throw AutomationError("Styles is not available yet"); }
void copyStyleByName(Package&, Package&, const std::string&) {
    throw AutomationError("OrganizerCopy is not available yet");
}

} // namespace bb::wp
