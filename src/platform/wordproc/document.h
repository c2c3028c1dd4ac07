// One open document of the engine: its package, its main story, the live
// ranges that follow edits, bookmarks, and the saved flag. The automation
// objects (objects.h) are thin handles over this model.
#pragma once

#include "platform/wordproc/package.h"
#include "platform/wordproc/story.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bb::wp {

class Importer;

// A range that stays on the same text when text before it changes.
struct LiveRange {
    Pos start = 0;
    Pos end = 0;
};

// What changed, in positions before the change, for views of the document.
struct ChangeEvent {
    Pos at = 0;        // first position touched
    Pos removed = 0;   // positions removed there
    Pos inserted = 0;  // positions inserted there
};

struct BookmarkInfo {
    std::string name;
    pugi::xml_node start;  // w:bookmarkStart
    pugi::xml_node end;    // w:bookmarkEnd (may be missing in a damaged file)
};

class DocumentModel {
public:
    // Takes the package over; `fullName` is what Document.FullName answers.
    DocumentModel(Package package, std::string fullName);
    ~DocumentModel();
    DocumentModel(const DocumentModel&) = delete;
    DocumentModel& operator=(const DocumentModel&) = delete;

    Package& package() { return package_; }
    Story& story() { return *story_; }
    const std::string& fullName() const { return fullName_; }
    void setFullName(std::string name) { fullName_ = std::move(name); }
    bool saved() const { return saved_; }
    void setSaved(bool saved) { saved_ = saved; }
    // Grows with every edit; caches compare it.
    std::uint64_t version() const { return version_; }

    // A range registered to follow edits while the pointer lives.
    std::shared_ptr<LiveRange> track(Pos start, Pos end);
    // Clips a pair of positions to the story as Word does.
    void clip(Pos& start, Pos& end);

    // Edits. The range `r` (tracked or not) ends up as Word leaves it.
    void setText(LiveRange& r, std::string_view utf8);  // r spans the new text
    void remove(LiveRange& r);                            // r collapses to its start
    void insertText(LiveRange& r, std::string_view utf8); // at r.start; r collapses after the text
    void insertParagraphAfter(LiveRange& r);              // r grows by the new mark
    // Inserts the body of another package at r (replacing r's text), as
    // InsertFile and Paste do; r spans what was inserted.
    void insertPackage(LiveRange& r, Package& source);
    void insertFile(LiveRange& r, const std::string& path);
    // A package holding a copy of this document with only r's content: the
    // engine's clipboard form of a range.
    Package copyRange(const LiveRange& r);
    // Paragraph styles (by style id) on every paragraph r touches.
    void setParagraphStyle(const LiveRange& r, const std::string& styleId);
    // A character style on the runs of r (splitting runs at its ends).
    void setCharacterStyle(const LiveRange& r, const std::string& styleId);

    // Bookmarks of the main story, hidden ones ("_…") left out, in name order.
    const std::vector<BookmarkInfo>& bookmarks();
    // In position order, those lying inside [start, end].
    std::vector<BookmarkInfo> bookmarksIn(Pos start, Pos end);
    const BookmarkInfo* findBookmark(const std::string& name);
    Span bookmarkSpan(const BookmarkInfo& b);
    // Adds (or moves) a bookmark; raises std::invalid_argument for a bad name.
    void addBookmark(const std::string& name, Pos start, Pos end);
    void deleteBookmark(const std::string& name);

    // The section properties of the body in order (the paragraph-level ones,
    // then the body's own), read once while nothing is edited.
    std::vector<pugi::xml_node> sectionProperties();

    // Outline level 1–9, 10 for body text, from direct formatting and the style chain.
    int outlineLevel(pugi::xml_node para);
    // The id of the style with this w:styleId or name; "" if none.
    pugi::xml_node styleById(const std::string& styleId);

    // Observers of edits (the container's view).
    using Listener = std::function<void(const ChangeEvent&)>;
    int addListener(Listener fn);
    void removeListener(int id);

    // The one way to change the document. The model's own edits use it, and
    // code that changes the XML directly (sections, protection, the table of
    // contents) opens one around its change. When it ends, the story recounts
    // from the first top-level child it was told about (all of it when told
    // nothing), the version grows, the document is unsaved, listeners hear of
    // it, and the importer reads the document's ids again before its next
    // insertion, so ids handed out here are never handed out twice.
    class Edit {
    public:
        explicit Edit(DocumentModel& doc, ChangeEvent what = {});
        ~Edit() noexcept(false);  // listeners may raise
        Edit(const Edit&) = delete;
        Edit& operator=(const Edit&) = delete;

        DocumentModel& document() { return doc_; }
        // A node of the story that changes (any depth): the story recounts
        // from the top-level child holding it. Tell it before removing a node
        // and after adding one (a new child counts from the one before it).
        void changed(pugi::xml_node node);
        // No position of the story moved (settings, styles, other parts,
        // bookmarks): nothing to recount.
        void keepsPositions() {
            recount_ = Recount::None;
            if (movesPositions_) --doc_.openMovingEdits_;
            movesPositions_ = false;
        }
        // The Story kept its own counts (the model's edits through Story).
        void countedByStory() { recount_ = Recount::None; }
        // No bookmark, editable-range or drawing id was added, renumbered or
        // freed: the importer's counters stay valid.
        void keepsIds() { keepsIds_ = true; }
        void setEvent(ChangeEvent what) { what_ = what; }

    private:
        enum class Recount { All, From, None };
        DocumentModel& doc_;
        ChangeEvent what_;
        Recount recount_ = Recount::All;
        std::size_t first_ = Story::npos;
        bool keepsIds_ = false;
        bool movesPositions_ = true;
        int exceptions_;
    };

private:
    void shiftInsert(Pos at, Pos len, const LiveRange* except);
    void shiftRemove(const std::vector<Piece>& pieces, const LiveRange* except);
    void splitRunsAt(Pos pos);
    // An edit the Story made and counted itself.
    void storyEdited(const ChangeEvent& what, bool keepsIds);
    static std::string nextStyleOf(void* self, const std::string& styleId);

    Package package_;
    std::string fullName_;
    std::unique_ptr<Story> story_;
    std::vector<std::weak_ptr<LiveRange>> ranges_;
    bool saved_ = true;
    std::uint64_t version_ = 0;
    std::uint64_t bookmarksVersion_ = ~0ull;
    std::vector<BookmarkInfo> bookmarks_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
    std::vector<pugi::xml_node> sections_;
    std::uint64_t sectionsVersion_ = ~0ull;
    std::uint64_t structureVersion_ = 0;  // grows with edits that move positions
    int openMovingEdits_ = 0;  // open edits that may add or remove section breaks
    std::unique_ptr<Importer> importer_;
    bool importerStale_ = false;
};

} // namespace bb::wp
