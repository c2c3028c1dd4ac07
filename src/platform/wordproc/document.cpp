/*
 * Keeps the main story of one document in step with what depends on it: tracked live ranges,
 * cached bookmark and section lists, listeners and a long-lived importer. Text edits clip their
 * range, let the Story change the XML, then shift every other tracked range by the positions
 * removed or inserted. Each change ends in an Edit, usually through storyEdited; its destructor
 * bumps the versions the caches compare, marks the document unsaved and tells the listeners.
 * Bookmarks are w:bookmarkStart and w:bookmarkEnd nodes paired by w:id. Styles are read from the
 * styles part for outline levels and next-style chaining.
 */
#include "platform/wordproc/document.h"

#include "common/text.h"
#include "platform/wordproc/docx_import.h"
#include "platform/wordproc/read_ahead.h"
#include "platform/wordproc/sections.h"

#include <algorithm>
#include <exception>
#include <cstring>
#include <stdexcept>

namespace bb::wp {
namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Word's rule for bookmark names: a letter first, then letters, digits and
// underscores (letters of any script).
bool validBookmarkName(const std::string& name) {
    if (name.empty()) return false;
    unsigned char first = static_cast<unsigned char>(name[0]);
    // Any byte of 0x80 or above is accepted as part of a letter of another script. So "Ab_3"
    // passes, while "_x" and "1a" fail on their first byte.
    if (!(first >= 0x80 || isAsciiLetter(name[0]))) return false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!(u >= 0x80 || isAsciiLetter(c) || isAsciiDigit(c) || c == '_')) return false;
    }
    return true;
}

} // namespace

DocumentModel::DocumentModel(Package package, std::string fullName)
    : package_(std::move(package)), fullName_(std::move(fullName)) {
    std::string main = package_.mainDocumentPart();
    pugi::xml_node body = package_.xml(main).child("w:document").child("w:body");
    if (!body) throw PackageError(fullName_ + ": the main document part has no body");
    story_ = std::make_unique<Story>(body);
    // The model has no copy or move constructor, so the this pointer handed to the owned Story
    // stays valid for the Story's life.
    story_->setNextStyleLookup(&DocumentModel::nextStyleOf, this);
}

DocumentModel::~DocumentModel() = default;

void DocumentModel::storyEdited(const ChangeEvent& what, bool keepsIds) {
    // The Story already recounted itself, so the Edit skips recounting; its destructor at the end
    // of this scope bumps the version and notifies listeners.
    Edit edit(*this, what);
    edit.countedByStory();
    if (keepsIds) edit.keepsIds();
}

std::shared_ptr<LiveRange> DocumentModel::track(Pos start, Pos end) {
    auto r = std::make_shared<LiveRange>(LiveRange{start, end});
    // Expired entries are swept only when the count is a multiple of 64 from 64 up, so the sweep
    // cost is spread over many registrations.
    if (ranges_.size() >= 64 && ranges_.size() % 64 == 0)
        std::erase_if(ranges_, [](const std::weak_ptr<LiveRange>& w) { return w.expired(); });
    ranges_.push_back(r);
    return r;
}

void DocumentModel::clip(Pos& start, Pos& end) {
    Pos len = story_->length();
    // With length 10, start -3 and end 20 become 0 and 10. A range ending at 10 keeps the final
    // paragraph mark, but a collapsed 10,10 becomes 9,9.
    start = std::clamp<Pos>(start, 0, len);
    end = std::clamp<Pos>(end, 0, len);
    if (end < start) end = start;
    // No insertion point after the final paragraph mark.
    if (start == len && end == len && len > 0) start = end = len - 1;
}

void DocumentModel::shiftInsert(Pos at, Pos len, const LiveRange* except) {
    // Inserting 3 at 5: [2,5] stays, [5,5] becomes [8,8], [5,9] becomes [8,12] and [3,7] becomes
    // [3,10]. The editing range itself is skipped because its caller places it.
    if (len <= 0) return;
    for (auto& w : ranges_) {
        auto r = w.lock();
        if (!r || r.get() == except) continue;
        bool collapsedAt = r->start == at && r->end == at;
        if (r->start >= at) r->start += len;
        if (r->end > at || collapsedAt) r->end += len;
    }
}

void DocumentModel::shiftRemove(const std::vector<Piece>& pieces, const LiveRange* except) {
    auto map = [&](Pos p) {
        // Pieces are taken from last to first. A position inside a piece collapses to its start;
        // one past it moves left by its length. With pieces (2,4),(6,9): 10 becomes 7 then 5, and
        // 7 becomes 6 then 4.
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
            if (p <= it->first) continue;
            p = p >= it->second ? p - (it->second - it->first) : it->first;
        }
        return p;
    };
    for (auto& w : ranges_) {
        auto r = w.lock();
        if (!r || r.get() == except) continue;
        r->start = map(r->start);
        r->end = map(r->end);
    }
}

DocumentModel::Edit::Edit(DocumentModel& doc, ChangeEvent what)
    : doc_(doc), what_(what), exceptions_(std::uncaught_exceptions()) {
    ++doc_.openMovingEdits_;
}

void DocumentModel::Edit::changed(pugi::xml_node node) {
    // Being told of any node drops the full rebuild. If no node maps to a counted top-level child,
    // first_ stays npos and nothing is recounted.
    if (recount_ == Recount::All) recount_ = Recount::From;
    const std::size_t i = doc_.story_->recountIndexFor(node);
    if (i != Story::npos) {
        recount_ = Recount::From;
        first_ = first_ == Story::npos ? i : std::min(first_, i);
    }
}

DocumentModel::Edit::~Edit() noexcept(false) {
    // The open-edit count drops first, and the story is recounted before listeners run, so a
    // listener reading sections or counts sees the new state.
    if (movesPositions_) --doc_.openMovingEdits_;
    // An edit that failed half-way may still have changed the XML: the counts,
    // the version and the importer's ids are brought up to date either way.
    if (recount_ == Recount::All) doc_.story_->rebuild();
    else if (recount_ == Recount::From && first_ != Story::npos) doc_.story_->recountFrom(first_);
    ++doc_.version_;
    if (movesPositions_) ++doc_.structureVersion_;
    if (!keepsIds_) doc_.importerStale_ = true;
    // While unwinding, listeners still hear of the change but their exceptions are swallowed,
    // since a second exception would terminate. The saved flag is then left as it was.
    if (std::uncaught_exceptions() > exceptions_) {
        for (auto& [id, fn] : doc_.listeners_) try {
                fn(what_);
            } catch (...) {
            }
        return;
    }
    doc_.saved_ = false;
    for (auto& [id, fn] : doc_.listeners_) fn(what_);
}

int DocumentModel::addListener(Listener fn) {
    listeners_.emplace_back(nextListener_, std::move(fn));
    // Ids start at 1 and only grow, so a removed id is never handed out again; removing an unknown
    // id does nothing.
    return nextListener_++;
}

void DocumentModel::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void DocumentModel::remove(LiveRange& r) {
    clip(r.start, r.end);
    Pos a = r.start, b = r.end;
    if (a < b) {
        std::vector<Piece> pieces = story_->remove(a, b);
        shiftRemove(pieces, &r);
        Pos removed = 0;
        for (auto& p : pieces) removed += p.second - p.first;
        // The event reports what the Story actually took out, which may be less than b−a; nothing
        // is reported when nothing went.
        if (removed > 0) storyEdited({a, removed, 0}, true);
    }
    // The range collapses to its start even when nothing was removed.
    r.end = r.start;
}

void DocumentModel::insertText(LiveRange& r, std::string_view utf8) {
    // Removal and insertion are separate edits, so listeners hear two events and the version grows
    // twice.
    remove(r);
    Pos at = r.start;
    Pos len = story_->insertText(at, utf8);
    shiftInsert(at, len, &r);
    r.start = r.end = at + len;
    if (len > 0) storyEdited({at, 0, len}, true);
}

void DocumentModel::setText(LiveRange& r, std::string_view utf8) {
    clip(r.start, r.end);
    if (r.start == r.end) {
        Pos at = r.start;
        Pos len = story_->insertText(at, utf8);
        shiftInsert(at, len, &r);
        r.end = at + len;
        if (len > 0) storyEdited({at, 0, len}, true);
        return;
    }
    // The new text goes in at the end first, inside the bookmarks that held
    // the old text, then the old text goes; a bookmark wholly replaced goes too.
    Pos a = r.start, b = r.end;
    story_->removeBookmarksWithin(a, b);
    // The final paragraph mark stays; text for a range that holds it goes before it.
    Pos at = std::min(b, story_->length() - 1);
    Pos len = story_->insertText(at, utf8, true);
    shiftInsert(at, len, &r);
    // Removing up to at rather than b keeps the new text, which now starts at at.
    std::vector<Piece> pieces = story_->remove(a, at);
    shiftRemove(pieces, &r);
    Pos removed = 0;
    for (auto& p : pieces) removed += p.second - p.first;
    r.start = a;
    r.end = a + len;
    // Bookmarks the old text held are gone: their names are free again.
    storyEdited({a, removed, len}, false);
}

void DocumentModel::insertParagraphAfter(LiveRange& r) {
    clip(r.start, r.end);
    Pos at = story_->insertParagraphMark(r.end);
    shiftInsert(at, 1, &r);
    // The Story reports where the mark went, which may differ from r.end. With r=[3,7] and the
    // mark at 7, r becomes [3,8].
    r.end = std::max(r.end, at) + 1;
    if (r.start > at) r.start += 1;
    storyEdited({at, 0, 1}, true);
}

void DocumentModel::insertPackage(LiveRange& r, Package& source) {
    remove(r);
    Pos start = r.start;
    // One importer for the document's life keeps repeated insertions linear;
    // bookmarks added by the document itself make it look again.
    if (!importer_) importer_ = std::make_unique<Importer>(package_);
    else if (importerStale_) importer_->rescan();
    importerStale_ = false;
    ImportedBody imported = importer_->importBody(source);
    ParagraphSpot spot = story_->locate(start);
    Pos pos = start;
    // A start strictly inside a paragraph's content splits it first, so the blocks go between
    // paragraphs. The split is its own edit, and r.start still marks where the split occurred.
    if (spot.offset > 0 && spot.offset < spot.contentLength) {
        Pos at = story_->insertParagraphMark(start);
        shiftInsert(at, 1, &r);
        storyEdited({at, 0, 1}, true);
        pos = at + 1;
    }
    auto [at, len] = story_->insertBlocks(pos, imported.fragment.document_element());
    shiftInsert(at, len, &r);
    r.start = start;
    r.end = at + len;
    // The importer handed out the inserted ids itself.
    if (len > 0) storyEdited({at, 0, len}, true);
}

void DocumentModel::insertFile(LiveRange& r, const std::string& path) {
    if (PackageReadAhead* ahead = currentReadAhead()) {
        // A package already read ahead for this path is used in place of opening the file again.
        if (std::optional<Package> read = ahead->take(path, package_.limits())) {
            insertPackage(r, *read);
            return;
        }
    }
    // Only the parts the insertion takes are ever inflated.
    Package source = Package::openFile(path, package_.limits(), Package::Reading::OnFirstUse);
    insertPackage(r, source);
}

Package DocumentModel::copyRange(const LiveRange& r) {
    Pos a = r.start, b = r.end;
    clip(a, b);
    // A throwaway model works on a copy of the whole package made through its saved bytes, so this
    // document is untouched.
    DocumentModel copy(Package::openBytes(package_.saveBytes(), fullName_, package_.limits()), fullName_);
    LiveRange tail{b, copy.story().length()};
    // The tail goes first so position b stays valid; removing the head then cannot shift it. With
    // length 20 and r=[5,12], [12,20] and then [0,5] are removed.
    if (b < tail.end) copy.remove(tail);
    LiveRange head{0, a};
    copy.remove(head);
    return std::move(copy.package_);
}

void DocumentModel::setParagraphStyle(const LiveRange& r, const std::string& styleId) {
    Pos a = r.start, b = r.end;
    clip(a, b);
    for (pugi::xml_node p : story_->paragraphsIn(a, b)) Story::setParagraphStyleId(p, styleId);
    // No position moves, so the event removes and inserts nothing at a.
    storyEdited({a, 0, 0}, true);
}

void DocumentModel::setCharacterStyle(const LiveRange& r, const std::string& styleId) {
    Pos a = r.start, b = r.end;
    clip(a, b);
    for (pugi::xml_node run : story_->runsIn(a, b)) {
        pugi::xml_node rpr = run.child("w:rPr");
        // The run properties and the style reference are added as first children, where the
        // WordprocessingML schema puts them.
        if (!rpr) rpr = run.prepend_child("w:rPr");
        pugi::xml_node rs = rpr.child("w:rStyle");
        if (!rs) rs = rpr.prepend_child("w:rStyle");
        if (!rs.attribute("w:val")) rs.append_attribute("w:val");
        rs.attribute("w:val") = styleId.c_str();
    }
    storyEdited({a, 0, 0}, true);
}

const std::vector<BookmarkInfo>& DocumentModel::bookmarks() {
    // The list is rebuilt only after an edit bumped the version; pointers into it lapse at the
    // next rebuild.
    if (bookmarksVersion_ == version_) return bookmarks_;
    bookmarks_.clear();
    std::unordered_map<std::string, pugi::xml_node> ends;
    pugi::xml_node body = story_->body();
    // Ends are mapped by id; with duplicate ids the last end in document order wins.
    for (auto x : body.select_nodes(".//w:bookmarkEnd")) ends[x.node().attribute("w:id").value()] = x.node();
    for (auto x : body.select_nodes(".//w:bookmarkStart[not(ancestor::w:txbxContent)]")) {
        pugi::xml_node s = x.node();
        std::string name = s.attribute("w:name").value();
        if (name.empty() || name[0] == '_') continue;
        auto it = ends.find(s.attribute("w:id").value());
        // A start without a matching end keeps a null end node.
        bookmarks_.push_back({name, s, it == ends.end() ? pugi::xml_node() : it->second});
    }
    // Case-insensitive on ASCII only; the stable sort keeps document order among names that
    // compare equal.
    std::stable_sort(bookmarks_.begin(), bookmarks_.end(), [](const BookmarkInfo& x, const BookmarkInfo& y) {
        return asciiLower(x.name) < asciiLower(y.name);
    });
    bookmarksVersion_ = version_;
    return bookmarks_;
}

std::vector<BookmarkInfo> DocumentModel::bookmarksIn(Pos start, Pos end) {
    auto spots = story_->bookmarksIn(start, end);
    std::stable_sort(spots.begin(), spots.end(), [](const auto& x, const auto& y) {
        // Ordered by start position, then by end position; this list is not cached.
        return x.s != y.s ? x.s < y.s : x.e < y.e;
    });
    std::vector<BookmarkInfo> out;
    for (const auto& b : spots) {
        std::string name = b.start.attribute("w:name").value();
        if (!name.empty() && name[0] != '_') out.push_back({name, b.start, b.end});
    }
    return out;
}

const BookmarkInfo* DocumentModel::findBookmark(const std::string& name) {
    std::string key = asciiLower(name);
    for (const BookmarkInfo& b : bookmarks())
        if (asciiLower(b.name) == key) return &b;
    return nullptr;
}

// A missing end gives a collapsed span at the start, and an end before the start is raised to it.
Span DocumentModel::bookmarkSpan(const BookmarkInfo& b) {
    Pos s = story_->positionOf(b.start);
    Pos e = b.end ? story_->positionOf(b.end) : s;
    if (e < s) e = s;
    return {s, e};
}

void DocumentModel::addBookmark(const std::string& name, Pos start, Pos end) {
    if (!validBookmarkName(name)) throw std::invalid_argument("bad bookmark name: " + name);
    clip(start, end);
    std::string id;
    // A bookmark of the same name in any ASCII case keeps its id and is deleted before the new
    // markers go in.
    if (const BookmarkInfo* old = findBookmark(name)) {
        id = old->start.attribute("w:id").value();
        deleteBookmark(name);
    } else {
        long long top = -1;
        // Ids are scanned over the whole XML document, text boxes included, and ids that are not
        // numbers count as -1. With ids 0, 3 and 7 the new id is 8; with none it is 0.
        for (auto x : story_->body().root().select_nodes("//w:bookmarkStart"))
            top = std::max(top, x.node().attribute("w:id").as_llong(-1));
        id = std::to_string(top + 1);
    }
    pugi::xml_node s, e;
    if (start == end) {
        s = story_->insertMarker(start, "w:bookmarkStart");
        e = s.parent().insert_child_after("w:bookmarkEnd", s);
    } else {
        e = story_->insertMarker(end, "w:bookmarkEnd");
        s = story_->insertMarker(start, "w:bookmarkStart");
    }
    s.append_attribute("w:id") = id.c_str();
    s.append_attribute("w:name") = name.c_str();
    e.append_attribute("w:id") = id.c_str();
    storyEdited({start, 0, 0}, false);
}

void DocumentModel::deleteBookmark(const std::string& name) {
    const BookmarkInfo* b = findBookmark(name);
    if (!b) return;
    // Copied so the markers stay at hand even if the cached list is rebuilt.
    BookmarkInfo copy = *b;
    story_->removeMarker(copy.end);
    story_->removeMarker(copy.start);
    storyEdited({0, 0, 0}, false);  // the name is free again for inserted documents
}

std::vector<pugi::xml_node> DocumentModel::sectionProperties() {
    // Section breaks come and go only with edits that move positions.
    if (openMovingEdits_ == 0 && sectionsVersion_ == structureVersion_) return sections_;
    sections_ = wp::sectionProperties(story_->body());
    // A list read during an open edit is returned but stored as stale, so the next call reads
    // again.
    sectionsVersion_ = openMovingEdits_ == 0 ? structureVersion_ : ~0ull;
    return sections_;
}

pugi::xml_node DocumentModel::styleById(const std::string& styleId) {
    std::string part = package_.relatedPart(package_.mainDocumentPart(), rel::kStyles);
    if (part.empty() || !package_.hasPart(part)) return {};
    pugi::xml_node styles = package_.xml(part).child("w:styles");
    for (auto s = styles.child("w:style"); s; s = s.next_sibling("w:style")) {
        // An empty id asks for the default paragraph style; other ids must equal w:styleId
        // exactly, case included.
        if (styleId.empty()) {
            if (std::strcmp(s.attribute("w:type").value(), "paragraph") == 0 &&
                (s.attribute("w:default").as_bool()))
                return s;
        } else if (styleId == s.attribute("w:styleId").value()) {
            return s;
        }
    }
    return {};
}

int DocumentModel::outlineLevel(pugi::xml_node para) {
    auto fromProps = [](pugi::xml_node ppr) -> int {
        pugi::xml_attribute v = ppr.child("w:outlineLvl").attribute("w:val");
        if (!v) return 0;
        int level = v.as_int(9);
        // A stored 0 gives level 1 and 8 gives 9. A stored 9, or any value out of range, gives 10;
        // 0 from this lambda means no outline level was found.
        return level >= 0 && level <= 8 ? level + 1 : 10;
    };
    if (int l = fromProps(para.child("w:pPr"))) return l;
    pugi::xml_node style = styleById(Story::paragraphStyleId(para));
    if (!style) style = styleById("");
    // The depth limit ends the walk on a basedOn chain that loops.
    for (int depth = 0; style && depth < 32; ++depth) {
        if (int l = fromProps(style.child("w:pPr"))) return l;
        std::string name = asciiLower(style.child("w:name").attribute("w:val").value());
        // A style named "heading 3", in any ASCII case, gives level 3.
        if (name.size() == 9 && name.compare(0, 8, "heading ") == 0 && name[8] >= '1' && name[8] <= '9')
            return name[8] - '0';
        std::string based = style.child("w:basedOn").attribute("w:val").value();
        if (based.empty()) break;
        style = styleById(based);
    }
    return 10;
}

std::string DocumentModel::nextStyleOf(void* self, const std::string& styleId) {
    auto* doc = static_cast<DocumentModel*>(self);
    pugi::xml_node style = doc->styleById(styleId);
    if (!style) return {};
    std::string next = style.child("w:next").attribute("w:val").value();
    // Also "" when the style is unknown or has no w:next.
    if (next == style.attribute("w:styleId").value()) return {};
    return next;
}

} // namespace bb::wp
