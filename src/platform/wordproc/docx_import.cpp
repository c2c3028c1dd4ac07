/*
 * Brings the body of one Word package into another, rewriting the ids the copied markup carries so
 * they mean the same thing in the target. Import performs one insertion. It maps styles by name,
 * copies the list definitions it needs under fresh ids, and copies referenced footnotes, endnotes
 * and comments. It also renumbers bookmarks, permission ranges and drawing ids, and copies linked
 * parts by following their relationships recursively. ImportIndex holds what must stay consistent
 * across several insertions into one target: bookmark names, next free ids, picture hashes and
 * parsed styles. Importer owns that index and scans the target once before its first insertion.
 * appendFragment then places the fragment ahead of the target's final section properties.
 */
#include "platform/wordproc/docx_import.h"

#include "common/text.h"
#include "platform/wordproc/formatting.h"
#include "platform/wordproc/names.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace bb::wp {

namespace {

constexpr const char* kRelNs = names::kNsR;
constexpr const char* kMcNs = names::kNsMc;
// Relationship type of a diagram data part; copyPart gives such parts extra handling.
constexpr const char* kDiagramData =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramData";
// Content types given to a styles or numbering part that has to be created in the target.
constexpr const char* kStylesType = "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
constexpr const char* kNumberingType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";

// Part of a qualified name after the first colon, or the whole name when it has no prefix:
// "w:docPr" gives "docPr".
std::string_view localName(std::string_view name) {
    auto c = name.find(':');
    return c == std::string_view::npos ? name : name.substr(c + 1);
}
// Prefix before the first colon, or empty when there is none, so "docPr" has prefix "" and matches
// no prefix test.
std::string_view prefixOf(std::string_view name) {
    auto c = name.find(':');
    return c == std::string_view::npos ? std::string_view() : name.substr(0, c);
}

// Accepts only a string that is entirely a decimal integer; "", "12a" and " 3" give the fallback.
// With the default of -1, a missing or odd id plus one is 0, so the max() updates in scan leave
// their counters unchanged.
long long toNumber(std::string_view s, long long fallback = -1) {
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() ? v : fallback;
}

// A missing attribute yields an empty string, as pugixml's value() does for a null attribute.
std::string attr(pugi::xml_node n, const char* name) { return n.attribute(name).value(); }
void setAttr(pugi::xml_node n, const char* name, const std::string& value) {
    auto a = n.attribute(name);
    // An existing attribute is overwritten in place and keeps its position; only a missing one is
    // appended at the end.
    if (!a) a = n.append_attribute(name);
    a.set_value(value.c_str());
}

// Prefixes the root binds to a namespace.
std::vector<std::string> prefixesFor(pugi::xml_node root, const char* ns) {
    // Only "xmlns:p" declarations are matched, never the default "xmlns", and a namespace bound
    // twice yields both prefixes: xmlns:w and xmlns:w2 with one URI give ["w", "w2"].
    std::vector<std::string> out;
    for (auto a : root.attributes()) {
        std::string_view n = a.name();
        if (n.substr(0, 6) == "xmlns:" && std::string_view(a.value()) == ns) out.emplace_back(n.substr(6));
    }
    return out;
}

// Gives `target` every namespace declaration of `source` it lacks, and the
// markup-compatibility prefixes to ignore, so nodes copied from one root
// stay well-formed and readable under the other.
void mergeNamespaces(pugi::xml_node source, pugi::xml_node target) {
    // Declarations are copied by prefix only; when the target already binds a prefix, its own
    // binding is kept even if the URI differs.
    for (auto a : source.attributes()) {
        std::string_view n = a.name();
        if (n.substr(0, 6) != "xmlns:" && n != "xmlns") continue;
        if (!target.attribute(a.name())) target.append_attribute(a.name()).set_value(a.value());
    }
    // The Ignorable list is taken from the first prefix bound to the markup-compatibility
    // namespace that carries a non-empty one.
    std::string ignorable;
    for (auto p : prefixesFor(source, kMcNs)) {
        ignorable = attr(source, (p + ":Ignorable").c_str());
        if (!ignorable.empty()) break;
    }
    if (ignorable.empty()) return;
    auto mcPrefixes = prefixesFor(target, kMcNs);
    // The target's own prefix for that namespace is reused when it has one; otherwise "mc" is
    // declared, unless that prefix is already taken.
    std::string mc = mcPrefixes.empty() ? "mc" : mcPrefixes.front();
    if (mcPrefixes.empty()) {
        if (target.attribute("xmlns:mc")) return;  // "mc" taken by another namespace
        target.append_attribute("xmlns:mc").set_value(kMcNs);
    }
    std::string key = mc + ":Ignorable";
    auto ign = target.attribute(key.c_str());
    std::string current = ign ? ign.value() : "";
    // Collects the target's current Ignorable entries; doubled spaces give empty tokens, which are
    // skipped.
    std::unordered_set<std::string> have;
    {
        std::size_t s = 0;
        while (s < current.size()) {
            auto e = current.find(' ', s);
            if (e == std::string::npos) e = current.size();
            if (e > s) have.insert(current.substr(s, e - s));
            s = e + 1;
        }
    }
    std::size_t s = 0;
    bool changed = false;
    // Each source entry is added only if it is new and the target declares that prefix, so the
    // list never names an unbound prefix. With source "w14 wp14" and target "w14" declaring wp14,
    // the result is "w14 wp14".
    while (s < ignorable.size()) {
        auto e = ignorable.find(' ', s);
        if (e == std::string::npos) e = ignorable.size();
        std::string p = ignorable.substr(s, e - s);
        s = e + 1;
        if (p.empty() || have.count(p)) continue;
        if (!target.attribute(("xmlns:" + p).c_str())) continue;
        current += current.empty() ? p : " " + p;
        have.insert(p);
        changed = true;
    }
    // The attribute is written only when something was added, so a target needing nothing is left
    // untouched.
    if (changed) {
        if (!ign) ign = target.append_attribute(key.c_str());
        ign.set_value(current.c_str());
    }
}

// "word/media/image12.png" -> "word/media/image%d.png".
std::string numberedPattern(const std::string& name) {
    // Trailing digits are stripped from the base so a free number can go in their place, and '%'
    // in the base or extension becomes '_', so the result's only directive is %d.
    // "word/header.xml" gives "word/header%d.xml"; "word/media/12.png" has an empty base and gives
    // "word/media/part%d.png".
    auto slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    auto dot = file.rfind('.');
    std::string base = dot == std::string::npos ? file : file.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : file.substr(dot);
    while (!base.empty() && base.back() >= '0' && base.back() <= '9') base.pop_back();
    for (char& c : base)
        if (c == '%') c = '_';
    for (char& c : ext)
        if (c == '%') c = '_';
    if (base.empty()) base = "part";
    return folder + base + "%d" + ext;
}

// The stories whose bookmarks and drawings share the document's id spaces.
std::vector<std::string> storyParts(const Package& pkg, const std::string& main) {
    // The main part comes first. Only internal header, footer, footnotes, endnotes and comments
    // relationships are followed, and only when their target part exists.
    std::vector<std::string> out{main};
    for (auto& r : pkg.relationships(main)) {
        if (r.external) continue;
        if (r.type == rel::kHeader || r.type == rel::kFooter || r.type == rel::kFootnotes ||
            r.type == rel::kEndnotes || r.type == rel::kComments) {
            std::string p = Package::resolveTarget(main, r.target);
            if (pkg.hasPart(p)) out.push_back(p);
        }
    }
    return out;
}

// Pre-order walk over the element descendants of root, excluding root itself. The callback sees
// each element before its children, and only elements are descended into. The callback must not
// remove or move the node it is given, because the walk continues from that node; fixStory
// therefore gathers nodes to remove and deletes them after the walk.
template <class F>
void forEachElement(pugi::xml_node root, F&& f) {
    // Iterative walk: the nesting is bounded by the package limits, but a
    // loop costs nothing and never grows the stack.
    pugi::xml_node n = root.first_child();
    while (n && n != root) {
        if (n.type() == pugi::node_element) f(n);
        if (n.first_child() && n.type() == pugi::node_element) {
            n = n.first_child();
            continue;
        }
        while (n != root && !n.next_sibling()) n = n.parent();
        if (n == root) break;
        n = n.next_sibling();
    }
}

} // namespace

// ---------------------------------------------------------------------------

// What the target holds already: bookmark names and the next free ids.
struct ImportIndex {
    // The index keeps a reference, so it must not outlive the target package. Nothing is scanned
    // here; Importer::importBody runs scan before the first insertion.
    explicit ImportIndex(Package& t) : target(t) {}
    Package& target;
    // Set by scan; Importer checks it to scan only once.
    bool scanned = false;
    std::unordered_set<std::string> bookmarkNames;  // lower case: Word compares them without case
    // Starting values before a scan: bookmark and permission ids from 0, drawing ids from 1. Scan
    // raises each to one past the largest id it finds.
    long long nextBookmarkId = 0;
    long long nextDrawingId = 1;
    long long nextPermId = 0;
    // Pictures already brought in, by a hash of their bytes: a picture that
    // comes again (a logo in every document of a bid) is stored once. Entries
    // are checked against the part itself before reuse, so a part removed
    // since is never pointed at.
    std::unordered_multimap<std::size_t, std::string> mediaByHash;
    // Source styles parts parsed before, by their bytes: the documents of a
    // bid mostly come from one template, so most carry the same styles part
    // and it is parsed once. Read only; the newest few are kept.
    struct ParsedStyles {
        // The hash allows a quick comparison, the bytes confirm a match, and doc owns the parsed
        // tree that the returned nodes belong to.
        std::size_t hash;
        std::string bytes;
        std::unique_ptr<pugi::xml_document> doc;
    };
    std::vector<ParsedStyles> stylesSeen;

    // If the source has already parsed the part, its own tree is used. Otherwise the part's bytes
    // are compared with the cached entries, by hash first and then in full. On a miss with eight
    // entries held, the oldest is evicted, and the parsed tree is taken out of the source with
    // releaseXml so this entry owns it.
    pugi::xml_node sourceStyles(Package& source, const std::string& part) {
        if (source.isParsed(part)) return source.xml(part).document_element();
        const std::string& bytes = source.partBytes(part);
        const std::size_t hash = std::hash<std::string>{}(bytes);
        for (auto& seen : stylesSeen)
            if (seen.hash == hash && seen.bytes == bytes) return seen.doc->document_element();
        if (stylesSeen.size() >= 8) stylesSeen.erase(stylesSeen.begin());
        // The bytes are copied so the entry keeps its own copy for later comparisons, independent
        // of the source package.
        std::string copy = bytes;
        stylesSeen.push_back({hash, std::move(copy), source.releaseXml(part)});
        return stylesSeen.back().doc->document_element();
    }

    // Resets all counters, then walks every story part of the target. Bookmark ids 0 and 5 give
    // nextBookmarkId 6; drawing ids 1 and 3 give nextDrawingId 4.
    void scan() {
        bookmarkNames.clear();
        nextBookmarkId = 0;
        nextDrawingId = 1;
        nextPermId = 0;
        std::string main = target.mainDocumentPart();
        for (auto& part : storyParts(target, main)) {
            forEachElement(target.xml(part).document_element(), [&](pugi::xml_node n) {
                std::string_view name = n.name();
                if (name == "w:bookmarkStart") {
                    bookmarkNames.insert(asciiLower(attr(n, "w:name")));
                    // Ends raise the counter as well as starts, so the id of an end whose start is
                    // elsewhere is never handed out again.
                    nextBookmarkId = std::max(nextBookmarkId, toNumber(attr(n, "w:id")) + 1);
                } else if (name == "w:bookmarkEnd") {
                    nextBookmarkId = std::max(nextBookmarkId, toNumber(attr(n, "w:id")) + 1);
                } else if (name == "w:permStart" || name == "w:permEnd") {
                    nextPermId = std::max(nextPermId, toNumber(attr(n, "w:id")) + 1);
                } else if (localName(name) == "docPr" || localName(name) == "cNvPr") {
                    // docPr under any prefix counts, but cNvPr only under wps or wpg, the same
                    // rule by which fixStory renumbers drawings.
                    if (localName(name) == "docPr" || prefixOf(name) == "wps" || prefixOf(name) == "wpg")
                        nextDrawingId = std::max(nextDrawingId, toNumber(attr(n, "id")) + 1);
                }
            });
        }
        scanned = true;
    }
};

namespace {

// One insertion: the maps from the source's ids to the target's.
class Import {
public:
    // Holds references to both packages and the shared index, so it must not outlive any of them.
    // The main part names are read once here.
    Import(Package& target, Package& source, ImportIndex& state)
        : tgt_(target), src_(source), st_(state), srcMain_(source.mainDocumentPart()),
          tgtMain_(target.mainDocumentPart()) {}

    // The order matters. Styles and numbering are indexed before numberStyleListsOwnInstance,
    // which needs both. That step runs before fixStory, so the source numIds it writes are then
    // mapped by fixStory like any others. Namespaces are merged into the target root last.
    ImportedBody run() {
        ImportedBody result;
        auto& sdoc = src_.xml(srcMain_);
        auto& tdoc = tgt_.xml(tgtMain_);
        pugi::xml_node sroot = sdoc.document_element();
        pugi::xml_node troot = tdoc.document_element();
        pugi::xml_node sbody = sroot.child("w:body");
        // Relationship prefixes must be known before fixStory runs, or r: attributes would pass
        // through unmapped.
        relPrefixes(sroot);

        // The fragment root carries the source's namespace declarations and Ignorable list, so the
        // copied nodes stay readable on their own.
        pugi::xml_node frag = result.fragment.append_child("body");
        for (auto a : sroot.attributes()) {
            std::string_view n = a.name();
            if (n.substr(0, 6) == "xmlns:" || n == "xmlns" || localName(n) == "Ignorable")
                frag.append_attribute(a.name()).set_value(a.value());
        }
        // Only the body's last element child, and only when it is w:sectPr, is left out: it holds
        // the source's document-level section settings. A source with no body gives an empty
        // fragment, since a null pugixml node has no children.
        pugi::xml_node finalSect;
        for (auto c = sbody.last_child(); c; c = c.previous_sibling())
            if (c.type() == pugi::node_element) {
                if (std::string_view(c.name()) == "w:sectPr") finalSect = c;
                break;
            }
        for (auto c : sbody.children())
            if (c != finalSect) frag.append_copy(c);

        setupStyles();
        setupNumbering();
        numberStyleListsOwnInstance(frag);
        fixStory(frag, srcMain_, tgtMain_);
        mergeNamespaces(sroot, troot);
        return result;
    }

    // The organizer's copy of one style (see copyStyleInto).
    std::string replaceStyle(const std::string& srcId) {
        // Replaces the target's definition of the same-named style with the source's, keeping the
        // target's id, position and default flag. With no name match it falls back to mapStyle,
        // which adds a copy. It throws PackageError when the source has no such style.
        setupStyles();
        setupNumbering();
        auto it = srcStyleById_.find(srcId);
        if (it == srcStyleById_.end()) throw PackageError(src_.displayName() + ": has no style " + srcId);
        pugi::xml_node style = it->second;
        std::string name = asciiLower(style.child("w:name") ? attr(style.child("w:name"), "w:val") : srcId);
        auto byName = tgtIdByName_.find(name);
        if (byName == tgtIdByName_.end()) return mapStyle(srcId);
        std::string tid = byName->second;
        // Recorded before the references are mapped, so a basedOn, link or next chain that leads
        // back to this style resolves to tid instead of copying it again.
        styleMap_[srcId] = tid;
        pugi::xml_node old = tgtStyles_.find_child_by_attribute("w:style", "w:styleId", tid.c_str());
        bool wasDefault = old.attribute("w:default").as_bool();
        mergeNamespaces(srcStyles_, tgtStyles_);
        // Inserting after the old definition before removing it keeps the style at the old
        // position in the styles part.
        auto copy = tgtStyles_.insert_copy_after(style, old);
        tgtStyles_.remove_child(old);
        setAttr(copy, "w:styleId", tid);
        copy.remove_attribute("w:default");
        // The default flag of the replaced style carries over; the source's own flag is always
        // dropped.
        if (wasDefault) copy.prepend_attribute("w:default") = "1";
        for (const char* ref : {"w:basedOn", "w:link", "w:next"})
            if (auto c = copy.child(ref)) setAttr(c, "w:val", mapStyle(attr(c, "w:val")));
        forEachElement(copy, [&](pugi::xml_node n) {
            if (std::string_view(n.name()) == "w:numId") setAttr(n, "w:val", mapNum(attr(n, "w:val")));
        });
        return tid;
    }

private:
    // Per-kind state for footnotes, endnotes or comments. setUp makes setupNotes run once, map
    // holds source id to target id, and next starts at 1 and is raised past the ids the target
    // already uses.
    struct Notes {
        const char* relType;
        const char* item;        // "w:footnote"
        const char* fallbackName;  // "word/footnotes.xml"
        bool setUp = false;
        std::string srcPart, tgtPart;
        pugi::xml_node srcRoot, tgtRoot;
        std::unordered_map<std::string, pugi::xml_node> srcById;
        std::unordered_map<std::string, std::string> map;
        long long next = 1;
    };

    void relPrefixes(pugi::xml_node root) {
        // Prefixes from every root seen (main, headers, footers, numbering, notes) go into one
        // set. "r" is always included, even where no root declares it.
        for (auto& p : prefixesFor(root, kRelNs)) relPrefixes_.insert(p);
        relPrefixes_.insert("r");
    }

    // ---- content ---------------------------------------------------------

    void fixStory(pugi::xml_node root, const std::string& srcPart, const std::string& tgtPart) {
        // Styles, lists, notes, drawing ids and relationship ids are rewritten during one walk.
        // Bookmarks and permission ranges are only gathered, because removing nodes during
        // forEachElement would break the walk, and because ends can be matched only once every
        // start has its new id.
        std::vector<pugi::xml_node> bmStarts, bmEnds, permStarts, permEnds;
        auto visit = [&](pugi::xml_node n) {
            std::string_view name = n.name();
            if (name == "w:pStyle" || name == "w:rStyle" || name == "w:tblStyle") {
                setAttr(n, "w:val", mapStyle(attr(n, "w:val")));
            } else if (name == "w:numId") {
                setAttr(n, "w:val", mapNum(attr(n, "w:val")));
            } else if (name == "w:bookmarkStart") {
                bmStarts.push_back(n);
            } else if (name == "w:bookmarkEnd") {
                bmEnds.push_back(n);
            } else if (name == "w:permStart") {
                permStarts.push_back(n);
            } else if (name == "w:permEnd") {
                permEnds.push_back(n);
            } else if (name == "w:footnoteReference") {
                setAttr(n, "w:id", mapNote(foot_, attr(n, "w:id")));
            } else if (name == "w:endnoteReference") {
                setAttr(n, "w:id", mapNote(end_, attr(n, "w:id")));
            } else if (name == "w:commentRangeStart" || name == "w:commentRangeEnd" ||
                       name == "w:commentReference") {
                setAttr(n, "w:id", mapNote(comments_, attr(n, "w:id")));
            } else if (localName(name) == "docPr" ||
                       (localName(name) == "cNvPr" && (prefixOf(name) == "wps" || prefixOf(name) == "wpg"))) {
                // Each drawing with an id attribute gets the next number from the shared counter,
                // so drawing ids stay unique across every insertion into the target.
                if (n.attribute("id")) setAttr(n, "id", std::to_string(st_.nextDrawingId++));
            }
            // A prefixed attribute whose prefix is bound to the relationships namespace, or VML's
            // o:relid, holds a relationship id of srcPart. It is remapped into tgtPart's
            // relationships, so r:embed="rId5" might become "rId12"; empty values are left as they
            // are.
            for (auto a : n.attributes()) {
                std::string_view an = a.name();
                auto pre = prefixOf(an);
                if (pre.empty()) continue;
                bool relRef = relPrefixes_.count(std::string(pre)) > 0;
                if (!relRef && localName(an) == "relid" && pre == "o") relRef = true;  // VML's o:relid
                if (relRef && *a.value()) a.set_value(mapRel(srcPart, tgtPart, a.value()).c_str());
            }
        };
        forEachElement(root, visit);

        // Bookmarks: a name the target has already is dropped with its end.
        std::unordered_map<std::string, std::string> bmMap;  // source id -> new id, "" = dropped
        // Names are compared in lower case against the target and against starts already kept from
        // this import. If the target has "Intro", a source bookmark "intro" loses both its start
        // and its end.
        for (auto n : bmStarts) {
            std::string id = attr(n, "w:id");
            std::string key = asciiLower(attr(n, "w:name"));
            if (st_.bookmarkNames.count(key)) {
                bmMap[id] = "";
                n.parent().remove_child(n);
                continue;
            }
            st_.bookmarkNames.insert(key);
            std::string nid = std::to_string(st_.nextBookmarkId++);
            bmMap[id] = nid;
            setAttr(n, "w:id", nid);
        }
        for (auto n : bmEnds) {
            auto it = bmMap.find(attr(n, "w:id"));
            // An end is dropped when its start was dropped, or when no start with that id was met
            // in this story.
            if (it == bmMap.end() || it->second.empty()) n.parent().remove_child(n);
            else setAttr(n, "w:id", it->second);
        }
        std::unordered_map<std::string, std::string> permMap;
        // Permission ranges are never dropped for their names; each start gets the next free id,
        // and an end without a start in this story is removed.
        for (auto n : permStarts) {
            std::string nid = std::to_string(st_.nextPermId++);
            permMap[attr(n, "w:id")] = nid;
            setAttr(n, "w:id", nid);
        }
        for (auto n : permEnds) {
            auto it = permMap.find(attr(n, "w:id"));
            if (it == permMap.end()) n.parent().remove_child(n);
            else setAttr(n, "w:id", it->second);
        }
    }

    // ---- relationships and parts -------------------------------------------

    std::string mapRel(const std::string& srcPart, const std::string& tgtPart, const std::string& id) {
        // The key joins the source part, target part and id, because one rId means different
        // things in different parts; each distinct key adds at most one relationship to the
        // target.
        std::string key = srcPart + '\n' + tgtPart + '\n' + id;
        auto it = relMap_.find(key);
        if (it != relMap_.end()) return it->second;
        auto r = src_.relationship(srcPart, id);
        std::string nid;
        if (!r) {
            nid = id;  // a dangling reference stays as it was written
        } else if (r->external) {
            nid = tgt_.addRelationship(tgtPart, r->type, r->target, true);
        } else {
            // For an internal target that exists, the part is copied (or reused) first, and the
            // new relationship points to the copy by a path relative to tgtPart.
            std::string part = Package::resolveTarget(srcPart, r->target);
            if (!src_.hasPart(part)) {
                // Word writes a missing target this way; it never points at a target part by chance.
                nid = tgt_.addRelationship(tgtPart, r->type, "NULL", true);
            } else {
                std::string copy = copyPart(part, r->type);
                nid = tgt_.addRelationship(tgtPart, r->type, Package::relativeTarget(tgtPart, copy));
            }
        }
        relMap_[key] = nid;
        return nid;
    }

    void ensureContentType(const std::string& tgtName, const std::string& type) {
        // Adds only a default content type for the extension, and only when the target has none.
        // The invented name asks for the type the extension alone gives. Names with no extension,
        // or with a dot only in a folder name, are skipped, and "word/media/image3.PNG" is looked
        // up as "png".
        if (type.empty()) return;
        auto dot = tgtName.rfind('.');
        auto slash = tgtName.rfind('/');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
        std::string ext = asciiLower(tgtName.substr(dot + 1));
        if (ext == "xml") return;  // XML parts are told apart by overrides
        std::string def = tgt_.contentType("__/__." + ext);
        if (def.empty()) tgt_.setDefaultContentType(ext, type);
    }

    // An identical picture the target already holds, or "".
    std::string samePicture(const std::string& bytes, const std::string& type, std::size_t hash) const {
        // Every part recorded under this hash is checked: it must still exist, have the same
        // content type and hold exactly the same bytes. The first that passes is reused.
        auto range = st_.mediaByHash.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it)
            if (tgt_.hasPart(it->second) && tgt_.contentType(it->second) == type && tgt_.partBytes(it->second) == bytes)
                return it->second;
        return {};
    }

    // Memoised per source part for this insertion, so a part linked twice is copied once. Because
    // partMap_ is filled before any recursion, a cycle of relationships ends. Pictures are shared
    // across insertions by content, but only image parts with no relationships of their own.
    std::string copyPart(const std::string& srcName, const std::string& relType) {
        auto it = partMap_.find(srcName);
        if (it != partMap_.end()) return it->second;
        const bool picture = relType == rel::kImage && src_.relationships(srcName).empty();
        std::size_t hash = 0;
        if (picture) {
            const std::string& bytes = src_.partBytes(srcName);
            hash = std::hash<std::string>{}(bytes);
            std::string same = samePicture(bytes, src_.contentType(srcName), hash);
            // A reused picture is still recorded in partMap_, so later links to the same source
            // part skip the byte comparison.
            if (!same.empty()) return partMap_[srcName] = same;
        }
        std::string name = tgt_.freePartName(numberedPattern(srcName));
        if (picture) st_.mediaByHash.emplace(hash, name);
        partMap_[srcName] = name;
        std::string type = src_.contentType(srcName);
        ensureContentType(name, type);
        // Headers and footers are parsed and fixed like the body, so their styles, lists,
        // bookmarks and relationships get target ids through mapRel.
        if (relType == rel::kHeader || relType == rel::kFooter) {
            auto& doc = tgt_.createXmlPart(name, src_.partBytes(srcName), type);
            relPrefixes(doc.document_element());
            fixStory(doc.document_element(), srcName, name);
            return name;
        }
        // Any other part is copied byte for byte, so its own relationships must keep their
        // original ids, which the unchanged bytes still refer to.
        tgt_.setPartBytes(name, src_.partBytes(srcName), type);
        for (auto& r : src_.relationships(srcName)) {
            if (r.external) {
                tgt_.addRelationshipWithId(name, r.id, r.type, r.target, true);
                continue;
            }
            std::string sub = Package::resolveTarget(srcName, r.target);
            if (!src_.hasPart(sub)) {
                tgt_.addRelationshipWithId(name, r.id, r.type, "NULL", true);
                continue;
            }
            std::string subCopy = copyPart(sub, r.type);
            tgt_.addRelationshipWithId(name, r.id, r.type, Package::relativeTarget(name, subCopy));
        }
        if (relType == kDiagramData) {
            // The diagram's cached drawing is named by a relationship of the
            // main document, not of the data part.
            auto& doc = tgt_.xml(name);
            // The copied bytes are parsed here so the relId attributes can be rewritten in the
            // target part.
            forEachElement(doc.document_element(), [&](pugi::xml_node n) {
                if (localName(n.name()) == "dataModelExt" && n.attribute("relId"))
                    setAttr(n, "relId", mapRel(srcMain_, tgtMain_, attr(n, "relId")));
            });
        }
        return name;
    }

    // A part the target's main document points to with `type`, created from
    // the source's root element (no children) when missing.
    std::string ensureTargetPart(const char* relType, const std::string& fallbackName, pugi::xml_node srcRoot,
                                 const std::string& contentType) {
        // Reuses the part the target's main document already links with this type. Otherwise it
        // creates one at fallbackName, or at a numbered free name when that is taken
        // (word/numbering.xml in use but unlinked gives a name from word/numbering%d.xml). The new
        // part has an XML declaration and a root copying the source root's name and attributes,
        // and is linked from the target's main part.
        std::string part = tgt_.relatedPart(tgtMain_, relType);
        if (!part.empty() && tgt_.hasPart(part)) return part;
        part = tgt_.hasPart(fallbackName) ? tgt_.freePartName(numberedPattern(fallbackName)) : fallbackName;
        pugi::xml_document shell;
        appendXmlDeclaration(shell);
        auto root = shell.append_child(srcRoot.name());
        for (auto a : srcRoot.attributes()) root.append_attribute(a.name()).set_value(a.value());
        tgt_.createXmlPart(part, xmlBytes(shell), contentType);
        tgt_.addRelationship(tgtMain_, relType, Package::relativeTarget(tgtMain_, part));
        return part;
    }

    // ---- styles --------------------------------------------------------------

    void setupStyles() {
        // Without a source styles part nothing is indexed, so mapStyle passes every id through
        // unchanged. Target styles are indexed by id and by lower-cased name; when two share a
        // name, the first keeps it because emplace does not overwrite.
        std::string sp = src_.relatedPart(srcMain_, rel::kStyles);
        if (sp.empty() || !src_.hasPart(sp)) return;
        srcStylesPart_ = sp;
        srcStyles_ = st_.sourceStyles(src_, sp);
        for (auto s : srcStyles_.children("w:style")) srcStyleById_[attr(s, "w:styleId")] = s;
        std::string tp = tgt_.relatedPart(tgtMain_, rel::kStyles);
        if (!tp.empty() && tgt_.hasPart(tp)) {
            tgtStyles_ = tgt_.xml(tp).document_element();
            for (auto s : tgtStyles_.children("w:style")) {
                std::string id = attr(s, "w:styleId");
                tgtIds_.insert(id);
                std::string name = asciiLower(s.child("w:name") ? attr(s.child("w:name"), "w:val") : id);
                tgtIdByName_.emplace(name, id);
            }
        }
    }

    // A source style maps to the target style with the same lower-cased name when there is one.
    // Otherwise it is copied under its own id, or the first free id with a number appended
    // ("Quote" taken and "Quote1" taken gives "Quote2"). Ids the source does not define map to
    // themselves. The mapping is stored before basedOn, link and next are followed, so cycles end.
    std::string mapStyle(const std::string& srcId) {
        if (srcId.empty()) return srcId;
        auto cached = styleMap_.find(srcId);
        if (cached != styleMap_.end()) return cached->second;
        auto it = srcStyleById_.find(srcId);
        if (it == srcStyleById_.end()) {
            styleMap_[srcId] = srcId;
            return srcId;
        }
        pugi::xml_node style = it->second;
        std::string name = asciiLower(style.child("w:name") ? attr(style.child("w:name"), "w:val") : srcId);
        if (auto byName = tgtIdByName_.find(name); byName != tgtIdByName_.end()) {
            styleMap_[srcId] = byName->second;
            return byName->second;
        }
        std::string nid = srcId;
        for (int k = 1; tgtIds_.count(nid); ++k) nid = srcId + std::to_string(k);
        styleMap_[srcId] = nid;
        tgtIds_.insert(nid);
        tgtIdByName_.emplace(name, nid);
        // A target with no styles part gets one created from the source's root element before the
        // first copy.
        if (!tgtStyles_) {
            std::string part = ensureTargetPart(rel::kStyles, "word/styles.xml", srcStyles_, kStylesType);
            tgtStyles_ = tgt_.xml(part).document_element();
        }
        mergeNamespaces(srcStyles_, tgtStyles_);
        auto copy = tgtStyles_.append_copy(style);
        setAttr(copy, "w:styleId", nid);
        // The copy never claims to be a default, so the target's default styles stay in force.
        copy.remove_attribute("w:default");
        for (const char* ref : {"w:basedOn", "w:link", "w:next"})
            if (auto c = copy.child(ref)) setAttr(c, "w:val", mapStyle(attr(c, "w:val")));
        forEachElement(copy, [&](pugi::xml_node n) {
            if (std::string_view(n.name()) == "w:numId") setAttr(n, "w:val", mapNum(attr(n, "w:val")));
        });
        return nid;
    }

    // ---- lists numbered through a style ----------------------------------------

    // A paragraph numbered by its style (w:numPr in the style, none of its
    // own) would, once its style matches one the target has, count on in the
    // target's list: the second inserted document would number 3., 4. … So such
    // paragraphs get an explicit w:numPr naming the source's own list, which
    // mapNum copies with new ids: every inserted document restarts, and lists
    // inside it count on and restart exactly as they did alone. Heading styles
    // are left alone: chapter numbers run through the whole book.
    struct StyleList {
        std::string numId, ilvl;  // numId empty: not numbered, or a heading
    };

    // Follows the basedOn chain from the style, with seen stopping cycles. The nearest numId and
    // nearest ilvl win, and any style in the chain named "heading 1" to "heading 9", or with an
    // outline level 0 to 8, marks a heading. For "ListPara2" based on "ListPara" carrying numId 4
    // and no ilvl, the result is {"4", "0"}.
    StyleList styleListOf(const std::string& srcId) {
        auto cached = styleLists_.find(srcId);
        if (cached != styleLists_.end()) return cached->second;
        StyleList out;
        std::string numId, ilvl;
        bool heading = false;
        std::unordered_set<std::string> seen;
        std::string id = srcId;
        while (!id.empty() && seen.insert(id).second) {
            auto it = srcStyleById_.find(id);
            if (it == srcStyleById_.end()) break;
            pugi::xml_node style = it->second;
            std::string name = asciiLower(attr(style.child("w:name"), "w:val"));
            if (name.size() == 9 && name.compare(0, 8, "heading ") == 0 && name[8] >= '1' && name[8] <= '9')
                heading = true;
            pugi::xml_node pPr = style.child("w:pPr");
            // A non-numeric outline level reads as 9 and does not mark a heading.
            if (auto lvl = pPr.child("w:outlineLvl"); lvl && toNumber(attr(lvl, "w:val"), 9) < 9) heading = true;
            pugi::xml_node numPr = pPr.child("w:numPr");
            if (numId.empty() && numPr.child("w:numId")) numId = attr(numPr.child("w:numId"), "w:val");
            if (ilvl.empty() && numPr.child("w:ilvl")) ilvl = attr(numPr.child("w:ilvl"), "w:val");
            id = attr(style.child("w:basedOn"), "w:val");
        }
        // numId "0" switches numbering off, so it counts as not numbered.
        if (!heading && !numId.empty() && numId != "0") out = {numId, ilvl.empty() ? "0" : ilvl};
        return styleLists_[srcId] = out;
    }

    // True when the source style is taken over by a target style of the same
    // name (the target's definition, and so the target's list, would apply).
    bool matchesTargetStyle(const std::string& srcId) {
        // The name is formed exactly as mapStyle forms it, so this is true only where mapStyle
        // would choose the target's style.
        auto it = srcStyleById_.find(srcId);
        if (it == srcStyleById_.end()) return false;
        const std::string name =
            asciiLower(it->second.child("w:name") ? attr(it->second.child("w:name"), "w:val") : srcId);
        return tgtIdByName_.count(name) > 0;
    }

    void numberStyleListsOwnInstance(pugi::xml_node frag) {
        // Nothing to do without a source numbering part or source styles. A paragraph without
        // w:pStyle uses the source's default paragraph style.
        if (!srcNumbering_ || srcStyleById_.empty()) return;
        std::string defaultStyle;
        for (auto& [id, style] : srcStyleById_)
            if (attr(style, "w:type") == "paragraph" && style.attribute("w:default").as_bool()) defaultStyle = id;
        forEachElement(frag, [&](pugi::xml_node p) {
            if (std::string_view(p.name()) != "w:p") return;
            pugi::xml_node pPr = p.child("w:pPr");
            pugi::xml_node numPr = pPr.child("w:numPr");
            if (numPr.child("w:numId")) return;  // numbered by the paragraph itself
            const std::string styleId = pPr.child("w:pStyle") ? attr(pPr.child("w:pStyle"), "w:val") : defaultStyle;
            // A style copied under a new id keeps the source's list definition, so only styles
            // taken over by a target style need an explicit list.
            if (styleId.empty() || !matchesTargetStyle(styleId)) return;
            const StyleList list = styleListOf(styleId);
            if (list.numId.empty()) return;
            if (!pPr) pPr = p.prepend_child("w:pPr");
            if (!numPr) numPr = propertyChild(pPr, "w:numPr");
            // An ilvl the paragraph already has is kept; only the missing numId and, if absent,
            // ilvl are added, still holding source ids for fixStory to map.
            if (!numPr.child("w:ilvl")) numPr.append_child("w:ilvl").append_attribute("w:val") = list.ilvl.c_str();
            numPr.append_child("w:numId").append_attribute("w:val") = list.numId.c_str();
        });
    }

    // ---- numbering -----------------------------------------------------------

    void setupNumbering() {
        // Indexes the source's lists, abstract lists and picture bullets by id. The numbering
        // root's relationship prefixes are recorded because picture bullets are fixed with
        // fixStory. The target side waits for setupTargetNumbering, so a document without lists
        // creates no numbering part.
        std::string sp = src_.relatedPart(srcMain_, rel::kNumbering);
        if (sp.empty() || !src_.hasPart(sp)) return;
        srcNumberingPart_ = sp;
        srcNumbering_ = src_.xml(sp).document_element();
        relPrefixes(srcNumbering_);
        for (auto n : srcNumbering_.children()) {
            std::string_view name = n.name();
            if (name == "w:num") srcNumById_[attr(n, "w:numId")] = n;
            else if (name == "w:abstractNum") srcAbsById_[attr(n, "w:abstractNumId")] = n;
            else if (name == "w:numPicBullet") srcPicById_[attr(n, "w:numPicBulletId")] = n;
        }
    }

    // Runs once per insertion. It remembers the last element of each kind, as the insertion point
    // for new ones, and one past the largest id of each kind. Target nsids are collected in lower
    // case so freshNsid avoids them.
    void setupTargetNumbering() {
        if (tgtNumbering_) return;
        tgtNumberingPart_ = ensureTargetPart(rel::kNumbering, "word/numbering.xml", srcNumbering_, kNumberingType);
        tgtNumbering_ = tgt_.xml(tgtNumberingPart_).document_element();
        mergeNamespaces(srcNumbering_, tgtNumbering_);
        for (auto n : tgtNumbering_.children()) {
            std::string_view name = n.name();
            if (name == "w:num") {
                lastNum_ = n;
                nextNumId_ = std::max(nextNumId_, toNumber(attr(n, "w:numId")) + 1);
            } else if (name == "w:abstractNum") {
                lastAbs_ = n;
                nextAbsId_ = std::max(nextAbsId_, toNumber(attr(n, "w:abstractNumId")) + 1);
                if (auto ns = n.child("w:nsid")) nsids_.insert(asciiLower(attr(ns, "w:val")));
            } else if (name == "w:numPicBullet") {
                lastPic_ = n;
                nextPicId_ = std::max(nextPicId_, toNumber(attr(n, "w:numPicBulletId")) + 1);
            }
        }
        // List ids start at 1 because numId 0 means no numbering; abstract and picture bullet ids
        // may start at 0.
        nextNumId_ = std::max(nextNumId_, 1LL);
        nextAbsId_ = std::max(nextAbsId_, 0LL);
        nextPicId_ = std::max(nextPicId_, 0LL);
    }

    // Where a new element goes so that numPicBullet*, abstractNum*, num* keep
    // the order the schema asks for.
    pugi::xml_node insertInOrder(pugi::xml_node copyOf, pugi::xml_node after, pugi::xml_node fallbackAfter) {
        // New elements go after the last of their kind, else after the last element of the kind
        // that precedes them, else before the first element child, else at the end. Callers then
        // update their last* node to the copy.
        if (after) return tgtNumbering_.insert_copy_after(copyOf, after);
        if (fallbackAfter) return tgtNumbering_.insert_copy_after(copyOf, fallbackAfter);
        for (auto c : tgtNumbering_.children())
            if (c.type() == pugi::node_element) return tgtNumbering_.insert_copy_before(copyOf, c);
        return tgtNumbering_.append_copy(copyOf);
    }

    std::string freshNsid() {
        for (;;) {
            // Advances a 64-bit linear congruential generator from a fixed seed and formats its
            // high 32 bits as eight upper-case hex digits. It repeats until the value is new to
            // nsids_, so the sequence is the same on every run with the same inputs.
            nsidSeed_ = nsidSeed_ * 6364136223846793005ULL + 1442695040888963407ULL;
            char buf[9];
            std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(nsidSeed_ >> 32));
            if (nsids_.insert(asciiLower(buf)).second) return buf;
        }
    }

    std::string mapPicBullet(const std::string& id) {
        auto it = picMap_.find(id);
        if (it != picMap_.end()) return it->second;
        auto s = srcPicById_.find(id);
        // An id the source does not define is returned unchanged.
        if (s == srcPicById_.end()) return id;
        std::string nid = std::to_string(nextPicId_++);
        picMap_[id] = nid;
        auto copy = insertInOrder(s->second, lastPic_, pugi::xml_node());
        lastPic_ = copy;
        setAttr(copy, "w:numPicBulletId", nid);
        // The copy goes through fixStory so the picture it references is copied and its
        // relationship id remapped into the target's numbering part.
        fixStory(copy, srcNumberingPart_, tgtNumberingPart_);
        return nid;
    }

    std::string mapAbstract(const std::string& id) {
        auto it = absMap_.find(id);
        if (it != absMap_.end()) return it->second;
        auto s = srcAbsById_.find(id);
        // An id the source does not define is returned unchanged; mapping is stored before the
        // copy, so style links that lead back here reuse nid.
        if (s == srcAbsById_.end()) return id;
        std::string nid = std::to_string(nextAbsId_++);
        absMap_[id] = nid;
        auto copy = insertInOrder(s->second, lastAbs_, lastPic_);
        lastAbs_ = copy;
        setAttr(copy, "w:abstractNumId", nid);
        // A new list identity, so Word never joins it with a list of the target.
        if (auto ns = copy.child("w:nsid")) setAttr(ns, "w:val", freshNsid());
        for (const char* ref : {"w:styleLink", "w:numStyleLink"})
            if (auto c = copy.child(ref)) setAttr(c, "w:val", mapStyle(attr(c, "w:val")));
        forEachElement(copy, [&](pugi::xml_node n) {
            std::string_view name = n.name();
            if (name == "w:pStyle" || name == "w:rStyle") setAttr(n, "w:val", mapStyle(attr(n, "w:val")));
            else if (name == "w:lvlPicBulletId") setAttr(n, "w:val", mapPicBullet(attr(n, "w:val")));
        });
        return nid;
    }

    std::string mapNum(const std::string& id) {
        // "" and "0" pass through unchanged; when the source has no numbering part, any other id
        // becomes "0".
        if (id.empty() || id == "0" || !srcNumbering_) return id.empty() || id == "0" ? id : "0";
        auto it = numMap_.find(id);
        if (it != numMap_.end()) return it->second;
        auto s = srcNumById_.find(id);
        if (s == srcNumById_.end()) {
            numMap_[id] = "0";  // a list the source does not define shows no number in Word either
            return "0";
        }
        // The target numbering part is created or indexed only now, when a list is actually
        // needed.
        setupTargetNumbering();
        // nid is recorded before mapAbstract, so a style link that leads back to this list finds
        // it instead of copying it twice.
        std::string nid = std::to_string(nextNumId_++);
        numMap_[id] = nid;
        std::string absId = mapAbstract(attr(s->second.child("w:abstractNumId"), "w:val"));
        // The abstract list is inserted first, so lastAbs_ already points at it when the num falls
        // back to following it. With target nums up to 7 and abstracts up to 4, source numId 3
        // becomes num 8 using abstract 5.
        auto copy = insertInOrder(s->second, lastNum_, lastAbs_);
        lastNum_ = copy;
        setAttr(copy, "w:numId", nid);
        if (auto a = copy.child("w:abstractNumId")) setAttr(a, "w:val", absId);
        return nid;
    }

    // ---- notes and comments --------------------------------------------------

    bool setupNotes(Notes& notes) {
        // Runs once per kind and reports whether the source has that part. created records whether
        // the target had no linked part before ensureTargetPart; only such a new part gets the
        // source's typed entries (separators) copied in. next is raised past every target id,
        // copied separators included: ids 0, 1 and 4 give next 5.
        if (notes.setUp) return notes.srcRoot;
        notes.setUp = true;
        std::string sp = src_.relatedPart(srcMain_, notes.relType);
        if (sp.empty() || !src_.hasPart(sp)) return false;
        notes.srcPart = sp;
        notes.srcRoot = src_.xml(sp).document_element();
        relPrefixes(notes.srcRoot);
        for (auto n : notes.srcRoot.children(notes.item)) notes.srcById[attr(n, "w:id")] = n;
        std::string tp = tgt_.relatedPart(tgtMain_, notes.relType);
        bool created = tp.empty() || !tgt_.hasPart(tp);
        tp = ensureTargetPart(notes.relType, notes.fallbackName, notes.srcRoot, src_.contentType(sp));
        notes.tgtPart = tp;
        notes.tgtRoot = tgt_.xml(tp).document_element();
        if (created) {
            // A new notes part needs the separators the source has.
            for (auto n : notes.srcRoot.children(notes.item))
                if (n.attribute("w:type")) notes.tgtRoot.append_copy(n);
        }
        mergeNamespaces(notes.srcRoot, notes.tgtRoot);
        for (auto n : notes.tgtRoot.children(notes.item))
            notes.next = std::max(notes.next, toNumber(attr(n, "w:id")) + 1);
        return true;
    }

    std::string mapNote(Notes& notes, const std::string& id) {
        // When the source lacks the part or the id, the reference keeps its source id.
        if (!setupNotes(notes)) return id;
        auto it = notes.map.find(id);
        if (it != notes.map.end()) return it->second;
        auto s = notes.srcById.find(id);
        if (s == notes.srcById.end()) return id;
        // Each source note is copied once, with the next free id, and fixed against the notes
        // parts' relationships. Comment range starts, ends and references share one map, so all
        // three get the same new id.
        std::string nid = std::to_string(notes.next++);
        notes.map[id] = nid;
        auto copy = notes.tgtRoot.append_copy(s->second);
        setAttr(copy, "w:id", nid);
        fixStory(copy, notes.srcPart, notes.tgtPart);
        return nid;
    }

    Package& tgt_;
    Package& src_;
    ImportIndex& st_;
    std::string srcMain_, tgtMain_;
    std::unordered_set<std::string> relPrefixes_;
    // relMap_ is keyed by source part, target part and id; partMap_ maps a source part name to the
    // name of its copy in the target.
    std::unordered_map<std::string, std::string> relMap_, partMap_;

    std::string srcStylesPart_;
    pugi::xml_node srcStyles_, tgtStyles_;
    std::unordered_map<std::string, pugi::xml_node> srcStyleById_;
    std::unordered_map<std::string, std::string> tgtIdByName_, styleMap_;
    std::unordered_set<std::string> tgtIds_;
    std::unordered_map<std::string, StyleList> styleLists_;

    std::string srcNumberingPart_, tgtNumberingPart_;
    pugi::xml_node srcNumbering_, tgtNumbering_, lastNum_, lastAbs_, lastPic_;
    std::unordered_map<std::string, pugi::xml_node> srcNumById_, srcAbsById_, srcPicById_;
    std::unordered_map<std::string, std::string> numMap_, absMap_, picMap_;
    long long nextNumId_ = 1, nextAbsId_ = 0, nextPicId_ = 0;
    std::unordered_set<std::string> nsids_;
    // Fixed starting state for freshNsid.
    std::uint64_t nsidSeed_ = 0x9E3779B97F4A7C15ULL;

    Notes foot_{rel::kFootnotes, "w:footnote", "word/footnotes.xml"};
    Notes end_{rel::kEndnotes, "w:endnote", "word/endnotes.xml"};
    Notes comments_{rel::kComments, "w:comment", "word/comments.xml"};
};

void appendFragment(Package& target, ImportedBody& imported) {
    // Creates w:body if the target lacks one. The imported nodes are copied in before the target's
    // final w:sectPr when the body ends with one, so the target's document-level section settings
    // stay last.
    auto& doc = target.xml(target.mainDocumentPart());
    pugi::xml_node body = doc.document_element().child("w:body");
    if (!body) body = doc.document_element().append_child("w:body");
    pugi::xml_node finalSect;
    for (auto c = body.last_child(); c; c = c.previous_sibling())
        if (c.type() == pugi::node_element) {
            if (std::string_view(c.name()) == "w:sectPr") finalSect = c;
            break;
        }
    for (auto c : imported.fragment.document_element().children()) {
        if (finalSect) body.insert_copy_before(c, finalSect);
        else body.append_copy(c);
    }
}

} // namespace

// The index is owned here and lives as long as the Importer.
Importer::Importer(Package& target) : state_(std::make_unique<ImportIndex>(target)) {}
Importer::~Importer() = default;

// Rebuilds the index from the target's current content; without a call the index is built only
// once, before the first import.
void Importer::rescan() { state_->scan(); }

// Each call gets its own Import, so style, list, part and relationship maps apply to one source
// only, while ids, bookmark names and picture hashes carry over between sources.
ImportedBody Importer::importBody(Package& source) {
    if (!state_->scanned) state_->scan();
    Import one(state_->target, source, *state_);
    return one.run();
}

void Importer::append(Package& source) {
    ImportedBody imported = importBody(source);
    appendFragment(state_->target, imported);
}

// Uses a fresh index that is never scanned; the call only replaces or adds one style and whatever
// it references.
std::string copyStyleInto(Package& target, Package& source, const std::string& sourceStyleId) {
    ImportIndex index(target);
    Import one(target, source, index);
    return one.replaceStyle(sourceStyleId);
}

// A one-off insertion: a new Importer scans the target on every call, so repeated calls each pay
// for a full scan.
ImportedBody importBody(Package& target, Package& source) {
    Importer importer(target);
    return importer.importBody(source);
}

void appendDocument(Package& target, Package& source) {
    Importer importer(target);
    importer.append(source);
}

} // namespace bb::wp
