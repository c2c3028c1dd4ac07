// Small documents for the engine's tests, built from body XML.
#pragma once

#include "platform/wordproc/objects.h"

#include <memory>
#include <string>

namespace bb::test {

// A document whose body is `bodyXml`, with styles when `stylesXml` is given
// (the inner XML of w:styles).
std::shared_ptr<wp::DocumentModel> makeModel(const std::string& bodyXml, const std::string& stylesXml = {});
std::string makeDocxBytes(const std::string& bodyXml, const std::string& stylesXml = {});

// An application holding that document, and its Document object.
struct EngineDoc {
    std::shared_ptr<wp::Application> app;
    std::shared_ptr<wp::DocumentObject> doc;
};
EngineDoc openEngineDoc(const std::string& bodyXml, const std::string& stylesXml = {});

std::string para(const std::string& text, const std::string& style = {});

// Paragraph and heading styles as a small template has them.
extern const char* const kHeadingStyles;

} // namespace bb::test
