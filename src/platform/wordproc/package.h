// An Open Packaging Conventions package (.docx, .dotx, .docm, .dotm) held in
// memory: every part kept as its bytes, XML parts parsed on first use, the
// content types and the relationships of each part. Parts the engine does not
// understand are written back byte for byte.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <pugixml.hpp>

namespace bb::wp {

// A file that is not a WordprocessingML package, a damaged one, or one that
// breaks a limit. The message names the file.
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bounds on what a package may hold, so a hostile file gives an error instead
// of exhausting the machine.
struct PackageLimits {
    std::uint64_t maxEntries = 10000;
    std::uint64_t maxEntryBytes = 512ull << 20;   // one part, uncompressed
    std::uint64_t maxTotalBytes = 2048ull << 20;  // all parts, uncompressed
    std::uint64_t maxCompressionRatio = 1000;      // uncompressed / compressed, for parts above 1 MiB
    unsigned maxXmlDepth = 512;                    // element nesting of an XML part
};

struct Relationship {
    std::string id;          // "rId5"
    std::string type;        // full relationship type URI
    std::string target;      // as written (relative to the source part's folder, or absolute)
    bool external = false;   // TargetMode="External"
};

class Package {
public:
    // When the parts are inflated. OnFirstUse reads [Content_Types].xml and the
    // relationships at once and every other part when it is first asked for
    // (a document inserted into another never needs its theme, settings,
    // fonts or properties); a damaged part then raises at that use.
    enum class Reading { Whole, OnFirstUse };

    // Raise PackageError naming `nameForMessages` (or the path).
    static Package openFile(const std::string& path, const PackageLimits& limits = {},
                            Reading reading = Reading::Whole);
    static Package openBytes(std::string_view bytes, const std::string& nameForMessages,
                             const PackageLimits& limits = {});
    // The single-file XML form (openBytes recognises it by itself).
    static Package openFlatXml(std::string_view bytes, const std::string& nameForMessages,
                               const PackageLimits& limits = {});

    Package();
    Package(Package&&) noexcept;
    Package& operator=(Package&&) noexcept;
    ~Package();

    // The zip bytes of the package as it stands (parsed parts serialised,
    // untouched parts as they were read).
    std::string saveBytes() const;
    // Writes atomically; raises PackageError naming the file.
    void saveFile(const std::string& path) const;

    // Part names are absolute without the leading slash: "word/document.xml".
    bool hasPart(std::string_view name) const;
    std::vector<std::string> partNames() const;           // in the order they were read or added
    const std::string& partBytes(std::string_view name) const;  // serialises a parsed part first
    void setPartBytes(const std::string& name, std::string bytes, const std::string& contentType);
    void removePart(std::string_view name);                 // and its relationships part

    // The parsed XML of a part (parsed on first use, kept; later saves write it
    // back). Raises PackageError for a part that is not well-formed XML or
    // nests deeper than the limit.
    pugi::xml_document& xml(std::string_view name);
    // Hands the parsed document of a part over to the caller (parsing it
    // first); the package keeps the bytes it was read from, so changes made
    // through the document handed over do not reach the package.
    std::unique_ptr<pugi::xml_document> releaseXml(std::string_view name);
    // Creates an XML part with the given root bytes.
    pugi::xml_document& createXmlPart(const std::string& name, std::string_view xmlBytes,
                                      const std::string& contentType);

    // Content type of a part (override, or default by extension); "" if none.
    std::string contentType(std::string_view name) const;
    // Gives an existing part another content type (an override, or none when
    // the default for its extension already says it).
    void setContentType(std::string_view name, const std::string& contentType);
    void setDefaultContentType(const std::string& extension, const std::string& contentType);

    // Relationships whose source is `sourcePart` ("" for the package itself).
    std::vector<Relationship> relationships(std::string_view sourcePart) const;
    std::optional<Relationship> relationship(std::string_view sourcePart, std::string_view id) const;
    // Adds a relationship with a new id unique within the source; returns the id.
    std::string addRelationship(const std::string& sourcePart, const std::string& type, const std::string& target,
                                bool external = false);
    // Adds a relationship under a given id (a part copied with its own
    // relationships keeps their ids); raises PackageError when the id is taken.
    void addRelationshipWithId(const std::string& sourcePart, const std::string& id, const std::string& type,
                               const std::string& target, bool external = false);
    void removeRelationship(const std::string& sourcePart, const std::string& id);
    // The target to write in a relationship of `sourcePart` that points to
    // `partName` ("../embeddings/x.xlsx" from "word/charts/chart1.xml").
    static std::string relativeTarget(std::string_view sourcePart, std::string_view partName);
    // The absolute part name a relationship's target points to.
    static std::string resolveTarget(std::string_view sourcePart, std::string_view target);
    // The first part the source points to with this type, or "".
    std::string relatedPart(std::string_view sourcePart, std::string_view type) const;

    // "word/document.xml" normally: the target of the package's officeDocument relationship.
    std::string mainDocumentPart() const;
    // A part name not used yet, from a pattern with one "%d": "word/media/image%d.png".
    std::string freePartName(std::string_view pattern) const;

    const PackageLimits& limits() const;

    // The single-file XML form of the package (Flat OPC, pkg:package, as Word
    // writes for SaveAs format 19; format 11 is Word 2003 XML, wordml2003.h):
    // every part inline, XML parts as
    // elements, the others in base64. openBytes reads this form back.
    std::string saveFlatXml() const;
    // Writes saveFlatXml() atomically; raises PackageError naming the file.
    void saveFlatXmlFile(const std::string& path) const;

    // The name errors mention (the path the package was opened from).
    const std::string& displayName() const;
    void setDisplayName(std::string name);
    // True once xml() has parsed the part (saves then serialise it).
    bool isParsed(std::string_view name) const;

    // The package's own bookkeeping parts ([Content_Types].xml and the
    // relationship parts) are not listed by partNames(); the package writes
    // them from its tables.
    static bool isRelationshipsPart(std::string_view name);
    // "word/_rels/document.xml.rels" for "word/document.xml", "_rels/.rels" for "".
    static std::string relationshipsPartOf(std::string_view sourcePart);

private:
    static Package openArchive(std::variant<std::string_view, std::string> bytes, const std::string& nameForMessages,
                               const PackageLimits& limits, Reading reading);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Adds the declaration parts are written with: version 1.0, UTF-8, standalone.
void appendXmlDeclaration(pugi::xml_document& doc);
// A document's bytes as parts are written: UTF-8, no formatting added.
std::string xmlBytes(const pugi::xml_document& doc);

// Relationship types and content types the engine uses.
namespace rel {
inline constexpr const char* kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char* kStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr const char* kNumbering =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";
inline constexpr const char* kSettings =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
inline constexpr const char* kHeader = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
inline constexpr const char* kFooter = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";
inline constexpr const char* kFootnotes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes";
inline constexpr const char* kEndnotes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes";
inline constexpr const char* kComments =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
inline constexpr const char* kImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr const char* kHyperlink =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
} // namespace rel

namespace ctype {
inline constexpr const char* kDocumentMain =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline constexpr const char* kTemplateMain =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
inline constexpr const char* kMacroDocumentMain = "application/vnd.ms-word.document.macroEnabled.main+xml";
inline constexpr const char* kMacroTemplateMain = "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";
} // namespace ctype

// What the main part's content type makes of a package. Word refuses a
// template's type under a document name (and the other way round), so a
// package saved as a document must say it is one.
enum class MainKind { Document, Template };
// True when the main part is one of the macro-enabled types.
bool isMacroEnabled(const Package& pkg);
bool isTemplate(const Package& pkg);
// Sets the main part's content type to the document or template form,
// keeping the macro-enabled form of a macro-enabled package.
void setMainKind(Package& pkg, MainKind kind);

} // namespace bb::wp
