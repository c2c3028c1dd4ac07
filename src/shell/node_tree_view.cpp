/*
 * A tree view over one NodeTreeModel that keeps each node's expanded flag and Qt's expanded state
 * in step both ways. followingModel_ guards the changes it applies from the model, so they are not
 * written back to the nodes. Right clicks, double clicks, the Delete key and selection changes
 * become its own signals. It runs drag and drop itself: a drag carries kNodeMimeType data, and a
 * drop is checked by the acceptsDrop callback and carried out by the dropped callback, never by
 * Qt's row moves. A set of live views lets a drop find its source view.
 */
#include "shell/node_tree_view.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>

#include <QSet>

#include <vector>

namespace bb::shell {

namespace {
// The trees of this process, so a drag's source named in its data is only
// believed when it is one of them.
QSet<const NodeTreeView*>& liveViews() {
    // A function-local static, so the set exists before the first view registers; each view adds
    // itself in the constructor and removes itself in the destructor.
    static QSet<const NodeTreeView*> views;
    return views;
}
} // namespace

NodeTreeView::~NodeTreeView() { liveViews().remove(this); }

NodeTreeView::NodeTreeView(NodeTreeModel* model, QWidget* parent) : QTreeView(parent), model_(model) {
    liveViews().insert(this);
    setModel(model);
    setHeaderHidden(true);
    // No click or key opens a label editor; editNode opens one explicitly.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setIconSize(QSize(16, 16));
    // The selection stays visible while another control has the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);

    connect(model, &NodeTreeModel::expandedChanged, this, [this](const QModelIndex& index, bool expanded) {
        // The flag comes from the model, so the expanded and collapsed handlers below must not
        // write it back to the node.
        followingModel_ = true;
        setExpanded(index, expanded);
        followingModel_ = false;
    });
    connect(model, &NodeTreeModel::treeReset, this, &NodeTreeView::restoreExpanded);
    connect(model, &NodeTreeModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        // Inserted subtrees keep the expanded flags they carry.
        followingModel_ = true;
        for (int r = first; r <= last; ++r) {
            // Walks each inserted subtree depth-first with an explicit stack, marking every node
            // flagged expanded, even those under a collapsed parent, so Qt remembers them when the
            // parent opens.
            std::vector<TreeNode*> stack{NodeTreeModel::nodeOf(model_->index(r, 0, parent))};
            while (!stack.empty()) {
                TreeNode* n = stack.back();
                stack.pop_back();
                if (!n) continue;
                if (n->expanded()) setExpanded(model_->indexOf(n), true);
                for (std::size_t c = 0; c < n->childCount(); ++c) stack.push_back(n->child(c));
            }
        }
        followingModel_ = false;
    });
    connect(model, &NodeTreeModel::paintingSuspended, this, [this](bool suspended) {
        // While the tree reports updates suspended, the viewport stops painting.
        viewport()->setUpdatesEnabled(!suspended);
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        // An expand or collapse by the person is stored in the node, but not while the view is
        // only following the model.
        if (TreeNode* n = NodeTreeModel::nodeOf(index); n && !followingModel_) n->setExpanded(true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (TreeNode* n = NodeTreeModel::nodeOf(index); n && !followingModel_) n->setExpanded(false);
    });
}

TreeNode* NodeTreeView::selectedNode() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // With single selection at most one index is selected; none gives null.
    return selected.isEmpty() ? nullptr : NodeTreeModel::nodeOf(selected.first());
}

void NodeTreeView::selectNode(TreeNode* node) {
    const QModelIndex i = model_->indexOf(node);
    // For a node this model doesn't show, the selection and current index are both cleared, so
    // currentChanged reports a null node if something was current.
    if (!i.isValid()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

void NodeTreeView::editNode(TreeNode* node) {
    const QModelIndex i = model_->indexOf(node);
    if (!i.isValid()) return;
    scrollTo(i);
    edit(i);
}

void NodeTreeView::setSubtreeExpanded(TreeNode* node, bool expandedFlag) {
    if (!node) return;
    node->forEachInSubtree([expandedFlag](TreeNode& n) {
        // Expanding sets the flag only on nodes with children, while collapsing clears it on every
        // node of the subtree, leaves included.
        if (n.hasChildren() || !expandedFlag) n.setExpanded(expandedFlag);
    });
}

void NodeTreeView::restoreExpanded() {
    NodeTree* tree = model_->tree();
    if (!tree) return;
    // After a reset Qt has forgotten every expanded index, so each node flagged expanded is
    // reopened without writing back.
    followingModel_ = true;
    tree->forEach([this](TreeNode& n) {
        if (n.expanded()) setExpanded(model_->indexOf(&n), true);
    });
    followingModel_ = false;
}

TreeNode* NodeTreeView::nodeAt(const QPoint& viewportPos) const {
    return NodeTreeModel::nodeOf(indexAt(viewportPos));
}

void NodeTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The context menu acts on the node under the mouse.
        const QModelIndex i = indexAt(event->position().toPoint());
        if (i.isValid()) selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QTreeView::mousePressEvent(event);
}

void NodeTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The node is read before the base handler runs, since that handler may expand, collapse or
    // otherwise change the view.
    TreeNode* node = nodeAt(event->position().toPoint());
    QTreeView::mouseDoubleClickEvent(event);
    if (node) emit nodeDoubleClicked(node);
}

void NodeTreeView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    emit mouseReleased();
}

void NodeTreeView::keyPressEvent(QKeyEvent* event) {
    // A plain Delete becomes deletePressed, but not while editingLabel() reports a label being
    // edited, where the key goes to the editor.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && !editingLabel()) {
        emit deletePressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void NodeTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    emit nodeSelected(NodeTreeModel::nodeOf(current));
}

void NodeTreeView::beginDrag() {
    // The drag acts on the node selected when it starts, kept in dragNode_ for the drag's length;
    // with nothing selected, startDrag stops.
    dragNode_ = selectedNode();
    emit dragStarted(dragNode_);
}

void NodeTreeView::startDrag(Qt::DropActions) {
    beginDrag();
    if (!dragNode_) return;
    auto* mime = new QMimeData;
    mime->setData(kNodeMimeType, dragData());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(model_->data(model_->indexOf(dragNode_), Qt::DecorationRole).value<QIcon>().pixmap(16, 16));
    // Move is the default action, though the drop handler below always reports a copy.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

NodeTreeView* NodeTreeView::dragSource(const QDropEvent* event) const {
    if (!event->mimeData() || !event->mimeData()->hasFormat(kNodeMimeType)) return nullptr;
    // Only drags of our own trees in this process count.
    if (auto* view = qobject_cast<NodeTreeView*>(event->source())) return view;
    bool ok = false;
    const quintptr named = event->mimeData()->data(kNodeMimeType).toULongLong(&ok);
    for (const NodeTreeView* view : liveViews())
        if (ok && reinterpret_cast<quintptr>(view) == named) return const_cast<NodeTreeView*>(view);
    return nullptr;
}

void NodeTreeView::dragEnterEvent(QDragEnterEvent* event) {
    if (dragSource(event)) event->acceptProposedAction();
    else event->ignore();
}

void NodeTreeView::dragMoveEvent(QDragMoveEvent* event) {
    NodeTreeView* source = dragSource(event);
    TreeNode* target = nodeAt(event->position().toPoint());
    // A drop is allowed only over a node, and only when the acceptsDrop callback is set and
    // agrees; empty space is refused.
    if (source && target && acceptsDrop && acceptsDrop(source, target)) event->acceptProposedAction();
    else event->ignore();
}

void NodeTreeView::dropEvent(QDropEvent* event) {
    NodeTreeView* source = dragSource(event);
    TreeNode* target = nodeAt(event->position().toPoint());
    if (!source || !target || !acceptsDrop || !acceptsDrop(source, target)) {
        event->ignore();
        return;
    }
    // The tree changes here itself; the drag must not remove anything.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The callback makes the actual change to the trees.
    if (dropped) dropped(source, target);
}

} // namespace bb::shell
