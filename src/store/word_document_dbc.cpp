/*
 * Binds one library's tree file to a NodeTree and keeps that file open in its share mode while the
 * library is shown. loadTree and reopen both go through readTreeFileOf, which opens or reuses the
 * handle and parses the whole file before anything changes. install then moves the parsed nodes
 * into the tree and keeps the handle. saveAllowed_ is the shared gate: install and a library
 * without a tree file set it, loadTree clears it on a locked or damaged file, closeTree clears it,
 * and saveTree refuses while it is false.
 */
#include "store/word_document_dbc.h"

#include "common/file_util.h"
#include "common/ui_port.h"
#include "store/tree_file.h"

namespace bb::store {
namespace {

void warn(const std::string& text) { ui().message(text, kCaptionWarning, MessageIcon::Warning); }


} // namespace

// Forgets the handle and the tree pointer but leaves the tree's nodes alone, unlike closeTree,
// which also clears the tree.
void TDocumentDbc::reset() {
    treeHandle_.reset();
    treeView_ = nullptr;
}

// The load's result is not returned. saveAllowed_ starts false and only a successful read or a
// library without a tree file sets it, so canSave() afterwards tells whether the load produced a
// savable tree.
TWordDocumentDbc::TWordDocumentDbc(TBookDataSource source, NodeTree* treeView, files::ShareMode mode)
    : dataSource_(std::move(source)) {
    treeView_ = treeView;
    loadTree(mode);
}

// The handle goes first, so the file is no longer held by the time the tree's data is released.
TWordDocumentDbc::~TWordDocumentDbc() {
    treeHandle_.reset();
    if (treeView_) treeView_->releaseAllData();
}

void TWordDocumentDbc::reset() {
    TDocumentDbc::reset();
    saveAllowed_ = false;
}

// Reuses the held handle only when both path and share mode match, moving it into the result, so
// the store holds nothing until install takes it back. Example: holding path P in View mode and
// asking for Edit takes the else branch, releases the View handle and opens P again.
TWordDocumentDbc::FileRead TWordDocumentDbc::readTreeFileOf(const std::string& path, files::ShareMode mode) {
    FileRead r;
    if (treeHandle_ && treeHandle_->path() == path && treeHandle_->mode() == mode) {
        r.handle = std::move(treeHandle_);
        treeHandle_.reset();
    } else {
        if (treeHandle_ && treeHandle_->path() == path) treeHandle_.reset(); // our own lock would refuse us
        r.handle = files::SharedFile::open(path, mode);
        if (!r.handle) {
            r.outcome = FileRead::Locked;
            return r;
        }
    }
    // Parsed whole before anything changes: a damaged file leaves the tree,
    // the permission list and the file as they were.
    try {
        // readAll is capped at kMaxTreeFileBytes. Any exception from reading or parsing becomes
        // Damaged with its message, and the handle is dropped so a damaged file is not left held.
        r.content = readTreeFile(r.handle->readAll(kMaxTreeFileBytes), this);
        r.outcome = FileRead::Read;
    } catch (const std::exception& e) {
        r.handle.reset();
        r.outcome = FileRead::Damaged;
        r.reason = e.what();
    }
    return r;
}

// A Legacy read leaves permissions_ untouched and holds no handle; other formats keep the handle
// and replace the permission list. In both cases the tree's nodes are replaced and saving is
// allowed.
void TWordDocumentDbc::install(FileRead&& r) {
    if (r.content.format == TreeFormat::Legacy) {
        treeHandle_.reset(); // a text outline is not held until its first save
    } else {
        treeHandle_ = std::move(r.handle);
        permissions_ = std::move(r.content.permissions);
    }
    if (treeView_) treeView_->replaceAll(std::move(r.content.nodes));
    saveAllowed_ = true;
}

// Returns false before touching anything when libraryExists fails. The TreeUpdateGuard spans the
// whole load, including the expansion of the first node. A locked file still returns true, leaving
// the old tree shown with saving disabled.
bool TWordDocumentDbc::loadTree(files::ShareMode mode) {
    if (!libraryExists(dataSource_)) return false;
    TreeUpdateGuard guard(treeView_);
    const std::string& path = dataSource_.treeFile;
    if (fileExists(path)) {
        FileRead r = readTreeFileOf(path, mode);
        if (r.outcome == FileRead::Locked) {
            treeHandle_.reset();
            warn(messages::kLibraryLocked);
            saveAllowed_ = false; // what the tree shows is not this file
        } else if (r.outcome == FileRead::Damaged) {
            treeHandle_.reset();
            saveAllowed_ = false;
            warn(messages::kTreeFileDamaged + "\n" + path + "\n" + r.reason);
            return false;
        } else {
            install(std::move(r));
        }
    } else {
        saveAllowed_ = true; // a new library: its first save makes the file
    }
    // Runs after every load that did not return false, including the locked case, so the tree's
    // first node is shown expanded.
    if (treeView_ && treeView_->first()) treeView_->first()->setExpanded(true);
    return true;
}

bool TWordDocumentDbc::reopen(const TBookDataSource& source, files::ShareMode mode) {
    if (!libraryExists(source)) {
        warn(messages::kLibraryMissing);
        return false;
    }
    // ownFile means the store already holds the target's tree file, so a share-mode probe would
    // meet the store's own lock; for it only the file's existence is checked.
    const bool ownFile = treeHandle_ && treeHandle_->path() == source.treeFile;
    if (ownFile ? !fileExists(source.treeFile) : !canOpenTree(source, mode)) {
        warn(messages::kLibraryInUse);
        return false;
    }
    // Own file: the tree is closed and reloaded through loadTree, so a damaged file here leaves an
    // empty tree rather than the old one.
    if (ownFile) {
        closeTree();
        dataSource_ = source;
        return loadTree(mode);
    }
    // Read the other library before letting this one go, so that a damaged
    // file leaves the store showing its current library.
    FileRead r = readTreeFileOf(source.treeFile, mode);
    if (r.outcome == FileRead::Locked) {
        warn(messages::kLibraryInUse);
        return false;
    }
    if (r.outcome == FileRead::Damaged) {
        warn(messages::kTreeFileDamaged + "\n" + source.treeFile + "\n" + r.reason);
        return false;
    }
    // The guard covers clearing the old tree and installing the new nodes as one update.
    TreeUpdateGuard guard(treeView_);
    closeTree();
    dataSource_ = source;
    install(std::move(r));
    if (treeView_ && treeView_->first()) treeView_->first()->setExpanded(true);
    return true;
}

void TWordDocumentDbc::closeTree() {
    treeHandle_.reset();
    if (treeView_) treeView_->clear(); // the records go with their nodes
    permissions_.clear();
    saveAllowed_ = false;
}

// Checks run in order: a path and a tree, then saveAllowed_, then serialisation, then writing.
// Every failure shows a message except the first, which gives false silently.
bool TWordDocumentDbc::saveTree() {
    const std::string& path = dataSource_.treeFile;
    if (path.empty() || !treeView_) return false;
    if (!saveAllowed_) {
        warn(messages::kTreeNotLoaded + "\n" + path);
        return false;
    }
    try {
        // Built in its own scope so the tree guard ends before any file I/O.
        std::string bytes;
        {
            TreeUpdateGuard guard(treeView_);
            bytes = writeTreeFile(*treeView_, permissions_);
        }
        // Already held in Edit: the contents are replaced through the held handle and nothing is
        // reopened.
        if (treeHandle_ && treeHandle_->mode() == files::ShareMode::Edit) {
            treeHandle_->replaceContents(bytes);
            return true;
        }
        // Held for viewing or not held: a saved library is held in edit mode.
        const bool wasViewing = treeHandle_.has_value();
        treeHandle_.reset();
        std::string reason;
        if (fileExists(path)) {
            auto handle = files::SharedFile::open(path, files::ShareMode::Edit, &reason);
            if (!handle) {
                // A failed upgrade reopens the View handle so the library stays marked in use as
                // before; a store that held nothing stays without a handle.
                if (wasViewing) treeHandle_ = files::SharedFile::open(path, files::ShareMode::View);
                warn(messages::kLibraryInUse + "\n" + reason);
                return false;
            }
            handle->replaceContents(bytes);
            treeHandle_ = std::move(handle);
        } else {
            // A library without a tree file: the file is created by an atomic write and only then
            // opened in Edit mode; if that open fails, the file stays written but unheld.
            writeFileAtomic(path, bytes);
            auto handle = files::SharedFile::open(path, files::ShareMode::Edit, &reason);
            if (!handle) {
                warn(messages::kLibraryInUse + "\n" + reason);
                return false;
            }
            treeHandle_ = std::move(handle);
        }
        return true;
    } catch (const std::exception& e) {
        warn(messages::kTreeSaveFailed + "\n" + e.what());
        return false;
    }
}

} // namespace bb::store
