/*
 * Builds small in-memory WordprocessingML documents for the engine tests. makeDocxBytes starts
 * from a minimal package around the body XML and, when style XML is given, adds a styles part and
 * links it. makeModel loads those bytes into a DocumentModel, and openEngineDoc gives that model
 * to a new Application and returns both. para writes the XML of one paragraph, and kHeadingStyles
 * is style XML meant for the styles argument.
 */
#include "engine_fixture.h"

#include "docx_test_util.h"

namespace bb::test {

std::string makeDocxBytes(const std::string& bodyXml, const std::string& stylesXml) {
    std::string bytes = docx::minimalDocx(bodyXml);
    // With no styles the minimal package is returned untouched, so the document then has no styles
    // part at all.
    if (stylesXml.empty()) return bytes;
    wp::Package pkg = wp::Package::openBytes(bytes, "test.docx");
    // stylesXml is only the inner XML; it is wrapped in a w:styles root that declares the w
    // namespace, so the caller writes bare w:style elements.
    pkg.createXmlPart("word/styles.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
                          stylesXml + "</w:styles>",
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    // The part is reached only through a relationship from word/document.xml; without this line
    // the styles part would exist but stay unlinked.
    pkg.addRelationship("word/document.xml", wp::rel::kStyles, "styles.xml");
    return pkg.saveBytes();
}

std::shared_ptr<wp::DocumentModel> makeModel(const std::string& bodyXml, const std::string& stylesXml) {
    return wp::loadFromBytes(makeDocxBytes(bodyXml, stylesXml), "test.docx");
}

EngineDoc openEngineDoc(const std::string& bodyXml, const std::string& stylesXml) {
    EngineDoc e;
    e.app = wp::Application::create();
    e.doc = e.app->adopt(makeModel(bodyXml, stylesXml));
    return e;
}

// Text and style go into the XML as given, unescaped, so they must already be valid character
// data. An empty text makes a paragraph with no run, and an empty style leaves out w:pPr.
std::string para(const std::string& text, const std::string& style) {
    std::string p = "<w:p>";
    if (!style.empty()) p += "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
    if (!text.empty()) p += "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
    return p + "</w:p>";
}

// Heading1 has outline level 0 and MyHeading inherits from it through basedOn; Heading2 has no
// w:outlineLvl of its own.
const char* const kHeadingStyles =
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:next w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:next w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"MyHeading\"><w:name w:val=\"My Heading\"/>"
    "<w:basedOn w:val=\"Heading1\"/></w:style>";

} // namespace bb::test
