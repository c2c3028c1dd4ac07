/*
 * Keeps the library trees as owned nodes under a hidden root held by NodeTree, and reports each
 * structural change to registered TreeObservers. Each node owns its children and records its
 * parent, its index among siblings and its tree. insertChild, takeChild and NodeTree::move keep
 * these in step and send an about-to and a done notification around each change. A node's kind,
 * and from it the book and cover helpers, follows from its image index.
 */
#include "store/node_tree.h"

#include <algorithm>
#include <stdexcept>

namespace bb::store {

int kindOfIcon(int icon) {
    switch (icon) {
    case icons::kDocument: return kKindDocument;
    case icons::kBook: return kKindBook;
    case icons::kFolder: return kKindFolder;
    case icons::kRecycleBin: return kKindRecycleBin;
    case icons::kLibraryRoot: return kKindLibraryRoot;
    case icons::kEditRoot: return kKindEditRoot;
    // Only image icons are listed. The selected variants, such as kBookSelected, and kBeyondTitle9
    // give kKindNone, so nodeKind reads imageIndex, never selectedIndex.
    default: return icon >= icons::kTitle1 && icon <= icons::kTitle9 ? kKindTitle : kKindNone;
    }
}

// Title icons are 12 plus the level: icon 13 gives 1 and 21 gives 9.
int titleLevelOfIcon(int icon) { return kindOfIcon(icon) == kKindTitle ? icon - 12 : 0; }

int nodeKind(const TreeNode* node) { return node ? kindOfIcon(node->imageIndex()) : kKindNone; }

TreeNode* bookOf(TreeNode* node) {
    for (TreeNode* n = node; n; n = n->parent())
        if (nodeKind(n) == kKindBook) return n;
    return nullptr;
}

TreeNode* coverOf(TreeNode* book) {
    if (nodeKind(book) != kKindBook) return nullptr;
    // next() walks in pre-order and leaves the book's subtree after its last descendant.
    // isAncestorOf ends the walk there, so later books are never examined.
    for (TreeNode* n = book->firstChild(); n && book->isAncestorOf(n); n = n->next())
        if (nodeKind(n) == kKindDocument && n->document() && n->document()->isCover()) return n;
    return nullptr;
}

bool setCover(TreeNode* document, bool on) {
    TreeNode* book = bookOf(document);
    if (!book || nodeKind(document) != kKindDocument || !document->document()) return false;
    // Other documents lose their flag only when marking; unmarking touches this document alone.
    // Only the records' flags change, so no observer is notified.
    for (TreeNode* n = book->firstChild(); n && book->isAncestorOf(n); n = n->next())
        if (n != document && nodeKind(n) == kKindDocument && n->document() && on) n->document()->flags &= ~kDocFlagCover;
    if (on) document->document()->flags |= kDocFlagCover;
    else document->document()->flags &= ~kDocFlagCover;
    return true;
}

// ---- TreeNode -----------------------------------------------------------------

TreeNode::TreeNode(std::string text, int imageIndex, int selectedIndex)
    : text_(std::move(text)), image_(imageIndex), selected_(selectedIndex) {}

TreeNode::~TreeNode() {
    // Frees the subtree without recursion: a deep tree must not exhaust the stack.
    std::vector<std::unique_ptr<TreeNode>> pending = std::move(children_);
    while (!pending.empty()) {
        // Each popped node hands its children to pending before it is destroyed at the end of the
        // iteration, so it dies childless, and its record goes with it.
        std::unique_ptr<TreeNode> n = std::move(pending.back());
        pending.pop_back();
        for (auto& c : n->children_) pending.push_back(std::move(c));
        n->children_.clear();
    }
}

NodeTree* TreeNode::tree() const { return tree_; }

void TreeNode::setTreeOfSubtree(NodeTree* tree) {
    forEachInSubtree([tree](TreeNode& n) { n.tree_ = tree; });
}

// The hidden root has owner_ set, so a top-level node reports no parent; a detached subtree's root
// has parent_ null.
TreeNode* TreeNode::parent() const { return parent_ && !parent_->owner_ ? parent_ : nullptr; }

TreeNode* TreeNode::nextSibling() const { return parent_ ? parent_->child(index_ + 1) : nullptr; }

TreeNode* TreeNode::prevSibling() const { return parent_ && index_ > 0 ? parent_->child(index_ - 1) : nullptr; }

int TreeNode::level() const {
    int depth = 0;
    for (const TreeNode* p = parent(); p; p = p->parent()) ++depth;
    return depth;
}

TreeNode* TreeNode::next() const {
    if (!children_.empty()) return children_.front().get();
    // A node without children climbs until an ancestor has a next sibling. The climb stops below
    // the hidden root, so after the tree's last node the result is nullptr.
    for (const TreeNode* n = this; n && !n->owner_; n = n->parent_)
        if (TreeNode* s = n->nextSibling()) return s;
    return nullptr;
}

std::size_t TreeNode::absoluteIndex() const {
    // Every node before this one in tree order: at each level up, the earlier
    // siblings with their subtrees, and the parent itself (not the hidden root).
    std::size_t n = 0;
    for (const TreeNode* c = this; c->parent_; c = c->parent_) {
        const TreeNode* p = c->parent_;
        // Example: top-level A with children A1 and A2, then B. For B, A and its 2 descendants
        // come first, giving 3. For A2, A1 gives 1 and parent A adds 1, giving 2. nodeAt takes
        // this many next() steps from first().
        for (std::size_t i = 0; i < c->index_; ++i) n += 1 + p->children_[i]->descendantCount();
        if (!p->owner_) ++n;
    }
    return n;
}

bool TreeNode::isAncestorOf(const TreeNode* other) const {
    for (const TreeNode* n = other; n; n = n->parent_)
        if (n == this) return true;
    return false;
}

void TreeNode::renumberFrom(std::size_t i) {
    for (; i < children_.size(); ++i) children_[i]->index_ = i;
}

void TreeNode::notify(NodeChange what) {
    if (NodeTree* t = tree()) t->notifyAll([&](TreeObserver& o) { o.dataChanged(this, what); });
}

// These setters notify even when the value is unchanged; setExpanded and setCut return early
// instead.
void TreeNode::setText(std::string text) {
    text_ = std::move(text);
    notify(NodeChange::Text);
}
void TreeNode::setImageIndex(int icon) {
    image_ = icon;
    notify(NodeChange::Icons);
}
void TreeNode::setSelectedIndex(int icon) {
    selected_ = icon;
    notify(NodeChange::Icons);
}
void TreeNode::setIcons(int icon, int selected) {
    image_ = icon;
    selected_ = selected;
    notify(NodeChange::Icons);
}
void TreeNode::setExpanded(bool expanded) {
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    notify(NodeChange::Expanded);
}
void TreeNode::setCut(bool cut) {
    if (cut_ == cut) return;
    cut_ = cut;
    notify(NodeChange::Cut);
}

void TreeNode::setDocument(std::unique_ptr<Tiddoc> record) {
    // A node holds at most one record: setting either kind frees the other, and Data is sent even
    // for a null record.
    bookId_.reset();
    document_ = std::move(record);
    notify(NodeChange::Data);
}
void TreeNode::setBookId(std::unique_ptr<TIdBiaoshu> record) {
    document_.reset();
    bookId_ = std::move(record);
    notify(NodeChange::Data);
}
void TreeNode::releaseData() {
    if (!hasData()) return;
    document_.reset();
    bookId_.reset();
    notify(NodeChange::Data);
}
std::unique_ptr<Tiddoc> TreeNode::takeDocument() {
    auto r = std::move(document_);
    if (r) notify(NodeChange::Data);
    return r;
}
std::unique_ptr<TIdBiaoshu> TreeNode::takeBookId() {
    auto r = std::move(bookId_);
    if (r) notify(NodeChange::Data);
    return r;
}

TreeNode* TreeNode::addChild(std::string text, int imageIndex, int selectedIndex) {
    return appendChild(std::make_unique<TreeNode>(std::move(text), imageIndex, selectedIndex));
}

TreeNode* TreeNode::insertChild(std::size_t index, std::unique_ptr<TreeNode> node) {
    // A node with parent_ or owner_ set is already placed or is a hidden root; a placed node must
    // leave through takeChild first.
    if (!node || node->parent_ || node->owner_) throw std::logic_error("insertChild: the node already has a place");
    // A node in a tree cannot lie below a detached one; only then is the walk needed.
    if (!tree_ && node->isAncestorOf(this)) throw std::logic_error("insertChild: a node cannot go under itself");
    // An index past the end appends: index 9 with 3 children becomes 3.
    index = std::min(index, children_.size());
    NodeTree* t = tree();
    TreeNode* parentArg = owner_ ? nullptr : this;
    if (t) t->notifyAll([&](TreeObserver& o) { o.aboutToInsert(parentArg, index, index); });
    TreeNode* raw = node.get();
    raw->parent_ = this;
    // The subtree takes this tree before it is linked and before inserted() is sent, so observers
    // already see it in the tree.
    if (t) raw->setTreeOfSubtree(t);
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(node));
    renumberFrom(index);
    if (t) t->notifyAll([&](TreeObserver& o) { o.inserted(parentArg, index, index); });
    return raw;
}

std::unique_ptr<TreeNode> TreeNode::takeChild(std::size_t index) {
    if (index >= children_.size()) return nullptr;
    NodeTree* t = tree();
    TreeNode* parentArg = owner_ ? nullptr : this;
    if (t) t->notifyAll([&](TreeObserver& o) { o.aboutToRemove(parentArg, index, index); });
    std::unique_ptr<TreeNode> node = std::move(children_[index]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    renumberFrom(index);
    node->parent_ = nullptr;
    node->index_ = 0;
    // The detached subtree loses its tree, so its later changes notify no one. The caller owns it,
    // and dropping it frees the nodes with their records.
    if (t) node->setTreeOfSubtree(nullptr);
    if (t) t->notifyAll([&](TreeObserver& o) { o.removed(parentArg, index, index); });
    return node;
}

void TreeNode::forEachInSubtree(const std::function<void(TreeNode&)>& fn) {
    std::vector<TreeNode*> stack{this};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        fn(*n);
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
    }
}

std::size_t TreeNode::descendantCount() const {
    std::size_t n = 0;
    std::vector<const TreeNode*> stack{this};
    while (!stack.empty()) {
        const TreeNode* c = stack.back();
        stack.pop_back();
        n += c->children_.size();
        for (const auto& k : c->children_) stack.push_back(k.get());
    }
    return n;
}

// ---- NodeTree -----------------------------------------------------------------

NodeTree::NodeTree() {
    // With owner_ set, parent() hides the root. With tree_ set, children added through the root
    // notify this tree.
    root_.owner_ = this;
    root_.tree_ = this;
}

NodeTree::~NodeTree() {
    // Nodes freed here are dropped directly, not through takeChild, so no observer hears of them.
    observers_.clear();
    root_.children_.clear();
}

TreeNode* NodeTree::nodeAt(std::size_t absoluteIndex) const {
    TreeNode* n = first();
    // A position at or past count() runs off the end and gives nullptr.
    for (std::size_t i = 0; n && i < absoluteIndex; ++i) n = n->next();
    return n;
}

TreeNode* NodeTree::add(TreeNode* parent, std::string text, int imageIndex, int selectedIndex) {
    if (parent && parent->tree() != this) throw std::logic_error("add: the parent belongs to another tree");
    return (parent ? parent : &root_)->addChild(std::move(text), imageIndex, selectedIndex);
}

TreeNode* NodeTree::insertBefore(TreeNode* sibling, std::string text, int imageIndex, int selectedIndex) {
    if (!sibling) return add(nullptr, std::move(text), imageIndex, selectedIndex);
    if (sibling->tree() != this || !sibling->parent_) throw std::logic_error("insertBefore: not a node of this tree");
    return sibling->parent_->insertChild(sibling->index_,
                                         std::make_unique<TreeNode>(std::move(text), imageIndex, selectedIndex));
}

void NodeTree::remove(TreeNode* node) {
    if (!node || node->tree() != this || !node->parent_) return;
    node->parent_->takeChild(node->index_); // freed here, with its records
}

bool NodeTree::move(TreeNode* node, TreeNode* newParent, TreeNode* before) {
    if (!node || node->tree() != this || !node->parent_) return false;
    TreeNode* dest = newParent ? newParent : &root_;
    if (dest->tree() != this || node->isAncestorOf(dest)) return false;
    if (before && before->parent_ != dest) return false;
    if (before == node) return true;
    TreeNode* source = node->parent_;
    std::size_t row = node->index_;
    std::size_t destRow = before ? before->index_ : dest->children_.size();
    if (source == dest && (destRow == row || destRow == row + 1)) return true; // already there
    notifyAll([&](TreeObserver& o) { o.aboutToMove(parentArg(source), row, parentArg(dest), destRow); });
    std::unique_ptr<TreeNode> owned = std::move(source->children_[row]);
    source->children_.erase(source->children_.begin() + static_cast<std::ptrdiff_t>(row));
    source->renumberFrom(row);
    // destRow is counted before removal, as aboutToMove reports it. In [a, b, c, d], moving a
    // before d sends row 0 and destRow 3. Once a is erased, destRow becomes 2, giving [b, c, a,
    // d].
    if (source == dest && destRow > row) --destRow;
    // The node stays in this tree, so no tree_ needs resetting, and observers get only moved(node)
    // afterwards.
    owned->parent_ = dest;
    dest->children_.insert(dest->children_.begin() + static_cast<std::ptrdiff_t>(destRow), std::move(owned));
    dest->renumberFrom(destRow);
    notifyAll([&](TreeObserver& o) { o.moved(node); });
    return true;
}

void NodeTree::clear() { replaceAll({}); }

void NodeTree::replaceAll(std::vector<std::unique_ptr<TreeNode>> topLevel) {
    // Every node is checked before any notification, so a throw leaves the tree and its observers
    // untouched.
    for (auto& n : topLevel)
        if (!n || n->parent_ || n->owner_) throw std::logic_error("replaceAll: a node already has a place");
    notifyAll([](TreeObserver& o) { o.aboutToReset(); });
    std::vector<std::unique_ptr<TreeNode>> old = std::move(root_.children_);
    root_.children_ = std::move(topLevel);
    for (auto& n : root_.children_) {
        n->parent_ = &root_;
        n->setTreeOfSubtree(this);
    }
    root_.renumberFrom(0);
    notifyAll([](TreeObserver& o) { o.reset(); });
    old.clear(); // freed after observers let go of the old nodes
}

void NodeTree::releaseAllData() {
    // Only nodes that had a record send a Data notification.
    forEach([](TreeNode& n) { n.releaseData(); });
}

void NodeTree::forEach(const std::function<void(TreeNode&)>& fn) {
    for (TreeNode* n = first(); n; n = n->next()) fn(*n);
}

void NodeTree::beginUpdate() {
    // Calls nest: only the outermost begin and end notify, and an end without a begin is ignored.
    if (updateDepth_++ == 0) notifyAll([](TreeObserver& o) { o.updatesSuspended(true); });
}

void NodeTree::endUpdate() {
    if (updateDepth_ > 0 && --updateDepth_ == 0) notifyAll([](TreeObserver& o) { o.updatesSuspended(false); });
}

void NodeTree::addObserver(TreeObserver* observer) {
    // Null and duplicate observers are skipped. Observers are not owned, so one must be removed
    // before it is destroyed, or notifyAll would reach a dangling pointer.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void NodeTree::removeObserver(TreeObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

} // namespace bb::store
