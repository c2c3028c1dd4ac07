// Helpers shared by the package, import and style tests.
#pragma once

#include "platform/wordproc/package.h"

#include <map>
#include <string>
#include <vector>

namespace bb::test::docx {

// The corpus documents (tests/data/corpus/*/*.docx), sorted.
std::vector<std::string> corpusFiles();
std::string corpusFile(const std::string& name);  // "docxcompose/images.docx"

// A canonical text of an XML document: elements with their attributes sorted,
// text, comments and processing instructions; the declaration left out.
// Two parts are equivalent when their canonical texts are equal.
std::string canonicalXml(const std::string& bytes);
std::string canonicalXml(const pugi::xml_node& node);

// Runs tests/data/tools/ooxml-validate on the files; the result maps each file
// to true when it is valid. Empty when the tool could not run.
std::map<std::string, bool> validate(const std::vector<std::string>& files);
// validate(corpusFiles()), run once per test program.
const std::map<std::string, bool>& corpusValidity();

// The text of a WordprocessingML story: every w:t, a newline per w:p.
std::string storyText(const pugi::xml_node& root);
std::size_t countElements(const pugi::xml_node& root, const char* name);

// A zip archive made by hand, so tests can build hostile archives (lying
// sizes, huge counts) that no zip library would write.
struct ZipEntry {
    std::string name;
    std::string data;             // stored as given, or deflated when `deflate`
    bool deflate = false;
    long long declaredSize = -1;  // uncompressed size to declare; -1: the real one
};
std::string makeZip(const std::vector<ZipEntry>& entries);
std::string deflateRaw(const std::string& data);

// The smallest WordprocessingML package with the given body content.
std::string minimalDocx(const std::string& bodyXml);

} // namespace bb::test::docx
