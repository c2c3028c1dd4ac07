/*
 * Reads and writes the Open Packaging zip packages that WordprocessingML documents use, along with
 * their single-file Flat OPC XML form; binary Word 97-2003 input is converted first when a
 * converter exists. Package keeps its state in Impl: parts keyed by lower-case name, one
 * relationship set per source part, the content-type table, and the order in which entries were
 * read. Opening checks every size limit before anything is inflated, and it parses the content
 * types and relationships at once. Other parts are parsed only when xml() first asks for them;
 * with Reading::OnFirstUse they are not even inflated until then. Saving goes through
 * entriesForSave, which writes back the original bytes of anything left unchanged, so both save
 * forms produce the same parts in the same order.
 */
#include "platform/wordproc/package.h"

#include "platform/wordproc/legacy_word.h"
#include "platform/wordproc/prefixes.h"

#include "common/file_util.h"
#include "common/text.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <variant>
#include <set>
#include <unordered_map>

namespace bb::wp {

namespace {

constexpr const char* kContentTypesName = "[Content_Types].xml";
constexpr const char* kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr const char* kRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kRelsContentType = "application/vnd.openxmlformats-package.relationships+xml";
// The namespace that the root of a single-file package must bind. It is checked on open and
// written on save.
constexpr const char* kFlatNs = "http://schemas.microsoft.com/office/2006/xmlPackage";
// The relationship type that marks a strict Office Open XML main part. It is looked up only to
// refuse such files with a message of their own.
constexpr const char* kStrictOfficeDocument =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";

// Everything the file holds is kept: declarations, processing instructions,
// comments, doctype and whitespace-only text (xml:space="preserve" runs).
constexpr unsigned kParseFlags = pugi::parse_full | pugi::parse_ws_pcdata;
// Raw output with no indentation, and pugixml adds no declaration of its own. A declaration node
// that is already in the tree is still printed.
constexpr unsigned kFormatFlags = pugi::format_raw | pugi::format_no_declaration;


// Part names are stored without a leading slash, while the content-type table and flat packages
// spell them with one. For example, "/word/document.xml" becomes "word/document.xml". Any number
// of leading slashes is removed.
std::string stripSlash(std::string_view name) {
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    return std::string(name);
}

// pugixml recurses while parsing, so the nesting is measured on the raw bytes
// first. The scan follows the lexical structure of XML closely enough for
// that (comments, CDATA, processing instructions, quoted attribute values,
// the doctype's internal subset) and returns the deepest element nesting, or
// limit + 1 as soon as the limit is passed.
// Whether elements of a parsed document nest deeper than `limit` (the
// document element is level 1), walked without recursion.
bool elementsNestDeeperThan(const pugi::xml_document& doc, unsigned limit) {
    // Walks depth-first through first_child, next_sibling and parent rather than by recursion.
    // depth is the level of the current node, so children of the document are at 1. Only element
    // nodes are tested against the limit. With limit 2, <a><b><c/></b></a> reaches c at depth 3
    // and returns true.
    unsigned depth = 1;
    pugi::xml_node n = doc.first_child();
    while (n) {
        if (n.type() == pugi::node_element && depth > limit) return true;
        if (pugi::xml_node child = n.first_child()) {
            n = child;
            ++depth;
            continue;
        }
        // Climbs back up until a sibling is found, undoing one level per step. Arriving at the
        // document node itself means every node was visited without passing the limit.
        while (!n.next_sibling()) {
            n = n.parent();
            --depth;
            if (!n || n == doc) return false;
        }
        n = n.next_sibling();
    }
    return false;
}

// A lexical scan rather than a parser. Start tags that are not self-closing raise the depth and
// end tags lower it, so <a><b/><c>x</c></a> gives 2: a is at 1, c is at 2, and b adds nothing. End
// tags never take the depth below zero. Stopping at limit + 1 spares the rest of the scan, and
// callers only compare the result with the limit.
unsigned xmlNestingDepth(std::string_view s, unsigned limit) {
    unsigned depth = 0, deepest = 0;
    std::size_t i = 0;
    const std::size_t n = s.size();
    // Moves i past the next occurrence of end, or to the end of the input when there is none. An
    // unterminated comment, CDATA section or processing instruction therefore ends the scan.
    auto skipPast = [&](std::string_view end) {
        auto p = s.find(end, i);
        i = p == std::string_view::npos ? n : p + end.size();
    };
    while (i < n) {
        auto lt = s.find('<', i);
        if (lt == std::string_view::npos) break;
        i = lt + 1;
        if (i >= n) break;
        char c = s[i];
        if (c == '/') {
            if (depth > 0) --depth;
            skipPast(">");
        } else if (c == '?') {
            skipPast("?>");
        } else if (c == '!') {
            if (s.compare(i, 3, "!--") == 0) {
                i += 3;
                skipPast("-->");
            } else if (s.compare(i, 8, "![CDATA[") == 0) {
                i += 8;
                skipPast("]]>");
            } else {
                // <!DOCTYPE ...> with nested declarations: count its own nesting.
                unsigned nest = 1;
                char quote = 0;
                // Inside a declaration such as a doctype, '<' and '[' open a level and '>' and ']'
                // close one, and quoted literals are skipped. This nesting is held to the limit on
                // its own and is not added to the element depth. The loop ends when the outer '>'
                // brings nest back to zero.
                while (i < n && nest > 0) {
                    char d = s[i++];
                    if (quote) {
                        if (d == quote) quote = 0;
                    } else if (d == '"' || d == '\'') {
                        quote = d;
                    } else if (d == '<' || d == '[') {
                        if (++nest > limit) return limit + 1;
                    } else if (d == '>' || d == ']') {
                        --nest;
                    }
                }
            }
        } else {
            // A start tag: its end is the first '>' outside quoted values.
            // memchr-based jumps; most of a part's bytes are inside tags.
            bool selfClosing = false;
            // Each round finds the next '>' and the first quote before it. With no quote, the tag
            // ends at that '>'. Otherwise i jumps past the matching closing quote and the search
            // repeats, so <a t="x>y"> ends at its last '>', not the one inside the value.
            const char* base = s.data();
            while (i < n) {
                const void* gtp = std::memchr(base + i, '>', n - i);
                const std::size_t gt = gtp ? static_cast<std::size_t>(static_cast<const char*>(gtp) - base) : n;
                const void* dq = std::memchr(base + i, '"', gt - i);
                const void* sq = std::memchr(base + i, '\'', gt - i);
                const char* q = !dq ? static_cast<const char*>(sq)
                                : !sq ? static_cast<const char*>(dq)
                                      : std::min(static_cast<const char*>(dq), static_cast<const char*>(sq));
                if (!q) {
                    // A '/' just before the closing '>' marks a tag like <b/>, which opens and
                    // closes at once and adds no depth.
                    if (gt < n) selfClosing = gt >= 1 && s[gt - 1] == '/';
                    i = gt < n ? gt + 1 : n;
                    break;
                }
                // The closing quote is searched for up to the end of the input, not just up to gt,
                // because the '>' found may lie inside the quoted value.
                const void* close = std::memchr(q + 1, *q, static_cast<std::size_t>(base + n - (q + 1)));
                i = close ? static_cast<std::size_t>(static_cast<const char*>(close) - base) + 1 : n;
            }
            if (!selfClosing) {
                ++depth;
                if (depth > deepest) deepest = depth;
                if (deepest > limit) return limit + 1;
            }
        }
    }
    return deepest;
}

// A pugixml writer that appends everything it is given to out, so documents serialise into a
// string instead of a stream.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// An existing declaration node is written as a node. format_no_declaration only stops pugixml from
// inventing one, so a part read without a declaration is saved without one.
std::string serialise(const pugi::xml_document& doc) {
    StringWriter w;
    bool hasDeclaration = doc.first_child().type() == pugi::node_declaration;
    doc.save(w, "", kFormatFlags | (hasDeclaration ? 0u : pugi::format_no_declaration), pugi::encoding_utf8);
    return std::move(w.out);
}

// Prints one node and its subtree, unindented and without a declaration. It is used for the
// element children of a flat package's xmlData.
std::string serialiseNode(const pugi::xml_node& node) {
    StringWriter w;
    node.print(w, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(w.out);
}


// True for types ending in "xml", such as "application/xml" or
// "application/vnd.openxmlformats-package.relationships+xml". saveFlatXml uses it to choose
// between embedding a part as XML and as base64.
bool isXmlContentType(std::string_view type) {
    return type.size() >= 3 && (type.substr(type.size() - 3) == "xml");
}

// Deleter for zip handles opened read-only. zip_discard closes without writing anything back.
struct ZipCloser {
    void operator()(zip_t* z) const {
        if (z) zip_discard(z);
    }
};

} // namespace

// ---------------------------------------------------------------------------

namespace {

// The zip bytes of a package opened with Reading::OnFirstUse, kept open
// until its last pending part is read.
struct Archive {
    // The zip bytes that the libzip source of za reads from. The source was created over them
    // without taking ownership, so they must live as long as za does.
    std::string bytes;
    zip_t* za = nullptr;
    ~Archive() {
        if (za) zip_discard(za);
    }
};

// Inflates one entry, checking it against the size its zip entry declares.
std::string readEntry(zip_t* za, zip_uint64_t index, std::uint64_t size, const std::string& ename,
                      const std::function<void(const std::string&)>& fail) {
    // The buffer is one byte longer than the declared size. An entry that inflates to more than it
    // declares therefore fills the buffer and fails the size check instead of being cut short
    // unnoticed. For example, with 100 declared, reading 101 bytes leaves got at 101 and the call
    // fails. fail is expected to throw; each failure path calls it.
    zip_file_t* zf = zip_fopen_index(za, index, 0);
    if (!zf) fail("the part " + ename + " cannot be read (" + zip_strerror(za) + ")");
    std::string data;
    data.resize(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    bool bad = false;
    while (got < data.size()) {
        zip_int64_t r = zip_fread(zf, data.data() + got, data.size() - got);
        if (r < 0) { bad = true; break; }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    // The error text is taken before zip_fclose releases the file that holds it.
    std::string why = bad ? zip_file_strerror(zf) : "";
    zip_fclose(zf);
    if (bad) fail("the part " + ename + " is damaged (" + why + ")");
    if (got != size) fail("the part " + ename + " does not have the size its zip entry declares");
    data.resize(got);
    return data;
}

} // namespace

struct Package::Impl {
    // One part that is not a relationships file. bytes and pending are mutable so that const
    // readers can inflate a pending part. Once doc is set, the tree is what gets saved, and bytes
    // are refreshed from it only when asked for.
    struct Part {
        std::string name;                            // as spelt in the package
        mutable std::string bytes;                   // as read; refreshed from doc when parsed
        std::unique_ptr<pugi::xml_document> doc;     // parsed on first use
        // Not inflated yet (Reading::OnFirstUse): the entry of `archive`.
        mutable bool pending = false;
        // Entry index and declared size in archive, which readEntry uses when the part is first
        // read.
        zip_uint64_t index = 0;
        std::uint64_t size = 0;
    };
    // Shared, so the zip bytes stay alive as long as the package can still inflate pending parts.
    // It is null when everything was read at open.
    std::shared_ptr<Archive> archive;

    // The part's bytes, inflated now if it was left for its first use.
    const std::string& bytesOf(const Part& p) const {
        // Inflates at most once: pending is cleared after a successful read. A failed read throws
        // through fail, with the package name as prefix.
        if (p.pending) {
            p.bytes = readEntry(archive->za, p.index, p.size, p.name, [this](const std::string& why) { fail(why); });
            p.pending = false;
        }
        return p.bytes;
    }
    // One .rels file. originalBytes lets an untouched set be written back byte for byte, and any
    // change sets dirty, which makes the set be rebuilt instead.
    struct RelSet {
        std::vector<Relationship> rels;
        std::string originalBytes;  // written back while nothing changed
        bool dirty = false;
        int nextNumber = 0;         // 0: not computed yet
    };
    struct Override {
        std::string partName;
        std::string type;
    };

    PackageLimits limits;
    std::string name;
    std::unordered_map<std::string, Part> parts;        // key: lower-case part name
    std::vector<std::string> order;                     // zip entry names as written (all kinds)
    std::map<std::string, RelSet> relsets;              // key: lower-case source part ("" = package)
    std::vector<std::pair<std::string, std::string>> defaults;  // extension (lower) -> type, file order
    std::vector<Override> overrides;                    // file order
    std::unordered_map<std::string, std::size_t> overrideIndex;  // lower-case part name -> index
    // The table as read. It is written back unchanged as long as contentTypesDirty stays false.
    std::string contentTypesBytes;
    bool contentTypesDirty = false;
    // For each pattern, in lower case, the next number freePartName tries. It is mutable because
    // freePartName is const.
    mutable std::unordered_map<std::string, int> freeNameNext;

    // Every error of the package goes through here as a PackageError, prefixed with the package's
    // display name.
    [[noreturn]] void fail(const std::string& what) const { throw PackageError(name + ": " + what); }

    // Lookups ignore ASCII case, so "Word/Document.xml" finds the part stored as
    // "word/document.xml". The stored spelling stays in Part::name.
    Part* findPart(std::string_view n) {
        auto it = parts.find(asciiLower(n));
        return it == parts.end() ? nullptr : &it->second;
    }
    const Part* findPart(std::string_view n) const {
        auto it = parts.find(asciiLower(n));
        return it == parts.end() ? nullptr : &it->second;
    }

    // Keeps order free of duplicates. The comparison is exact, unlike part lookup.
    void addOrder(const std::string& entry) {
        if (std::find(order.begin(), order.end(), entry) == order.end()) order.push_back(entry);
    }

    // Marks the table dirty only when something actually changes, so setting the same type again
    // keeps the original bytes.
    void setOverride(const std::string& partName, const std::string& type) {
        std::string key = asciiLower(partName);
        auto it = overrideIndex.find(key);
        if (it != overrideIndex.end()) {
            if (overrides[it->second].type != type) {
                overrides[it->second].type = type;
                contentTypesDirty = true;
            }
            return;
        }
        overrideIndex[key] = overrides.size();
        overrides.push_back({partName, type});
        contentTypesDirty = true;
    }
    // overrideIndex maps names to positions in the vector. After an erase from the middle, every
    // later override would point one slot too far, so the whole index is rebuilt.
    void removeOverride(const std::string& partName) {
        auto it = overrideIndex.find(asciiLower(partName));
        if (it == overrideIndex.end()) return;
        overrides.erase(overrides.begin() + static_cast<std::ptrdiff_t>(it->second));
        overrideIndex.clear();
        for (std::size_t k = 0; k < overrides.size(); ++k) overrideIndex[asciiLower(overrides[k].partName)] = k;
        contentTypesDirty = true;
    }
    // A linear search in file order. An empty result means no Default covers the extension. The
    // keys are stored in lower case, so ext must be lower case to match.
    std::string defaultType(const std::string& ext) const {
        for (auto& [e, t] : defaults)
            if (e == ext) return t;
        return {};
    }

    // Element names are matched on their local part, so a prefixed Default or Override still
    // counts. For each extension the first Default wins, and for each part the first Override
    // wins; later duplicates are dropped. Override names are stored without their leading slash.
    // Text and comment nodes have empty names and are passed over.
    void parseContentTypes(const std::string& bytes) {
        checkDepth(bytes, kContentTypesName);
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default))
            fail(std::string(kContentTypesName) + " is not well-formed XML");
        auto types = doc.document_element();
        for (auto child : types.children()) {
            std::string local = child.name();
            if (auto colon = local.find(':'); colon != std::string::npos) local = local.substr(colon + 1);
            if (local == "Default") {
                std::string ext = asciiLower(child.attribute("Extension").value());
                if (defaultType(ext).empty()) defaults.emplace_back(ext, child.attribute("ContentType").value());
            } else if (local == "Override") {
                std::string pn = stripSlash(child.attribute("PartName").value());
                if (!overrideIndex.count(asciiLower(pn))) {
                    overrideIndex[asciiLower(pn)] = overrides.size();
                    overrides.push_back({pn, child.attribute("ContentType").value()});
                }
            }
        }
        contentTypesBytes = bytes;
    }

    // Rebuilt only when dirty, or when there were no bytes to reuse. Defaults come first, then
    // Overrides, each in stored order, and part names get their leading slash back.
    std::string writeContentTypes() const {
        if (!contentTypesDirty && !contentTypesBytes.empty()) return contentTypesBytes;
        pugi::xml_document doc;
        appendXmlDeclaration(doc);
        auto types = doc.append_child("Types");
        types.append_attribute("xmlns") = kContentTypesNs;
        for (auto& [ext, type] : defaults) {
            auto d = types.append_child("Default");
            d.append_attribute("Extension") = ext.c_str();
            d.append_attribute("ContentType") = type.c_str();
        }
        for (auto& o : overrides) {
            auto e = types.append_child("Override");
            e.append_attribute("PartName") = ("/" + o.partName).c_str();
            e.append_attribute("ContentType") = o.type.c_str();
        }
        return serialise(doc);
    }

    // Callers pass only names that isRelationshipsPart accepts: names ending in ".rels" directly
    // inside a "_rels" folder. The fixed-length cuts below rely on that shape.
    static std::string sourceOfRels(std::string_view relsName) {
        // "a/b/_rels/c.xml.rels" -> "a/b/c.xml"; "_rels/.rels" -> ""
        auto slash = relsName.rfind('/');
        std::string_view folder = slash == std::string_view::npos ? std::string_view() : relsName.substr(0, slash);
        std::string_view file = slash == std::string_view::npos ? relsName : relsName.substr(slash + 1);
        file.remove_suffix(5);  // ".rels"
        std::string_view parent;
        if (folder == "_rels") parent = "";
        else parent = folder.substr(0, folder.size() - 6);  // strip "/_rels"
        std::string out(parent);
        if (!out.empty()) out += '/';
        out += file;
        return out;
    }

    // A missing attribute reads as an empty string, and TargetMode must be exactly "External". The
    // set is stored under its source part in lower case, replacing any set read earlier for the
    // same source.
    void parseRels(const std::string& relsName, const std::string& bytes) {
        checkDepth(bytes, relsName);
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default))
            fail(relsName + " is not well-formed XML");
        RelSet set;
        for (auto r : doc.document_element().children()) {
            if (r.type() != pugi::node_element) continue;
            Relationship rel;
            rel.id = r.attribute("Id").value();
            rel.type = r.attribute("Type").value();
            rel.target = r.attribute("Target").value();
            rel.external = std::string_view(r.attribute("TargetMode").value()) == "External";
            set.rels.push_back(std::move(rel));
        }
        set.originalBytes = bytes;
        relsets[asciiLower(sourceOfRels(relsName))] = std::move(set);
    }

    // An unchanged set is written exactly as read. A set created in memory has no originalBytes,
    // so it is always built, even when it holds no relationships.
    std::string writeRels(const RelSet& set) const {
        if (!set.dirty && !set.originalBytes.empty()) return set.originalBytes;
        pugi::xml_document doc;
        appendXmlDeclaration(doc);
        auto root = doc.append_child("Relationships");
        root.append_attribute("xmlns") = kRelationshipsNs;
        for (auto& r : set.rels) {
            auto e = root.append_child("Relationship");
            e.append_attribute("Id") = r.id.c_str();
            e.append_attribute("Type") = r.type.c_str();
            e.append_attribute("Target") = r.target.c_str();
            if (r.external) e.append_attribute("TargetMode") = "External";
        }
        return serialise(doc);
    }

    // Measures raw bytes before they are handed to pugixml, for parts parsed with recursion. The
    // message names the part and the configured limit.
    void checkDepth(std::string_view bytes, const std::string& part) const {
        if (xmlNestingDepth(bytes, limits.maxXmlDepth) > limits.maxXmlDepth)
            fail(part + " nests XML elements deeper than " + std::to_string(limits.maxXmlDepth) + " levels");
    }

    // The content-type table and relationships are parsed here in either reading mode, because the
    // structure check and every relationship lookup need them. Other parts are only stored, with
    // their bytes or as pending entries.
    void addEntry(const std::string& entryName, std::string bytes, zip_uint64_t pendingIndex = 0,
                  std::uint64_t pendingSize = 0, bool pending = false) {
        if (entryName == kContentTypesName) {
            parseContentTypes(bytes);
            addOrder(entryName);
            return;
        }
        if (isRelationshipsPart(entryName)) {
            parseRels(entryName, bytes);
            addOrder(entryName);
            return;
        }
        // Part names are URIs below the package root; a name that climbs out
        // of it or is absolute could hurt whoever unpacks what we write back.
        if (entryName.front() == '/' || entryName.find('\\') != std::string::npos ||
            entryName.find("../") != std::string::npos || entryName.find("/..") != std::string::npos ||
            entryName == "..")
            fail("has a part with an invalid name (" + entryName + ")");
        // Two entries that differ only in case collide here, because parts are keyed by lower-case
        // name.
        std::string key = asciiLower(entryName);
        if (parts.count(key)) fail("the part " + entryName + " occurs twice");
        Part p;
        p.name = entryName;
        p.bytes = std::move(bytes);
        p.pending = pending;
        p.index = pendingIndex;
        p.size = pendingSize;
        parts.emplace(key, std::move(p));
        addOrder(entryName);
    }

    // Checks after reading every entry: the package is a WordprocessingML one.
    void checkStructure(bool sawContentTypes) {
        // The last internal package-level officeDocument relationship names the main part. The
        // strict type is looked for only when no such relationship was found, to refuse a strict
        // file with its own message. The main part must then exist among the stored parts.
        if (!sawContentTypes) fail("has no [Content_Types].xml: not a WordprocessingML package");
        auto it = relsets.find("");
        std::string main;
        if (it != relsets.end())
            for (auto& r : it->second.rels)
                if (r.type == rel::kOfficeDocument && !r.external) main = resolveTarget("", r.target);
        if (main.empty() && it != relsets.end())
            for (auto& r : it->second.rels)
                if (r.type == kStrictOfficeDocument)
                    fail("is a strict Office Open XML document, which is not supported");
        if (main.empty()) fail("has no main document: not a WordprocessingML package");
        if (!findPart(main)) fail("has no main document part " + main);
    }

    // The content-type table is rebuilt before any relationship set is written. The package
    // relationships follow right after it, then everything in order. A part removed since reading
    // has no Part, so it is skipped.
    std::vector<std::pair<std::string, std::string>> entriesForSave() const {
        // (entry name, bytes) in the order read, new entries after.
        std::vector<std::pair<std::string, std::string>> out;
        std::set<std::string> written;
        // written compares names case-insensitively, so the first emission of a name wins. This is
        // why the package relationships, emitted early, are not written again when order reaches
        // "_rels/.rels".
        auto emit = [&](const std::string& entry, std::string bytes) {
            if (written.insert(asciiLower(entry)).second) out.emplace_back(entry, std::move(bytes));
        };
        emit(kContentTypesName, writeContentTypes());
        auto emitRelsOf = [&](const std::string& source) {
            auto it = relsets.find(asciiLower(source));
            if (it != relsets.end()) emit(relationshipsPartOf(source), writeRels(it->second));
        };
        emitRelsOf("");
        for (auto& entry : order) {
            if (entry == kContentTypesName) continue;
            if (isRelationshipsPart(entry)) {
                auto it = relsets.find(asciiLower(sourceOfRels(entry)));
                if (it != relsets.end()) emit(entry, writeRels(it->second));
                continue;
            }
            const Part* p = findPart(entry);
            if (!p) continue;
            // A parsed part is serialised from its tree, so edits made through xml() are saved. An
            // unparsed part is written from its bytes, and a pending one is inflated at this
            // point.
            emit(p->name, p->doc ? serialise(*p->doc) : bytesOf(*p));
        }
        // Relationship sets created for parts that had none.
        for (auto& [key, set] : relsets) {
            // Sets created for parts that had no .rels file get one here. The source part's own
            // spelling is used when it still exists, since the keys are lower case.
            std::string rn = relationshipsPartOf(key);
            if (!written.count(asciiLower(rn))) {
                const Part* src = findPart(key);
                emit(relationshipsPartOf(src ? src->name : key), writeRels(set));
            }
        }
        return out;
    }

    // operator[] creates an empty set when none exists. Callers that need to know whether the set
    // is new check before calling.
    RelSet& relsFor(std::string_view source) { return relsets[asciiLower(source)]; }
};

// ---------------------------------------------------------------------------

Package::Package() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because destroying or moving the unique_ptr to it
// needs the full definition.
Package::Package(Package&&) noexcept = default;
Package& Package::operator=(Package&&) noexcept = default;
Package::~Package() = default;

// The display name set here is the prefix of every PackageError the package raises afterwards.
const PackageLimits& Package::limits() const { return impl_->limits; }
const std::string& Package::displayName() const { return impl_->name; }
void Package::setDisplayName(std::string name) { impl_->name = std::move(name); }

// The shortest name accepted is "_rels/.rels", at 11 characters. Only .rels files directly in a
// "_rels" folder qualify: "word/_rels/document.xml.rels" does, "word/x.rels" does not.
bool Package::isRelationshipsPart(std::string_view name) {
    if (name.size() < 11 || name.substr(name.size() - 5) != ".rels") return false;
    auto slash = name.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
    return folder == "_rels" || (folder.size() > 6 && folder.substr(folder.size() - 6) == "/_rels");
}

// "" gives "_rels/.rels", "a.xml" gives "_rels/a.xml.rels", and "word/document.xml" gives
// "word/_rels/document.xml.rels".
std::string Package::relationshipsPartOf(std::string_view sourcePart) {
    if (sourcePart.empty()) return "_rels/.rels";
    auto slash = sourcePart.rfind('/');
    if (slash == std::string_view::npos) return "_rels/" + std::string(sourcePart) + ".rels";
    return std::string(sourcePart.substr(0, slash)) + "/_rels/" + std::string(sourcePart.substr(slash + 1)) + ".rels";
}

// With OnFirstUse, the file's bytes move into the package so that parts can be inflated later.
// Otherwise every part is read here and the bytes are dropped on return.
Package Package::openFile(const std::string& path, const PackageLimits& limits, Reading reading) {
    // Read no more than a package may hold; the zip itself is smaller than its content.
    auto bytes = readFile(path, limits.maxTotalBytes + 1);
    if (!bytes) {
        if (!fileExists(path)) throw PackageError(path + ": the file does not exist");
        throw PackageError(path + ": the file cannot be read or is too large");
    }
    if (reading == Reading::OnFirstUse) return openArchive(std::move(*bytes), path, limits, reading);
    return openBytes(*bytes, path, limits);
}

// Always reads every part at once, because the caller's bytes are only borrowed and may be gone
// once this returns.
Package Package::openBytes(std::string_view bytes, const std::string& nameForMessages, const PackageLimits& limits) {
    return openArchive(bytes, nameForMessages, limits, Reading::Whole);
}

Package Package::openArchive(std::variant<std::string_view, std::string> given, const std::string& nameForMessages,
                             const PackageLimits& limits, Reading reading) {
    // A package read on first use keeps its zip bytes (and the open archive)
    // until every part it left was read.
    std::shared_ptr<Archive> archive;
    std::string_view bytes;
    // OnFirstUse copies or moves the bytes into the shared Archive, and bytes views that copy. In
    // Whole mode the view stays on the caller's data or on given, and it is used only until every
    // entry has been inflated below.
    if (reading == Reading::OnFirstUse) {
        archive = std::make_shared<Archive>();
        archive->bytes = std::holds_alternative<std::string>(given) ? std::move(std::get<std::string>(given))
                                                                      : std::string(std::get<std::string_view>(given));
        bytes = archive->bytes;
    } else {
        bytes = std::holds_alternative<std::string>(given) ? std::string_view(std::get<std::string>(given))
                                                            : std::get<std::string_view>(given);
    }
    Package pkg;
    Impl& im = *pkg.impl_;
    im.limits = limits;
    im.name = nameForMessages;

    // The converted result is reopened through openBytes. A converted document is therefore always
    // read whole, whatever reading asked for, and it must itself start with the zip signature
    // "PK".
    if (isCompoundFile(bytes)) {
        // A Word 97-2003 file: converted when the program can (the document
        // view server), else refused.
        const LegacyWordConverter& convert = legacyWordConverter();
        if (!convert)
            im.fail("is a binary Word 97-2003 document (.doc), not a WordprocessingML package; "
                    "save it as .docx in a word processor first");
        std::string converted;
        try {
            converted = convert(bytes, nameForMessages);
        } catch (const std::exception& e) {
            im.fail(std::string("is a Word 97-2003 document (.doc) that could not be converted: ") + e.what());
        }
        if (converted.size() < 4 || converted[0] != 'P' || converted[1] != 'K')
            im.fail("is a Word 97-2003 document (.doc) whose conversion gave no .docx package");
        return openBytes(converted, nameForMessages, limits);
    }
    // Not a zip. Only the first 4096 bytes are searched for an XML declaration or a pkg:package
    // tag, so a byte order mark or leading whitespace does not hide either one.
    if (bytes.size() < 4 || bytes[0] != 'P' || bytes[1] != 'K') {
        // The single-file XML form, possibly after a byte order mark or white space.
        std::string_view head = bytes.substr(0, 4096);
        if (head.find("<?xml") != std::string_view::npos || head.find("<pkg:package") != std::string_view::npos)
            return openFlatXml(bytes, nameForMessages, limits);
        im.fail("is not a WordprocessingML package (not a zip file)");
    }

    zip_error_t zerr;
    zip_error_init(&zerr);
    // The source reads the bytes in place. If opening fails, the source still belongs to this
    // function and is freed below; once the open succeeds, za owns it.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerr);
    if (!src) {
        zip_error_fini(&zerr);
        im.fail("cannot be read");
    }
    std::unique_ptr<zip_t, ZipCloser> za(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr));
    if (!za) {
        std::string why = zip_error_strerror(&zerr);
        zip_source_free(src);
        zip_error_fini(&zerr);
        im.fail("is a damaged or truncated zip file (" + why + ")");
    }
    zip_error_fini(&zerr);

    zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count < 0) im.fail("is a damaged zip file");
    // maxEntries counts every zip entry, folder entries included.
    if (static_cast<std::uint64_t>(count) > limits.maxEntries)
        im.fail("holds " + std::to_string(count) + " entries, more than the " + std::to_string(limits.maxEntries) +
                " a package may hold");

    // Check every declared size before inflating anything.
    std::uint64_t total = 0;
    // Every declared size is checked before any entry is inflated, so a package over its limits is
    // refused without decompressing anything. readEntry later holds each entry to exactly its
    // declared size, which keeps these totals binding.
    std::vector<zip_stat_t> stats(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t& st = stats[static_cast<std::size_t>(i)];
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            im.fail("is a damaged zip file (entry " + std::to_string(i) + ")");
        std::string ename = st.name;
        if (st.size > limits.maxEntryBytes)
            im.fail("the part " + ename + " is larger than the " + std::to_string(limits.maxEntryBytes >> 20) +
                    " MiB a part may hold");
        total += st.size;
        if (total > limits.maxTotalBytes)
            im.fail("holds more than the " + std::to_string(limits.maxTotalBytes >> 20) +
                    " MiB a package may hold uncompressed");
        // The ratio test applies only to entries over 1 MiB. If maxCompressionRatio were 100, an
        // entry of 200 MiB from 1 MiB compressed gives 200 and fails. A compressed size of zero
        // fails outright and is never divided by.
        if (st.size > (1u << 20) &&
            (st.comp_size == 0 || st.size / st.comp_size > limits.maxCompressionRatio))
            im.fail("the part " + ename + " is compressed more than " + std::to_string(limits.maxCompressionRatio) +
                    " to 1 (a zip bomb?)");
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            im.fail("the part " + ename + " is encrypted");
    }

    bool sawContentTypes = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_stat_t& st = stats[static_cast<std::size_t>(i)];
        std::string ename = st.name;
        // Folder entries and nameless entries carry no part. They do not reach addEntry, whose
        // checks read the first character of the name.
        if (ename.empty() || ename.back() == '/') continue;  // folder entries
        if (ename == kContentTypesName) sawContentTypes = true;
        const auto index = static_cast<zip_uint64_t>(i);
        // In OnFirstUse mode, ordinary parts are registered as pending, with their index and
        // declared size. The content types and relationships are still inflated now, because
        // addEntry parses them.
        if (archive && ename != kContentTypesName && !isRelationshipsPart(ename)) {
            im.addEntry(ename, {}, index, st.size, true);
            continue;
        }
        im.addEntry(ename, readEntry(za.get(), index, st.size, ename, [&](const std::string& why) { im.fail(why); }));
    }
    // Runs only after every entry is in, since the main part may come before or after the
    // relationships that name it.
    im.checkStructure(sawContentTypes);
    // The archive takes the zip handle only on success. Any throw before this point lets the
    // unique_ptr discard it.
    if (archive) {
        archive->za = za.release();
        im.archive = std::move(archive);
    }
    return pkg;
}

// Opens the single-file form. Its parts are turned into the same in-memory entries a zip would
// give, with the content-type table rebuilt from each part's declared type.
Package Package::openFlatXml(std::string_view bytes, const std::string& name, const PackageLimits& limits) {
    Package pkg;
    Impl& im = *pkg.impl_;
    im.limits = limits;
    im.name = name;
    if (bytes.size() > limits.maxTotalBytes) im.fail("is larger than a package may be");
    // Parts sit two levels below the root (pkg:part/pkg:xmlData).
    if (xmlNestingDepth(bytes, limits.maxXmlDepth + 3) > limits.maxXmlDepth + 3)
        im.fail("nests XML elements deeper than " + std::to_string(limits.maxXmlDepth) + " levels");
    pugi::xml_document doc;
    // Full parse flags keep comments, processing instructions and whitespace-only text, and these
    // then reach each part's serialised bytes.
    if (!doc.load_buffer(bytes.data(), bytes.size(), kParseFlags))
        im.fail("is neither a zip package nor well-formed XML: not a WordprocessingML package");
    auto root = doc.document_element();
    std::string rootName = root.name();
    // The root's prefix comes from its own name, and the matching xmlns attribute must bind the
    // flat namespace. A root named "pkg:package" needs xmlns:pkg, an unprefixed root needs xmlns.
    // The same prefix is then expected on part, name, contentType, xmlData and binaryData.
    auto colon = rootName.find(':');
    std::string prefix = colon == std::string::npos ? "" : rootName.substr(0, colon + 1);
    std::string local = colon == std::string::npos ? rootName : rootName.substr(colon + 1);
    std::string nsAttr = prefix.empty() ? "xmlns" : "xmlns:" + prefix.substr(0, prefix.size() - 1);
    if (local != "package" || std::string_view(root.attribute(nsAttr.c_str()).value()) != kFlatNs)
        im.fail("is an XML file but not a single-file WordprocessingML package");

    // The flat form gives each part its content type; the table is rebuilt
    // with the usual defaults and an override per part.
    im.defaults = {{"rels", kRelsContentType}, {"xml", "application/xml"}};
    // Marked dirty so the table is always built from defaults and overrides, since there are no
    // original bytes to write back. The table is also placed first in order.
    im.contentTypesDirty = true;
    im.order.push_back(kContentTypesName);
    std::uint64_t total = 0, entries = 0;
    const std::string partTag = prefix + "part", nameAttr = prefix + "name", typeAttr = prefix + "contentType",
                      xmlTag = prefix + "xmlData", binTag = prefix + "binaryData";
    // Only child elements named like the part tag are visited. Anything else under the root is
    // ignored.
    for (auto part : root.children(partTag.c_str())) {
        std::string pn = stripSlash(part.attribute(nameAttr.c_str()).value());
        std::string type = part.attribute(typeAttr.c_str()).value();
        if (pn.empty() || pn == kContentTypesName) im.fail("has a part without a proper name");
        if (++entries > limits.maxEntries) im.fail("holds more parts than a package may hold");
        std::string data;
        // An xmlData part becomes a declaration followed by its element children; comments or text
        // directly inside xmlData are not carried over. A binaryData part is decoded from base64,
        // and a part with neither fails.
        if (auto x = part.child(xmlTag.c_str())) {
            data = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
            for (auto c : x.children())
                if (c.type() == pugi::node_element) data += serialiseNode(c);
        } else if (auto b = part.child(binTag.c_str())) {
            std::optional<std::string> decoded = base64Decode(b.text().get());
            if (!decoded) im.fail("the part " + pn + " holds bad base64 data");
            data = std::move(*decoded);
        } else {
            im.fail("the part " + pn + " has no data");
        }
        // The same per-part and total limits as a zip, applied to the sizes after decoding.
        if (data.size() > limits.maxEntryBytes) im.fail("the part " + pn + " is larger than a part may be");
        total += data.size();
        if (total > limits.maxTotalBytes) im.fail("holds more than a package may hold");
        // An override is recorded only when the declared type differs from the default for the
        // extension, so a ".xml" part typed "application/xml" gets none. Relationship parts never
        // get one, because the "rels" default covers them.
        if (!isRelationshipsPart(pn) && !type.empty() && im.defaultType(fileExtension(pn)) != type)
            im.setOverride(pn, type);
        im.addEntry(pn, std::move(data));
    }
    // true because the table was built above, not read from an entry.
    im.checkStructure(true);
    return pkg;
}

std::string Package::saveBytes() const {
    auto entries = impl_->entriesForSave();
    zip_error_t zerr;
    zip_error_init(&zerr);
    // An empty, growable buffer source receives the archive. zip_source_keep adds a reference so
    // the source survives zip_close, which would otherwise free it, and the written bytes can then
    // be read back out of it.
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    zip_error_fini(&zerr);
    if (!out) impl_->fail("cannot be written (out of memory)");
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, nullptr);
    if (!za) {
        zip_source_free(out);
        impl_->fail("cannot be written");
    }
    // zip_discard drops the unfinished archive without writing. zip_source_free then releases the
    // extra reference taken by zip_source_keep before the error is thrown.
    auto abandon = [&](const std::string& why) {
        zip_discard(za);
        zip_source_free(out);
        impl_->fail("cannot be written (" + why + ")");
    };
    for (auto& [entry, data] : entries) {
        // With freep 0 the data is referenced, not copied. entries must therefore outlive
        // zip_close, which is where the compression actually happens.
        zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
        if (!s) abandon(zip_strerror(za));
        // entriesForSave already removed duplicate names. ZIP_FL_ENC_GUESS lets libzip work out
        // the encoding of each name.
        zip_int64_t idx = zip_file_add(za, entry.c_str(), s, ZIP_FL_ENC_GUESS | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(s);
            abandon(zip_strerror(za));
        }
        // Fixed time stamp: the same document gives the same bytes.
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), 315532800 + 86400, 0);
        std::string ext = fileExtension(entry);
        // Formats that are already compressed are stored as they are, since deflating them gains
        // next to nothing.
        bool precompressed = ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "gif" || ext == "zip";
        // Level 1: XML deflates to within a few per cent of the default level
        // in a third of the time, and a generated book is written once.
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), precompressed ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 precompressed ? 0 : 1);
    }
    // zip_close is where every entry is compressed and written into out. A failure there abandons
    // the save with libzip's message.
    if (zip_close(za) != 0) abandon(zip_strerror(za));
    std::string result;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(out, &st) != 0 || zip_source_open(out) != 0) {
        zip_source_free(out);
        impl_->fail("cannot be written");
    }
    // The size comes from the source's stat, and the read must deliver exactly that many bytes or
    // the save fails.
    result.resize(static_cast<std::size_t>(st.size));
    zip_int64_t got = zip_source_read(out, result.data(), st.size);
    zip_source_close(out);
    zip_source_free(out);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) impl_->fail("cannot be written");
    return result;
}

// The whole package is built in memory first, and only then written with writeFileAtomic. Any
// error from the write comes back as a PackageError naming the path.
void Package::saveFile(const std::string& path) const {
    std::string bytes = saveBytes();
    try {
        writeFileAtomic(path, bytes);
    } catch (const std::exception& e) {
        throw PackageError(path + ": cannot be saved (" + e.what() + ")");
    }
}

// Builds the single-file form: a declaration, the mso-application processing instruction, and a
// pkg:package root with one pkg:part per entry from entriesForSave. The parts come in the same
// order as a zip save. The content-type table itself is left out, because each part carries its
// own type.
std::string Package::saveFlatXml() const {
    pugi::xml_document flat;
    auto decl = flat.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("standalone") = "yes";
    auto pi = flat.append_child(pugi::node_pi);
    pi.set_name("mso-application");
    pi.set_value("progid=\"Word.Document\"");
    auto root = flat.append_child("pkg:package");
    root.append_attribute("xmlns:pkg") = kFlatNs;

    auto entries = impl_->entriesForSave();
    for (auto& [entry, data] : entries) {
        if (entry == kContentTypesName) continue;
        // Relationship parts always get the relationships type. Every other part takes its
        // override, or else its extension's default, which may be empty.
        std::string type = isRelationshipsPart(entry) ? std::string(kRelsContentType) : contentType(entry);
        auto part = root.append_child("pkg:part");
        part.append_attribute("pkg:name") = ("/" + entry).c_str();
        part.append_attribute("pkg:contentType") = type.c_str();
        bool written = false;
        // An XML part is embedded as pkg:xmlData. A parsed part is copied from its tree; an
        // unparsed one is parsed from its bytes after the depth scan. A part with no root element,
        // too deep, or not well-formed falls through to base64.
        if (isXmlContentType(type)) {
            const Impl::Part* p = impl_->findPart(entry);
            if (p && p->doc) {
                if (auto e = p->doc->document_element()) {
                    part.append_child("pkg:xmlData").append_copy(e);
                    written = true;
                }
            } else {
                pugi::xml_document tmp;
                if (xmlNestingDepth(data, impl_->limits.maxXmlDepth) <= impl_->limits.maxXmlDepth &&
                    tmp.load_buffer(data.data(), data.size(), kParseFlags) && tmp.document_element()) {
                    part.append_child("pkg:xmlData").append_copy(tmp.document_element());
                    written = true;
                }
            }
        }
        // Stored as base64 with 76-character lines under pkg:binaryData, marked with compression
        // "store".
        if (!written) {
            part.append_attribute("pkg:compression") = "store";
            part.append_child("pkg:binaryData").text().set(base64Encode(data, 76).c_str());
        }
    }
    StringWriter w;
    // No format_no_declaration here, so the declaration node appended at the start is written.
    flat.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(w.out);
}

void Package::saveFlatXmlFile(const std::string& path) const {
    std::string bytes = saveFlatXml();
    try {
        writeFileAtomic(path, bytes);
    } catch (const std::exception& e) {
        throw PackageError(path + ": cannot be saved (" + e.what() + ")");
    }
}

bool Package::hasPart(std::string_view name) const { return impl_->findPart(name) != nullptr; }

// Only entries spelled exactly as their part is stored are listed. The content-type table,
// relationship entries, and names whose part has gone are skipped.
std::vector<std::string> Package::partNames() const {
    std::vector<std::string> out;
    for (auto& entry : impl_->order)
        if (const Impl::Part* p = impl_->findPart(entry); p && p->name == entry) out.push_back(entry);
    return out;
}

bool Package::isParsed(std::string_view name) const {
    const Impl::Part* p = impl_->findPart(name);
    return p && p->doc;
}

// For a parsed part, the bytes are serialised again from the tree on every call, so they follow
// edits made through xml(). A pending part is inflated here. A missing part throws.
const std::string& Package::partBytes(std::string_view name) const {
    const Impl::Part* p = impl_->findPart(name);
    if (!p) impl_->fail("has no part " + std::string(name));
    if (p->doc) p->bytes = serialise(*p->doc);
    return impl_->bytesOf(*p);
}

// Replaces or adds a part, dropping any parsed tree and any pending state. The leading slash is
// removed. The content-type table and relationship parts are refused, since they are kept through
// their own methods. An empty contentType leaves the table as it is; a type equal to the
// extension's default removes the override rather than writing a redundant one.
void Package::setPartBytes(const std::string& name, std::string bytes, const std::string& contentType) {
    std::string pn = stripSlash(name);
    if (pn.empty() || pn == kContentTypesName || isRelationshipsPart(pn))
        impl_->fail("cannot hold a part named " + name);
    Impl::Part* p = impl_->findPart(pn);
    if (!p) {
        Impl::Part np;
        np.name = pn;
        p = &impl_->parts.emplace(asciiLower(pn), std::move(np)).first->second;
        impl_->addOrder(pn);
    }
    p->bytes = std::move(bytes);
    p->pending = false;
    p->doc.reset();
    if (!contentType.empty()) {
        if (impl_->defaultType(fileExtension(pn)) == contentType) impl_->removeOverride(pn);
        else impl_->setOverride(pn, contentType);
    }
}

// Drops the part together with its override, its own relationship set, and that set's .rels entry
// in order. The name is taken from the stored part, so any spelling of the name works.
void Package::removePart(std::string_view name) {
    Impl::Part* p = impl_->findPart(name);
    if (!p) return;
    std::string pn = p->name;
    impl_->parts.erase(asciiLower(pn));
    impl_->order.erase(std::remove(impl_->order.begin(), impl_->order.end(), pn), impl_->order.end());
    impl_->removeOverride(pn);
    impl_->relsets.erase(asciiLower(pn));
    std::string rn = relationshipsPartOf(pn);
    impl_->order.erase(std::remove(impl_->order.begin(), impl_->order.end(), rn), impl_->order.end());
}

pugi::xml_document& Package::xml(std::string_view name) {
    Impl::Part* p = impl_->findPart(name);
    if (!p) impl_->fail("has no part " + std::string(name));
    if (!p->doc) {
        // pugixml reads elements without recursion, so nesting is measured on
        // the parsed tree, which is cheaper than a scan of the bytes. A
        // document type declaration is read by recursion: such a part is
        // measured before it is parsed.
        const std::string& bytes = impl_->bytesOf(*p);
        const bool declaresType = std::string_view(bytes).find("<!DOCTYPE") != std::string_view::npos;
        if (declaresType) impl_->checkDepth(bytes, p->name);
        auto doc = std::make_unique<pugi::xml_document>();
        // Parses p->bytes, which bytesOf has filled in even when the part was still pending.
        auto res = doc->load_buffer(p->bytes.data(), p->bytes.size(), kParseFlags);
        if (!res)
            impl_->fail("the part " + p->name + " is not well-formed XML (" + res.description() + " at byte " +
                        std::to_string(res.offset) + ")");
        // The tree walk runs only when no doctype was present, because a part with one was already
        // measured on its bytes.
        if (!declaresType && elementsNestDeeperThan(*doc, impl_->limits.maxXmlDepth))
            impl_->fail(p->name + " nests XML elements deeper than " + std::to_string(impl_->limits.maxXmlDepth) +
                        " levels");
        if (bindsPrefixesOtherwise(bytes)) useEnginePrefixes(*doc);
        // pugixml writes UTF-8; a part that declared another encoding must say so.
        auto decl = doc->first_child();
        if (decl.type() == pugi::node_declaration) {
            auto enc = decl.attribute("encoding");
            if (enc && !equalsNoCase(enc.value(), "UTF-8")) enc.set_value("UTF-8");
        }
        p->doc = std::move(doc);
    }
    return *p->doc;
}

// Parses the part if needed, then hands its tree to the caller. The part keeps only the bytes it
// held when it was parsed, so later edits to the released tree are not saved unless they are set
// back, and the next xml() parses those bytes again.
std::unique_ptr<pugi::xml_document> Package::releaseXml(std::string_view name) {
    xml(name);
    Impl::Part* p = impl_->findPart(name);
    return std::move(p->doc);
}

// Stores the bytes and the type through setPartBytes, then parses them, so the same depth and
// well-formedness checks apply as for a part that was read.
pugi::xml_document& Package::createXmlPart(const std::string& name, std::string_view xmlBytes,
                                           const std::string& contentType) {
    setPartBytes(name, std::string(xmlBytes), contentType);
    return xml(stripSlash(name));
}

// An override for the part wins; otherwise the Default for its extension is used, or empty when
// neither exists. The override lookup ignores case and a leading slash.
std::string Package::contentType(std::string_view name) const {
    auto it = impl_->overrideIndex.find(asciiLower(stripSlash(name)));
    if (it != impl_->overrideIndex.end()) return impl_->overrides[it->second].type;
    return impl_->defaultType(fileExtension(name));
}

// A type equal to the extension's default removes the override instead of adding one, which keeps
// the rebuilt table minimal. The part must exist.
void Package::setContentType(std::string_view name, const std::string& contentType) {
    const Impl::Part* p = impl_->findPart(stripSlash(name));
    if (!p) impl_->fail("has no part " + std::string(name));
    const std::string pn = p->name;
    if (impl_->defaultType(fileExtension(pn)) == contentType) impl_->removeOverride(pn);
    else impl_->setOverride(pn, contentType);
}

// Decided from the content type of the main part alone.
bool isMacroEnabled(const Package& pkg) {
    const std::string t = pkg.contentType(pkg.mainDocumentPart());
    return t == ctype::kMacroDocumentMain || t == ctype::kMacroTemplateMain;
}

bool isTemplate(const Package& pkg) {
    const std::string t = pkg.contentType(pkg.mainDocumentPart());
    return t == ctype::kTemplateMain || t == ctype::kMacroTemplateMain;
}

// Switches between document and template while keeping whether macros are enabled. For example, a
// macro-enabled document made into a template gets kMacroTemplateMain. Nothing is touched when the
// type is already right, so the table stays clean.
void setMainKind(Package& pkg, MainKind kind) {
    const bool macros = isMacroEnabled(pkg);
    const char* type = kind == MainKind::Document ? (macros ? ctype::kMacroDocumentMain : ctype::kDocumentMain)
                                                  : (macros ? ctype::kMacroTemplateMain : ctype::kTemplateMain);
    const std::string main = pkg.mainDocumentPart();
    if (pkg.contentType(main) != type) pkg.setContentType(main, type);
}

// The extension is stored in lower case. An existing Default is updated in place; otherwise a new
// one is appended. The table is marked dirty only on a real change.
void Package::setDefaultContentType(const std::string& extension, const std::string& contentType) {
    std::string ext = asciiLower(extension);
    for (auto& [e, t] : impl_->defaults)
        if (e == ext) {
            if (t != contentType) {
                t = contentType;
                impl_->contentTypesDirty = true;
            }
            return;
        }
    impl_->defaults.emplace_back(ext, contentType);
    impl_->contentTypesDirty = true;
}

// Returns a copy of the set, or an empty vector when the source has none. "" stands for the
// package itself.
std::vector<Relationship> Package::relationships(std::string_view sourcePart) const {
    auto it = impl_->relsets.find(asciiLower(sourcePart));
    if (it == impl_->relsets.end()) return {};
    return it->second.rels;
}

// Ids are compared exactly, including case.
std::optional<Relationship> Package::relationship(std::string_view sourcePart, std::string_view id) const {
    auto it = impl_->relsets.find(asciiLower(sourcePart));
    if (it == impl_->relsets.end()) return std::nullopt;
    for (auto& r : it->second.rels)
        if (r.id == id) return r;
    return std::nullopt;
}

// The first call on a set scans for the highest "rId" number. Only ids of at most eight digits
// count, which keeps v within int. For example, rId1, rId7 and rIdHeader give 7, so the new id is
// rId8. The loop still skips any number already taken. A set that is new also gets its .rels name
// added to order.
std::string Package::addRelationship(const std::string& sourcePart, const std::string& type, const std::string& target,
                                     bool external) {
    bool fresh = impl_->relsets.find(asciiLower(sourcePart)) == impl_->relsets.end();
    auto& set = impl_->relsFor(sourcePart);
    if (fresh) impl_->addOrder(relationshipsPartOf(sourcePart));
    if (set.nextNumber == 0) {
        int highest = 0;
        for (auto& r : set.rels) {
            if (r.id.size() > 3 && r.id.compare(0, 3, "rId") == 0) {
                int v = 0;
                bool digits = r.id.size() < 12;
                for (std::size_t k = 3; k < r.id.size() && digits; ++k) {
                    if (r.id[k] < '0' || r.id[k] > '9') digits = false;
                    else v = v * 10 + (r.id[k] - '0');
                }
                if (digits) highest = std::max(highest, v);
            }
        }
        set.nextNumber = highest + 1;
    }
    std::string id;
    for (;;) {
        id = "rId" + std::to_string(set.nextNumber++);
        bool used = false;
        for (auto& r : set.rels)
            if (r.id == id) { used = true; break; }
        if (!used) break;
    }
    set.rels.push_back({id, type, target, external});
    set.dirty = true;
    return id;
}

// Fails on an id already in the set. nextNumber is reset to 0, so the next addRelationship rescans
// and counts this id too.
void Package::addRelationshipWithId(const std::string& sourcePart, const std::string& id, const std::string& type,
                                    const std::string& target, bool external) {
    bool fresh = impl_->relsets.find(asciiLower(sourcePart)) == impl_->relsets.end();
    auto& set = impl_->relsFor(sourcePart);
    if (fresh) impl_->addOrder(relationshipsPartOf(sourcePart));
    for (auto& r : set.rels)
        if (r.id == id) impl_->fail("the relationship " + id + " of " + sourcePart + " exists already");
    set.rels.push_back({id, type, target, external});
    set.nextNumber = 0;
    set.dirty = true;
}

// Builds a target relative to the source part's folder. From "word/document.xml",
// "word/media/image1.png" gives "media/image1.png", and "customXml/item1.xml" gives
// "../customXml/item1.xml". Empty segments from repeated slashes are dropped.
std::string Package::relativeTarget(std::string_view sourcePart, std::string_view partName) {
    auto split = [](std::string_view s) {
        std::vector<std::string_view> out;
        std::size_t start = 0;
        while (start <= s.size()) {
            auto end = s.find('/', start);
            if (end == std::string_view::npos) end = s.size();
            if (end > start) out.push_back(s.substr(start, end - start));
            start = end + 1;
        }
        return out;
    };
    auto from = split(sourcePart);
    if (!from.empty()) from.pop_back();  // the folder of the source
    auto to = split(partName);
    // The common prefix stops before the target's last segment, so only folders are shared and the
    // file name is always written.
    std::size_t common = 0;
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
    std::string out;
    for (std::size_t k = common; k < from.size(); ++k) out += "../";
    for (std::size_t k = common; k < to.size(); ++k) {
        out += to[k];
        if (k + 1 < to.size()) out += '/';
    }
    return out;
}

// dirty is set only when an id was actually removed, so a set left unchanged is still written back
// with its original bytes.
void Package::removeRelationship(const std::string& sourcePart, const std::string& id) {
    auto it = impl_->relsets.find(asciiLower(sourcePart));
    if (it == impl_->relsets.end()) return;
    auto& rels = it->second.rels;
    auto before = rels.size();
    rels.erase(std::remove_if(rels.begin(), rels.end(), [&](const Relationship& r) { return r.id == id; }), rels.end());
    if (rels.size() != before) it->second.dirty = true;
}

// Resolves a relationship target to a part name. A fragment after '#' is cut off, a leading '/'
// means the package root, and backslashes become slashes. From "word/document.xml",
// "../customXml/item1.xml" gives "customXml/item1.xml". A ".." above the root is dropped, and so
// are "." segments.
std::string Package::resolveTarget(std::string_view sourcePart, std::string_view target) {
    auto hash = target.find('#');
    if (hash != std::string_view::npos) target = target.substr(0, hash);
    std::string path;
    if (!target.empty() && target.front() == '/') {
        path = std::string(target.substr(1));
    } else {
        auto slash = sourcePart.rfind('/');
        if (slash != std::string_view::npos) path = std::string(sourcePart.substr(0, slash + 1));
        path += target;
    }
    for (char& c : path)
        if (c == '\\') c = '/';
    std::vector<std::string> segs;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string seg = path.substr(start, end - start);
        if (seg == "..") {
            if (!segs.empty()) segs.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segs.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (auto& s : segs) {
        if (!out.empty()) out += '/';
        out += s;
    }
    return out;
}

// The first internal relationship of the type wins. The part's stored spelling is returned when it
// exists; otherwise the resolved name is returned.
std::string Package::relatedPart(std::string_view sourcePart, std::string_view type) const {
    auto it = impl_->relsets.find(asciiLower(sourcePart));
    if (it == impl_->relsets.end()) return {};
    for (auto& r : it->second.rels)
        if (r.type == type && !r.external) {
            std::string p = resolveTarget(sourcePart, r.target);
            if (const Impl::Part* part = impl_->findPart(p)) return part->name;
            return p;
        }
    return {};
}

// "word/document.xml" is the answer when the package relationships name no main part.
std::string Package::mainDocumentPart() const {
    std::string p = relatedPart("", rel::kOfficeDocument);
    return p.empty() ? std::string("word/document.xml") : p;
}

// The pattern's "%d" is replaced by the first number from the pattern's counter that names neither
// a part nor a relationship set. The counter then moves past it, so repeated calls give
// image1.png, image2.png, and so on, even before any of those parts are added. A pattern without
// "%d" is returned unchanged.
std::string Package::freePartName(std::string_view pattern) const {
    std::string pat(pattern);
    auto pos = pat.find("%d");
    if (pos == std::string::npos) return pat;
    int& next = impl_->freeNameNext[asciiLower(pat)];
    if (next < 1) next = 1;
    for (;; ++next) {
        std::string name = pat.substr(0, pos) + std::to_string(next) + pat.substr(pos + 2);
        if (!impl_->findPart(name) && !impl_->relsets.count(asciiLower(name))) {
            ++next;
            return name;
        }
    }
}

// Gives rebuilt content types and relationships a UTF-8, standalone declaration, which serialise
// then prints as a node.
void appendXmlDeclaration(pugi::xml_document& doc) {
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
}

// Unlike serialise, this passes no format_no_declaration, so pugixml adds a declaration of its own
// when the document has none.
std::string xmlBytes(const pugi::xml_document& doc) {
    StringWriter w;
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(w.out);
}

} // namespace bb::wp
