/*
 * Presents a store::NodeTree to Qt's item views by turning the tree's observer callbacks into Qt's
 * begin/end notifications, so each aboutTo call must be followed by its matching completion before
 * a view reads again. Indexes are made on demand from a node's position among its siblings and
 * carry the node pointer, and parent() climbs through node->parent(). The model never changes the
 * tree: setData only emits renameRequested, and expanded flags go out as expandedChanged rather
 * than as data changes.
 */
#include "shell/node_tree_model.h"

#include "shell/tree_icons.h"

#include <QBrush>
#include <QColor>

namespace bb::shell {

NodeTreeModel::NodeTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

NodeTreeModel::~NodeTreeModel() {
    // Unregistering keeps the tree from calling into a destroyed model.
    if (tree_) tree_->removeObserver(this);
}

void NodeTreeModel::setTree(NodeTree* tree) {
    if (tree == tree_) return;
    // The observer is swapped inside the reset bracket, so no notification from either tree
    // arrives while views still hold old indexes; treeReset then lets the views restore their
    // expanded nodes.
    beginResetModel();
    if (tree_) tree_->removeObserver(this);
    tree_ = tree;
    if (tree_) tree_->addObserver(this);
    endResetModel();
    emit treeReset();
}

TreeNode* NodeTreeModel::nodeOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex NodeTreeModel::indexOf(const TreeNode* node) const {
    // A node of another tree would give an index into the wrong tree, so it maps to the invalid
    // index, as does a null node.
    if (!node || !tree_ || node->tree() != tree_) return {};
    return createIndex(static_cast<int>(node->index()), 0, const_cast<TreeNode*>(node));
}

TreeNode* NodeTreeModel::childOf(const QModelIndex& parent, int row) const {
    if (!tree_ || row < 0) return nullptr;
    // Rows of the invisible root are the tree's top-level nodes.
    if (!parent.isValid()) return tree_->topLevel(static_cast<std::size_t>(row));
    return nodeOf(parent)->child(static_cast<std::size_t>(row));
}

std::size_t NodeTreeModel::childCountOf(const QModelIndex& parent) const {
    if (!tree_) return 0;
    if (!parent.isValid()) return tree_->topLevelCount();
    return nodeOf(parent)->childCount();
}

QModelIndex NodeTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0) return {};
    TreeNode* node = childOf(parent, row);
    return node ? createIndex(row, 0, node) : QModelIndex();
}

QModelIndex NodeTreeModel::parent(const QModelIndex& child) const {
    TreeNode* node = nodeOf(child);
    // A top-level node's parent is null, which maps to the invalid index that Qt expects for the
    // root.
    return node ? indexOf(node->parent()) : QModelIndex();
}

int NodeTreeModel::rowCount(const QModelIndex& parent) const {
    // Qt also asks about children of items in other columns; only column 0 has any.
    if (parent.column() > 0) return 0;
    return static_cast<int>(childCountOf(parent));
}

int NodeTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool NodeTreeModel::hasChildren(const QModelIndex& parent) const { return childCountOf(parent) > 0; }

QVariant NodeTreeModel::data(const QModelIndex& index, int role) const {
    TreeNode* node = nodeOf(index);
    if (!node) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return QString::fromStdString(node->text());
    case Qt::DecorationRole: return treeNodeIcon(node->imageIndex(), node->selectedIndex(), node->cut());
    case Qt::ForegroundRole:
        // Nodes marked cut are drawn grey; other nodes fall back to the view's default colour.
        if (node->cut()) return QBrush(QColor(150, 150, 150));
        break;
    default: break;
    }
    return {};
}

bool NodeTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TreeNode* node = nodeOf(index);
    // True tells the view the edit was taken, though the label changes only if the renameRequested
    // handler renames the node.
    if (!node || role != Qt::EditRole) return false;
    emit renameRequested(node, value.toString());
    return true;
}

Qt::ItemFlags NodeTreeModel::flags(const QModelIndex& index) const {
    TreeNode* node = nodeOf(index);
    // The empty area below the rows accepts drops but is not an item.
    if (!node) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // A label is editable only when a rule is set and that rule accepts the node.
    if (editable_ && editable_(node)) f |= Qt::ItemIsEditable;
    return f;
}

void NodeTreeModel::aboutToInsert(TreeNode* parent, std::size_t first, std::size_t last) {
    beginInsertRows(indexOf(parent), static_cast<int>(first), static_cast<int>(last));
}

void NodeTreeModel::inserted(TreeNode*, std::size_t, std::size_t) { endInsertRows(); }

void NodeTreeModel::aboutToRemove(TreeNode* parent, std::size_t first, std::size_t last) {
    beginRemoveRows(indexOf(parent), static_cast<int>(first), static_cast<int>(last));
}

void NodeTreeModel::removed(TreeNode*, std::size_t, std::size_t) { endRemoveRows(); }

void NodeTreeModel::aboutToMove(TreeNode* sourceParent, std::size_t row, TreeNode* destinationParent,
                                std::size_t destinationRow) {
    // beginMoveRows returns false for a move that changes nothing: with the same parent, row 2
    // moved to destination 2 or 3. moving_ records the result so that moved() never calls
    // endMoveRows without a begin.
    moving_ = beginMoveRows(indexOf(sourceParent), static_cast<int>(row), static_cast<int>(row),
                            indexOf(destinationParent), static_cast<int>(destinationRow));
    // A move onto its own place changes nothing; Qt refuses to announce it.
}

void NodeTreeModel::moved(TreeNode*) {
    if (moving_) endMoveRows();
    moving_ = false;
}

void NodeTreeModel::dataChanged(TreeNode* node, store::NodeChange what) {
    const QModelIndex i = indexOf(node);
    if (!i.isValid()) return;
    // Expanding or collapsing is not a data change for Qt; the views apply it from
    // expandedChanged.
    if (what == store::NodeChange::Expanded) {
        emit expandedChanged(i, node->expanded());
        return;
    }
    // Any other change repaints only that node's row.
    emit QAbstractItemModel::dataChanged(i, i);
}

// This and reset() bracket a reload of the whole tree; views drop every index in between.
void NodeTreeModel::aboutToReset() { beginResetModel(); }

void NodeTreeModel::reset() {
    endResetModel();
    emit treeReset();
}

void NodeTreeModel::updatesSuspended(bool suspended) { emit paintingSuspended(suspended); }

} // namespace bb::shell
