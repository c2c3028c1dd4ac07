/*
 * Packs a folder, book or library root into a package file and unpacks one into the open library,
 * using the low-level member format defined first. Export copies the subtree into a scratch
 * library under the program folder, writes its tree file, then appends the tree file, the database
 * and each document file to a ".part" file that is renamed over the target. Import lists and
 * checks every member header, extracts into another scratch folder, parses the tree and checks the
 * database and documents. Only then does it copy nodes into the library inside one transaction,
 * logging what it adds so a failure can remove it. A ScratchFolder clears each scratch folder on
 * every exit path.
 */
#include "store/project_package.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "common/text.h"
#include "common/ui_port.h"
#include "platform/ado/ado.h"
#include "store/content.h"
#include "store/document_content.h"
#include "store/subtree.h"
#include "store/tree_file.h"
#include "store/word_document_dbc.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace bb::store {
namespace {

namespace fs = std::filesystem;

// Upper bound for a member name in bytes; listPackageMembers and validMemberName refuse anything
// longer.
constexpr std::size_t kMaxMemberNameBytes = 255;
// Far more files than any library holds; a count beyond it is an attack on memory.
constexpr std::size_t kMaxMembers = 1000000;
// Copy buffer of 1 MiB, so a member of any size is streamed without being held whole in memory.
constexpr std::size_t kCopyChunk = std::size_t(1) << 20;

// The probe lives in a function-local static, so it exists before its first use; it starts as an
// empty std::function.
FreeSpaceProbe& probeSlot() {
    static FreeSpaceProbe probe;
    return probe;
}

// Uses the installed probe when one is set, else the platform query. An empty optional makes the
// import skip its space check.
std::optional<std::uint64_t> freeSpaceAt(const std::string& path) {
    if (probeSlot()) return probeSlot()(path);
    return bb::freeSpace(path);
}

// Shown with the warning caption; notice below uses the information caption but also the warning
// icon.
void warn(const std::string& text) { ui().message(text, kCaptionWarning, MessageIcon::Warning); }
void notice(const std::string& text) { ui().message(text, kCaptionInfo, MessageIcon::Warning); }

// Splits at the last forward or back slash, so both separators work; a path without either is
// returned unchanged.
std::string bareName(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes little-endian whatever the host order, e.g. 258 becomes the bytes 02 01 00 00.
void putInt32(std::ostream& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
    out.write(b, 4);
}

// On a short read returns false and leaves v unchanged; the bytes are assembled little-endian,
// matching putInt32.
bool getInt32(std::istream& in, std::int32_t& v) {
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
    v = static_cast<std::int32_t>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                  std::uint32_t(b[3]) << 24);
    return true;
}

// Copies count bytes from in to out in chunks.
void copyBytes(std::istream& in, std::ostream& out, std::uint64_t count, const std::string& what) {
    // The buffer is no larger than the count, so a 0-byte member allocates nothing and skips the
    // loop. A 2.5 MiB member is copied as 1 MiB, 1 MiB and 0.5 MiB.
    std::string buffer(std::min<std::uint64_t>(count, kCopyChunk), '\0');
    while (count > 0) {
        const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(count, buffer.size()));
        // A source shorter than count throws here rather than writing a short member.
        if (!in.read(buffer.data(), n)) throw PackageFileError("cannot read " + what);
        if (!out.write(buffer.data(), n)) throw PackageFileError("cannot write " + what);
        count -= static_cast<std::uint64_t>(n);
    }
}

// Empties and removes a scratch folder.
void clearFolder(const std::string& folder) {
    // The sweep runs first; remove_all takes the error_code overload, so a failure to delete is
    // silently ignored and never throws.
    TextList files, folders;
    sweepFolder(folder, 2, files, folders);
    std::error_code ec;
    fs::remove_all(fs::path(folder), ec); // what the sweep could not remove
}

// Clears its folder when it goes out of scope, including early returns and exceptions. Callers set
// path only after the folder exists, and an empty path skips the clearing.
struct ScratchFolder {
    std::string path;
    ~ScratchFolder() {
        if (!path.empty()) clearFolder(path);
    }
};

// Only the bare name is searched, so a dot in a folder name is not taken as an extension. The
// result keeps the dot and is lowercased, e.g. "pack.ZRPX" gives ".zrpx" and "pack" gives "".
std::string lowerExtension(const std::string& path) {
    std::string name = bareName(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : asciiLower(name.substr(dot));
}

} // namespace

// Passing an empty function restores the platform query in freeSpaceAt.
void setFreeSpaceProbe(FreeSpaceProbe probe) { probeSlot() = std::move(probe); }

// ---- members -------------------------------------------------------------------

bool validMemberName(const std::string& name) {
    if (name.empty() || name.size() > kMaxMemberNameBytes) return false;
    // Any two dots in a row are refused, so "a..b" fails as well as "..".
    if (name == "." || name.find("..") != std::string::npos) return false;
    for (unsigned char c : name) {
        // Control characters and DEL are refused, then the characters a Windows file name cannot
        // hold.
        if (c < 0x20 || c == 0x7F) return false;
        switch (c) {
        case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': return false;
        default: break;
        }
    }
    // Windows drops trailing blanks and dots, so such a name is not the file written.
    return name.back() != ' ' && name.back() != '.';
}

// Walks the headers only: reads each name length, name and size, then seeks past the content, so
// nothing is read or written before the whole package has been checked.
std::vector<PackageMember> listPackageMembers(const std::string& packagePath) {
    std::ifstream in(packagePath, std::ios::binary);
    if (!in) throw PackageFileError("cannot open the package " + packagePath);
    in.seekg(0, std::ios::end);
    const auto end = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    std::vector<PackageMember> members;
    std::uint64_t pos = 0;
    // Reports the 1-based member being read and the current byte position, for error messages.
    auto where = [&] { return " (member " + std::to_string(members.size() + 1) + ", byte " + std::to_string(pos) + ")"; };
    while (pos < end) {
        // Checked before each header, so a package of tiny members cannot grow the vector without
        // bound.
        if (members.size() >= kMaxMembers)
            throw PackageFileError("the package holds more than " + std::to_string(kMaxMembers) + " members");
        std::int32_t nameLength = 0;
        // Fewer than 4 bytes left means a truncated header; a zero or negative length is refused
        // next.
        if (end - pos < 4 || !getInt32(in, nameLength)) throw PackageFileError("the package ends inside a member header" + where());
        if (nameLength <= 0) throw PackageFileError("a member name length of " + std::to_string(nameLength) + where());
        if (static_cast<std::uint64_t>(nameLength) > kMaxMemberNameBytes)
            throw PackageFileError("a member name of " + std::to_string(nameLength) + " bytes" + where());
        // The name and the following 4-byte size must fit in what is left after the length field.
        // With 10 bytes left and a 3-byte name, 3 + 4 exceeds 10 - 4, so the package is refused.
        if (static_cast<std::uint64_t>(nameLength) + 4 > end - pos - 4)
            throw PackageFileError("a member name runs past the end of the package" + where());
        std::string narrow(static_cast<std::size_t>(nameLength), '\0');
        in.read(narrow.data(), nameLength);
        PackageMember m;
        m.name = toWide(narrow);
        // An embedded NUL is refused before the converted name is validated, since a NUL would cut
        // the file name short when opened.
        if (narrow.find('\0') != std::string::npos || !validMemberName(m.name))
            throw PackageFileError("the member name \"" + m.name + "\" is not a plain file name" + where());
        if (!getInt32(in, m.size)) throw PackageFileError("the package ends inside a member header" + where());
        if (m.size < 0) throw PackageFileError("the member " + m.name + " has the size " + std::to_string(m.size) + where());
        // pos now points at the content, past 4 + nameLength + 4 header bytes.
        pos += 8 + static_cast<std::uint64_t>(nameLength);
        if (static_cast<std::uint64_t>(m.size) > end - pos)
            throw PackageFileError("the member " + m.name + " (" + std::to_string(m.size) +
                                   " bytes) runs past the end of the package" + where());
        // offset is where the content starts; extractMembers seeks here directly.
        m.offset = pos;
        pos += static_cast<std::uint64_t>(m.size);
        in.seekg(static_cast<std::streamoff>(pos));
        members.push_back(std::move(m));
    }
    return members;
}

// Stores only the bare file name, dropping the folder part, and appends to the end of the package.
void appendMember(const std::string& packagePath, const std::string& filePath) {
    std::ifstream in(filePath, std::ios::binary);
    if (!in) throw PackageFileError("cannot read " + filePath);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    // Sizes above 2147483647 bytes cannot be held in the int32 size field.
    if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw PackageFileError(filePath + " is too large for a package member (" + std::to_string(size) + " bytes)");
    const std::string name = toNarrow(bareName(filePath));
    // Append mode creates the package when it is missing and never rewrites existing members.
    std::ofstream out(packagePath, std::ios::binary | std::ios::app);
    if (!out) throw PackageFileError("cannot write the package " + packagePath);
    putInt32(out, static_cast<std::int32_t>(name.size()));
    out.write(name.data(), static_cast<std::streamsize>(name.size()));
    putInt32(out, static_cast<std::int32_t>(size));
    copyBytes(in, out, size, filePath);
    // Flushes before the final check so a buffered write failure is reported here rather than lost
    // when the stream closes.
    out.flush();
    if (!out) throw PackageFileError("cannot write the package " + packagePath);
}

// Lists and checks the whole package first, so a damaged tail refuses it before any file is
// written. maxCount 0 writes nothing; -1 writes all.
int extractMembers(const std::string& packagePath, const std::string& destination, int maxCount) {
    const std::vector<PackageMember> members = listPackageMembers(packagePath);
    std::ifstream in(packagePath, std::ios::binary);
    if (!in) throw PackageFileError("cannot open the package " + packagePath);
    int count = 0;
    for (const PackageMember& m : members) {
        if (maxCount != -1 && count >= maxCount) break;
        // destination is joined by plain concatenation, so it must end with a separator. Two
        // members with the same name leave the later one on disk.
        const std::string target = destination + m.name;
        removeFile(target);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) throw PackageFileError("cannot create " + target);
        // Each member is reached by its stored offset, so extraction does not depend on reading
        // position.
        in.seekg(static_cast<std::streamoff>(m.offset));
        copyBytes(in, out, static_cast<std::uint64_t>(m.size), target);
        // Closing before the check catches failures of the final flush.
        out.close();
        if (!out) throw PackageFileError("cannot write " + target);
        ++count;
    }
    return count;
}

// ---- export ----------------------------------------------------------------------

namespace {

// True only for a non-null book, folder or library root.
bool exportable(const TreeNode* node) {
    const int kind = nodeKind(node);
    return node && (kind == kKindBook || kind == kKindFolder || kind == kKindLibraryRoot);
}

// A detached copy of the subtree whose records name the scratch library's
// copies: new document ids and macro numbers there. False when stopped.
bool copyForPackage(TWordDocumentDbc& store, const TreeNode& node, const TBookDataSource& scratch, TreeNode& out,
                    Progress& progress) {
    // copy is set only for the root, which fills the caller's out in place; every other node is
    // added under parent when popped.
    struct Pending {
        const TreeNode* source;
        TreeNode* copy; // nullptr: a new child of parent
        TreeNode* parent;
    };
    // Depth-first with an explicit stack. Children are pushed last-first, so with children A, B,
    // C, A is popped and added first and the copy keeps the original order.
    std::vector<Pending> stack{{&node, &out, nullptr}};
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        // Events are pumped before each node so the cancel button of the progress dialog is seen.
        // A cancel returns false with out partly built.
        ui().processEvents();
        if (progress.cancelled()) return false;
        const TreeNode* n = p.source;
        TreeNode* copy = p.copy ? p.copy : p.parent->addChild(n->text(), n->imageIndex(), n->selectedIndex());
        if (p.copy) {
            copy->setText(n->text());
            copy->setIcons(n->imageIndex(), n->selectedIndex());
        }
        const int kind = nodeKind(n);
        if (kind == kKindDocument) {
            progress.step();
            if (const Tiddoc* from = n->document()) {
                // A document that names its own store is copied from that store's data source,
                // otherwise from the exporting store's.
                const TBookDataSource& source = from->store ? from->store->dataSource() : store.dataSource();
                auto doc = std::make_unique<Tiddoc>();
                // The scratch copy gets a new content id; the other Tiddoc fields are carried over
                // unchanged.
                doc->contentId = copyDocument(source, from->contentId, scratch, nullptr);
                doc->pageBreakBefore = from->pageBreakBefore;
                doc->protectionType = from->protectionType;
                doc->protectionPassword = from->protectionPassword;
                copy->setDocument(std::move(doc));
            }
        } else if (kind == kKindBook) {
            auto book = std::make_unique<TIdBiaoshu>();
            if (const TIdBiaoshu* from = n->bookId())
                book->macroNumber = copyMacroFile(store.dataSource(), from->macroNumber, scratch);
            copy->setBookId(std::move(book));
        }
        for (std::size_t i = n->childCount(); i > 0; --i) stack.push_back({n->child(i - 1), nullptr, copy});
    }
    return true;
}

} // namespace

// Does nothing for a node that cannot be exported or when the dialog is cancelled.
void exportPackage(TWordDocumentDbc& store, TreeNode* node) {
    if (!exportable(node)) return;
    FileDialog dialog;
    dialog.defaultExtension = kPackageExtension;
    dialog.filter = "zrpx|*.zrpx";
    dialog.proposedName = node->text() + ".zrpx";
    dialog.overwritePrompt = true;
    auto chosen = ui().saveFileName(dialog);
    if (!chosen || chosen->empty()) return;
    std::string path = *chosen;
    // An extension is added only when the name has none, e.g. "lib" becomes "lib.zrpx" while
    // "lib.bak" is kept.
    if (lowerExtension(path).empty()) path += "." + kPackageExtension;
    exportPackageTo(store, node, path);
}

// Builds a scratch library, copies the subtree into it and packs it. Success and stopping are told
// to the user here; failures go through warn.
bool exportPackageTo(TWordDocumentDbc& store, TreeNode* node, const std::string& packagePath) {
    if (!exportable(node)) return false;
    ScratchFolder scratchFolder;
    const std::string x = programFolder() + names::kExportScratchFolder;
    // Files left by an interrupted export must never enter a package.
    clearFolder(x);
    makeFolders(x);
    // Set only after the folder is created, so the destructor clears it on every return below.
    scratchFolder.path = x;
    // The scratch library is thrown away once packed: no need to wait for the disk.
    ado::NonDurableFolder relaxed(x);

    // A non-zero result means the seed database could not be copied; nothing has been written to
    // the target yet.
    if (copyFileReplacing(programFolder() + names::kScratchSeedFolder + names::kScratchSeedDatabase,
                          x + kPackageDatabaseMember) != 0) {
        ui().message(messages::kFileCopyFailed, kCaptionWarning, MessageIcon::None);
        return false;
    }
    const TBookDataSource scratch = makeDataSource(x + "bookmulu", x + kPackageDatabaseMember, "book");
    const std::string partial = packagePath + ".part";
    try {
        // The document count sets the progress range and is stored in the tree file header.
        const int documents = countDocuments(node);
        bool complete = false;
        {
            auto progress = ui().progress(kProgressText, documents, true);
            TreeNode copy;
            complete = copyForPackage(store, *node, scratch, copy, *progress);
            if (complete) {
                ByteWriter out;
                // Writes 0, the document count, then the node record: the layout parseSubtreeFile
                // expects on import.
                out.putInt32(0);
                out.putInt32(documents);
                writeNodeRecord(out, copy);
                removeFile(scratch.treeFile);
                writeFileAtomic(scratch.treeFile, out.bytes());
            }
        }
        if (!complete) {
            notice(messages::kBackupStopped);
            return false;
        }
        // Written beside the target and renamed over it: a failure leaves no
        // half package and the old file, if any, whole.
        removeFile(partial);
        // The tree file and database go first, because an import extracts only the first two
        // members to recognise the package.
        appendMember(partial, scratch.treeFile);
        appendMember(partial, scratch.contentDb);
        TextList files, folders;
        // Every file of the scratch document folder follows, so each document copied above travels
        // with the package.
        sweepFolder(documentFolder(scratch), 0, files, folders);
        for (const std::string& f : files) appendMember(partial, f);
        // The old target is removed before the rename, so the rename does not fail because the
        // target exists.
        removeFile(packagePath);
        std::error_code ec;
        fs::rename(fs::path(partial), fs::path(packagePath), ec);
        if (ec) throw PackageFileError("cannot write " + packagePath + ": " + ec.message());
    } catch (const std::exception& e) {
        // Only the partial file is removed; an existing package at packagePath is left untouched
        // unless the failure came after its removal.
        removeFile(partial);
        warn(messages::kBackupFailed + "\n" + e.what());
        return false;
    }
    notice(messages::kBackupDone);
    return true;
}

// ---- import ----------------------------------------------------------------------

namespace {

// What an import added to the library, so that a failure can take it back.
struct ImportLog {
    // Content ids copied into the library, each undone by releasing its row and deleting its
    // document file.
    std::vector<int> ids;
    // Macro files copied into the library, deleted on rollback.
    std::vector<std::string> files;

    // A failing release is swallowed so every remaining document file and macro file is still
    // deleted.
    void rollback(const TBookDataSource& library) {
        for (int id : ids) {
            try {
                releaseContent(library, id);
            } catch (const std::exception&) {
            }
            removeFile(documentFile(library, id));
        }
        for (const std::string& f : files) removeFile(f);
    }
};

// A package's subtree file read whole: int32 0, the document count, the
// exported node's record.
struct Subtree {
    std::int32_t documents = 0;
    TreeNode root;
};

// Throws unless the bytes hold exactly a leading 0, the count and one node record, with no bytes
// after it.
void parseSubtreeFile(const std::string& bytes, Subtree& out) {
    ByteReader in(bytes);
    if (in.getInt32() != 0) throw PackageFileError(kPackageTreeMember + " does not begin with a subtree record");
    out.documents = in.getInt32();
    readNodeRecord(in, out.root, nullptr);
    if (!in.atEnd()) throw PackageFileError(kPackageTreeMember + " has bytes after its subtree record");
}

// An empty problem text means the document opened; any other text becomes the refusal reason.
void checkDocumentMember(const std::string& path) {
    const std::string problem = documentFileProblem(path);
    if (!problem.empty()) throw PackageFileError("the document " + bareName(path) + " " + problem);
}

// The document files of the scratch library that the subtree names.
void checkDocumentMembers(const TBookDataSource& scratch, const TreeNode& root) {
    std::vector<const TreeNode*> stack{&root};
    while (!stack.empty()) {
        const TreeNode* n = stack.back();
        stack.pop_back();
        if (nodeKind(n) == kKindDocument && n->document()) {
            const std::string file = documentFile(scratch, n->document()->contentId);
            if (fileExists(file)) checkDocumentMember(file);
        }
        for (std::size_t i = 0; i < n->childCount(); ++i) stack.push_back(n->child(i));
    }
}

// Builds the nodes of the parsed subtree under `selected`, copying each
// document and macro file into the library. Returns the new node; stops early
// when cancelled.
TreeNode* addSubtree(TWordDocumentDbc& store, TreeNode* selected, const TBookDataSource& scratch,
                     const Subtree& subtree, ImportLog& log, TreeNode*& added) {
    const std::int32_t documents = subtree.documents;
    const TreeNode& read = subtree.root;
    // A negative document count from the package is clamped to 0 for the progress range.
    auto progress = ui().progress(kProgressText, documents > 0 ? documents : 0, true);
    const TBookDataSource& library = store.dataSource();
    struct Pending {
        const TreeNode* source;
        TreeNode* parent;
    };
    std::vector<Pending> stack{{&read, selected}};
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        const TreeNode* n = p.source;
        TreeNode* node = p.parent->addChild(n->text(), n->imageIndex(), n->selectedIndex());
        if (!added) added = node;
        const int kind = nodeKind(n);
        if (kind == kKindDocument) {
            const Tiddoc* from = n->document();
            // The read Tiddoc is copied whole, keeping its page break and protection settings. A
            // node without one gets a default Tiddoc, and store and contentId are then replaced.
            auto doc = std::make_unique<Tiddoc>(from ? *from : Tiddoc{});
            doc->store = &store;
            doc->contentId = copyDocument(scratch, doc->contentId, library, nullptr);
            // The new id is logged right after the copy, so a later failure in this loop still
            // frees it.
            log.ids.push_back(doc->contentId);
            node->setDocument(std::move(doc));
            progress->step();
        } else if (kind == kKindBook) {
            auto book = std::make_unique<TIdBiaoshu>();
            // A book without a book id asks for macro number -1; only a result of 0 or more names
            // a file to log.
            book->macroNumber = copyMacroFile(scratch, n->bookId() ? n->bookId()->macroNumber : -1, library);
            if (book->macroNumber >= 0) log.files.push_back(macroFile(library, book->macroNumber));
            node->setBookId(std::move(book));
        }
        for (std::size_t i = n->childCount(); i > 0; --i) stack.push_back({n->child(i - 1), node});
        ui().processEvents();
        // Checked after each node, so on cancel the nodes already added and their content stay in
        // the library.
        if (progress->cancelled()) break; // what was read stays
    }
    return added;
}

// The old package's library tree pasted under the selected node, with the
// paste of the tree commands.
TreeNode* pasteOldLibrary(TWordDocumentDbc& store, TreeNode* selected, const TBookDataSource& scratch,
                          ImportLog& log, TreeNode*& added) {
    // The scratch library is opened for viewing into a tree that is never shown. With no top node,
    // nothing is pasted and null is returned.
    NodeTree hidden;
    TWordDocumentDbc scratchStore(scratch, &hidden, files::ShareMode::View);
    TreeNode* first = hidden.first();
    if (!first) return nullptr;
    const std::size_t before = selected->childCount();
    try {
        // The pasted node is taken as the child at the old child count.
        pasteSubtree(store, selected, first, scratchStore, false);
    } catch (...) {
        // On failure, the ids and macro files already in the pasted subtree are logged so the
        // caller's rollback frees them, then the exception goes on.
        if (selected->childCount() > before) added = selected->child(before);
        if (added)
            added->forEachInSubtree([&](TreeNode& n) {
                if (n.document() && n.document()->contentId >= 0) log.ids.push_back(n.document()->contentId);
                if (nodeKind(&n) == kKindBook && n.bookId() && n.bookId()->macroNumber >= 0)
                    log.files.push_back(macroFile(store.dataSource(), n.bookId()->macroNumber));
            });
        throw;
    }
    if (selected->childCount() > before) added = selected->child(before);
    return added;
}

} // namespace

// Refuses with a notice when no node is selected; a cancelled dialog does nothing.
void importPackage(TWordDocumentDbc& store, TreeNode* selected) {
    if (!selected) {
        notice(messages::kSelectNodeFirst);
        return;
    }
    FileDialog dialog;
    dialog.defaultExtension = kPackageExtension;
    dialog.filter = "zrp;zrpx|*.zrp;*.zrpx";
    auto chosen = ui().openFileName(dialog);
    if (!chosen || chosen->empty()) return;
    importPackageFile(store, selected, *chosen);
}

TreeNode* importPackageFile(TWordDocumentDbc& store, TreeNode* selected, const std::string& packagePath,
                            ImportOutcome* outcomeOut) {
    // ignored is the sink when the caller passes no outcome. Starting at Refused makes every early
    // return below report Refused unless it sets otherwise.
    ImportOutcome ignored;
    ImportOutcome& outcome = outcomeOut ? *outcomeOut : ignored;
    outcome = ImportOutcome::Refused;
    if (!selected) {
        notice(messages::kSelectNodeFirst);
        return nullptr;
    }
    std::error_code ec;
    const auto packageSize = fs::file_size(fs::path(packagePath), ec);
    if (ec) {
        warn(messages::kPackageDamaged + "\n" + packagePath + ": " + ec.message());
        return nullptr;
    }
    const std::string folder = programFolder();
    // Compares the package size with free space, e.g. a 500 MB package with 300 MB free is
    // refused. An unknown free space skips the check.
    if (auto space = freeSpaceAt(folder); space && packageSize > *space) {
        ui().message(messages::kNotEnoughSpace, "", MessageIcon::None);
        return nullptr;
    }
    // The whole package is checked before anything is written.
    std::vector<PackageMember> members;
    try {
        // The whole package is listed before the scratch folder is touched, so a damaged package
        // leaves nothing behind.
        members = listPackageMembers(packagePath);
    } catch (const std::exception& e) {
        warn(messages::kPackageDamaged + "\n" + e.what());
        return nullptr;
    }

    ScratchFolder scratchFolder;
    const std::string x = folder + names::kImportScratchFolder;
    // A scratch folder left by an interrupted import is cleared, not kept.
    clearFolder(x);
    makeFolders(x);
    scratchFolder.path = x;

    // The format is chosen by extension alone: ".zrpx" in any case reads as a subtree file,
    // anything else as an older whole-library tree file.
    const bool newFormat = lowerExtension(packagePath) == "." + kPackageExtension;
    const TBookDataSource& library = store.dataSource();
    ImportLog log;
    TreeNode* added = nullptr;
    try {
        // Only the first two members are extracted, which an export writes as the tree file and
        // database.
        extractMembers(packagePath, x, 2);
        const std::string treeFile = x + kPackageTreeMember;
        if (!fileExists(treeFile)) { // not a package of ours: nothing said
            outcome = ImportOutcome::NotAPackage;
            return nullptr;
        }
        TBookDataSource scratch;
        if (fileExists(x + kPackageDatabaseMember)) {
            if (ado::probeDatabaseFile(x + kPackageDatabaseMember) == ado::FileKind::Jet) {
                warn(messages::kOldDatabaseRefused + "\n" + kPackageDatabaseMember +
                     ": an Access/Jet database of an older installation");
                return nullptr;
            }
            scratch = makeDataSource(x + "bookmulu", x + kPackageDatabaseMember, "book");
            makeFolders(documentFolder(scratch));
            // All members, the tree file and database included, are extracted into the scratch
            // document folder.
            extractMembers(packagePath, documentFolder(scratch), -1);
        } else if (fileExists(x + kPackageParadoxMember)) {
            warn(messages::kOldDatabaseRefused + "\n" + kPackageParadoxMember +
                 ": a Paradox table of an older installation");
            return nullptr;
        } else {
            outcome = ImportOutcome::NotAPackage;
            return nullptr;
        }

        // Every member is checked before anything enters the library: the
        // tree parses, the database reads whole, each document opens.
        Subtree subtree;
        try {
            auto bytes = readFile(treeFile, kMaxTreeFileBytes);
            if (!bytes) throw PackageFileError("cannot read " + kPackageTreeMember);
            if (newFormat) {
                parseSubtreeFile(*bytes, subtree);
            } else {
                // The top nodes of the old tree are gathered under an empty root. That root is
                // used only for the document checks, since the old format is imported by pasting.
                TreeFileContent whole = readTreeFile(*bytes);
                for (auto& top : whole.nodes) subtree.root.appendChild(std::move(top));
            }
            checkContentDatabase(scratch);
            checkDocumentMembers(scratch, subtree.root);
        } catch (const std::exception& e) {
            // A member that fails to read leaves the outcome Refused; nothing has entered the
            // library yet.
            warn(messages::kPackageDamaged + "\n" + e.what());
            return nullptr;
        }

        // Files an interrupted import left behind go first; then the rows of
        // this import land in one transaction, durable at its end.
        for (const std::string& f : orphanDocumentFiles(library)) removeFile(f);
        // Opened after the orphan sweep, so that sweep is not part of this import's transaction.
        ado::Transaction transaction(library.contentDb);
        if (newFormat) {
            addSubtree(store, selected, scratch, subtree, log, added);
        } else {
            pasteOldLibrary(store, selected, scratch, log, added);
        }
        transaction.commit();
        // A failed tree save after the commit takes the catch below, where the log frees the rows
        // that were committed.
        if (added && !store.saveTree()) throw PackageFileError("the library tree could not be saved");
    } catch (const std::exception& e) {
        // Take back what this import added: nodes, rows (rolled back with the
        // transaction, or freed) and files.
        if (added && added->tree()) store.treeView()->remove(added);
        else if (added && added->parent()) added->parent()->takeChild(added->index());
        log.rollback(library);
        // Saves the tree again so the removal of the added nodes is stored.
        store.saveTree();
        warn(messages::kImportFailed + "\n" + e.what());
        outcome = ImportOutcome::Failed;
        return nullptr;
    }
    // A paste that added nothing, or an import whose first node never came, reports
    // NothingImported.
    outcome = added ? ImportOutcome::Imported : ImportOutcome::NothingImported;
    // Clearing path stops the destructor from sweeping the folder a second time after the explicit
    // clear.
    scratchFolder.path.clear();
    clearFolder(x);
    if (added) notice(messages::kImportDone);
    return added;
}

} // namespace bb::store
