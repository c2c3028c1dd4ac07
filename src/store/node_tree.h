// The tree of the three library trees, in place of the platform's tree
// control: nodes with a caption, icon and selected icon, ordered children, a
// data record, an expanded flag and a cut mark. Plain C++; the desktop
// program shows it through an item model that listens as a TreeObserver.
//
// Nothing here recurses: walks, copies and destruction use explicit stacks, so
// a deep tree cannot overflow the call stack.
#pragma once

#include "store/records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bb::store {

// Node kind codes; a node's kind follows from its icon alone.
enum NodeKindCode : int {
    kKindNone = -1,
    kKindDocument = 0,
    kKindTitle = 1,
    kKindBook = 2,
    kKindFolder = 3,
    kKindRecycleBin = 4,
    kKindLibraryRoot = 5,
    kKindEditRoot = 6,
};

// Icons of the image list the trees share.
namespace icons {
inline constexpr int kLibraryRoot = 0;
inline constexpr int kEditRoot = 1;
inline constexpr int kBook = 4;
inline constexpr int kBookSelected = 5;
inline constexpr int kDocument = 8;
inline constexpr int kDocumentSelected = 9;
inline constexpr int kFolder = 10;
inline constexpr int kFolderSelected = 11;
inline constexpr int kTitle1 = 13; // level n: 12 + n, n = 1..9
inline constexpr int kTitle9 = 21;
inline constexpr int kBeyondTitle9 = 22;
inline constexpr int kRecycleBin = 37;
} // namespace icons

int kindOfIcon(int icon);
// Title level 1..9 of a title icon; 0 for any other icon.
int titleLevelOfIcon(int icon);

class NodeTree;

// What changed in a node, for observers.
enum class NodeChange { Text, Icons, Data, Expanded, Cut };

class TreeNode {
public:
    TreeNode(std::string text = {}, int imageIndex = 0, int selectedIndex = 0);
    ~TreeNode();
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    const std::string& text() const { return text_; } // UTF-8
    int imageIndex() const { return image_; }
    int selectedIndex() const { return selected_; }
    bool expanded() const { return expanded_; }
    bool cut() const { return cut_; }

    void setText(std::string text);
    void setImageIndex(int icon);
    void setSelectedIndex(int icon);
    void setIcons(int icon, int selected);
    void setExpanded(bool expanded);
    void setCut(bool cut);

    // Data record: a document record, a book identifier record or nothing.
    Tiddoc* document() const { return document_.get(); }
    TIdBiaoshu* bookId() const { return bookId_.get(); }
    bool hasData() const { return document_ || bookId_; }
    // Each setter frees whatever record the node had before.
    void setDocument(std::unique_ptr<Tiddoc> record);
    void setBookId(std::unique_ptr<TIdBiaoshu> record);
    void releaseData();
    std::unique_ptr<Tiddoc> takeDocument();
    std::unique_ptr<TIdBiaoshu> takeBookId();

    // Structure. parent() is nullptr for a top-level node (and for a node not
    // in a tree); level() is 0 for a top-level node.
    TreeNode* parent() const;
    std::size_t childCount() const { return children_.size(); }
    bool hasChildren() const { return !children_.empty(); }
    TreeNode* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    TreeNode* firstChild() const { return child(0); }
    TreeNode* lastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
    // Position among its siblings (top-level nodes count among the top level).
    std::size_t index() const { return index_; }
    TreeNode* nextSibling() const;
    TreeNode* prevSibling() const;
    int level() const;
    // The node after this one in tree order (pre-order), or nullptr.
    TreeNode* next() const;
    // Position in tree order over the whole tree.
    std::size_t absoluteIndex() const;
    bool isAncestorOf(const TreeNode* other) const; // true for other == this too
    NodeTree* tree() const;

    // Appends a new last child (notifies when the node is in a tree).
    TreeNode* addChild(std::string text, int imageIndex, int selectedIndex);
    TreeNode* insertChild(std::size_t index, std::unique_ptr<TreeNode> node);
    TreeNode* appendChild(std::unique_ptr<TreeNode> node) { return insertChild(children_.size(), std::move(node)); }
    std::unique_ptr<TreeNode> takeChild(std::size_t index);

    // Calls fn(node) for this node and every node below it, in tree order.
    void forEachInSubtree(const std::function<void(TreeNode&)>& fn);
    // Number of nodes below this one (not counting it).
    std::size_t descendantCount() const;

private:
    friend class NodeTree;
    void renumberFrom(std::size_t i);
    void notify(NodeChange what);

    std::string text_;
    int image_ = 0;
    int selected_ = 0;
    bool expanded_ = false;
    bool cut_ = false;
    std::unique_ptr<Tiddoc> document_;
    std::unique_ptr<TIdBiaoshu> bookId_;
    void setTreeOfSubtree(NodeTree* tree);

    TreeNode* parent_ = nullptr; // the tree's hidden root for top-level nodes
    NodeTree* owner_ = nullptr;  // set on the hidden root only
    NodeTree* tree_ = nullptr;   // the tree this node is in, if any
    std::size_t index_ = 0;
    std::vector<std::unique_ptr<TreeNode>> children_;
};

int nodeKind(const TreeNode* node); // kKindNone for nullptr

// The book a node lies in (the node itself for a book), or none.
TreeNode* bookOf(TreeNode* node);
// The cover of a book: its first document (in outline order) marked as the
// cover, or none.
TreeNode* coverOf(TreeNode* book);
// Marks a document as its book's cover (`on`) or unmarks it. A book has one
// cover: marking one unmarks the others. False for a node that is not a
// document with a record inside a book; nothing changes then.
bool setCover(TreeNode* document, bool on);

// Change notifications in the order an item model needs them. Parents are
// nullptr for the top level; rows are child indexes. For a move, destinationRow
// is counted before the move (as Qt's beginMoveRows counts it).
class TreeObserver {
public:
    virtual ~TreeObserver() = default;
    virtual void aboutToInsert(TreeNode* /*parent*/, std::size_t /*first*/, std::size_t /*last*/) {}
    virtual void inserted(TreeNode* /*parent*/, std::size_t /*first*/, std::size_t /*last*/) {}
    virtual void aboutToRemove(TreeNode* /*parent*/, std::size_t /*first*/, std::size_t /*last*/) {}
    virtual void removed(TreeNode* /*parent*/, std::size_t /*first*/, std::size_t /*last*/) {}
    virtual void aboutToMove(TreeNode* /*sourceParent*/, std::size_t /*row*/, TreeNode* /*destinationParent*/,
                             std::size_t /*destinationRow*/) {}
    virtual void moved(TreeNode* /*node*/) {}
    virtual void dataChanged(TreeNode* /*node*/, NodeChange /*what*/) {}
    // The whole tree is replaced (clear, load).
    virtual void aboutToReset() {}
    virtual void reset() {}
    // Painting suspended and resumed around bulk work.
    virtual void updatesSuspended(bool /*suspended*/) {}
};

class NodeTree {
public:
    NodeTree();
    ~NodeTree();
    NodeTree(const NodeTree&) = delete;
    NodeTree& operator=(const NodeTree&) = delete;

    std::size_t topLevelCount() const { return root_.childCount(); }
    TreeNode* topLevel(std::size_t i) const { return root_.child(i); }
    TreeNode* first() const { return root_.firstChild(); }
    bool empty() const { return root_.childCount() == 0; }
    std::size_t count() const { return root_.descendantCount(); }
    // The node at a tree-order position, or nullptr.
    TreeNode* nodeAt(std::size_t absoluteIndex) const;

    // Appends under parent (nullptr: a new top-level node).
    TreeNode* add(TreeNode* parent, std::string text, int imageIndex, int selectedIndex);
    // Inserts a new node just before sibling, under sibling's parent.
    TreeNode* insertBefore(TreeNode* sibling, std::string text, int imageIndex, int selectedIndex);
    // Removes the node with its subtree and frees them with their records.
    void remove(TreeNode* node);
    // Moves the node (with its subtree and records, nothing copied) under
    // newParent (nullptr: top level), just before `before` (nullptr: as the
    // last child). Refused (false) when newParent lies in the node's subtree.
    bool move(TreeNode* node, TreeNode* newParent, TreeNode* before = nullptr);
    void clear();
    // Replaces every node at once (one reset notification).
    void replaceAll(std::vector<std::unique_ptr<TreeNode>> topLevel);
    // Frees the record of every node and clears every data pointer.
    void releaseAllData();

    // Calls fn for every node in tree order.
    void forEach(const std::function<void(TreeNode&)>& fn);

    void beginUpdate();
    void endUpdate();
    bool updating() const { return updateDepth_ > 0; }

    void addObserver(TreeObserver* observer);
    void removeObserver(TreeObserver* observer);

private:
    friend class TreeNode;
    template <class F> void notifyAll(F f) {
        for (auto* o : observers_) f(*o);
    }
    TreeNode* parentArg(TreeNode* node) const { return node == &root_ ? nullptr : node; }

    mutable TreeNode root_; // hidden; its children are the top-level nodes
    std::vector<TreeObserver*> observers_;
    int updateDepth_ = 0;
};

// Painting suspended for the life of a scope (nothing when tree is null).
class TreeUpdateGuard {
public:
    explicit TreeUpdateGuard(NodeTree* tree) : tree_(tree) {
        if (tree_) tree_->beginUpdate();
    }
    ~TreeUpdateGuard() {
        if (tree_) tree_->endUpdate();
    }
    TreeUpdateGuard(const TreeUpdateGuard&) = delete;
    TreeUpdateGuard& operator=(const TreeUpdateGuard&) = delete;

private:
    NodeTree* tree_;
};

} // namespace bb::store
