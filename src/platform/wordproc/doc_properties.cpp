/*
 * Reads and writes the document title in the package's core-properties part, found through the
 * package-level relationship of that type. Both functions take the Dublin Core prefix from the
 * namespace bound on the part's root rather than assuming "dc". setDocumentTitle first creates the
 * part, with its content type and relationship, when the package has none.
 */
#include "platform/wordproc/doc_properties.h"

namespace bb::wp {

namespace {

const char* kRelCore = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
const char* kTypeCore = "application/vnd.openxmlformats-package.core-properties+xml";
const char* kNsCp = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
const char* kNsDc = "http://purl.org/dc/elements/1.1/";

// The prefix a root element binds to a namespace ("" when it binds none).
std::string prefixOf(pugi::xml_node root, const char* ns) {
    // Only prefixed declarations on the root itself count: a root binding this namespace as its
    // default namespace, or only on a child, yields "".
    for (pugi::xml_attribute a : root.attributes()) {
        std::string_view name = a.name();
        if (name.rfind("xmlns:", 0) == 0 && std::string_view(a.value()) == ns) return std::string(name.substr(6));
    }
    return "";
}

} // namespace

std::string documentTitle(Package& pkg) {
    const std::string part = pkg.relatedPart("", kRelCore);
    if (part.empty() || !pkg.hasPart(part)) return "";
    pugi::xml_node root = pkg.xml(part).document_element();
    const std::string dc = prefixOf(root, kNsDc);
    if (dc.empty()) return "";
    return root.child((dc + ":title").c_str()).text().get();
}

void setDocumentTitle(Package& pkg, const std::string& title) {
    std::string part = pkg.relatedPart("", kRelCore);
    if (part.empty() || !pkg.hasPart(part)) {
        // When a core.xml exists that the relationship does not point at, a fresh name is taken
        // instead of overwriting that part.
        part = pkg.hasPart("docProps/core.xml") ? pkg.freePartName("docProps/core%d.xml") : "docProps/core.xml";
        pkg.createXmlPart(part,
                          std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                      "<cp:coreProperties xmlns:cp=\"") + kNsCp + "\" xmlns:dc=\"" + kNsDc + "\"/>",
                          kTypeCore);
        pkg.addRelationship("", kRelCore, part);
    }
    pugi::xml_node root = pkg.xml(part).document_element();
    std::string dc = prefixOf(root, kNsDc);
    if (dc.empty()) {
        dc = "dc";
        // Takes the first unused prefix among "dc", "dc1", "dc2", ...: a root already using
        // xmlns:dc for another namespace gets dc1.
        for (int i = 1; root.attribute(("xmlns:" + dc).c_str()); ++i) dc = "dc" + std::to_string(i);
        root.append_attribute(("xmlns:" + dc).c_str()) = kNsDc;
    }
    const std::string name = dc + ":title";
    pugi::xml_node t = root.child(name.c_str());
    if (!t) t = root.prepend_child(name.c_str());  // the elements of core properties come in any order
    t.text().set(title.c_str());
}

} // namespace bb::wp
