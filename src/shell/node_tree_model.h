// The one item model of the three trees: a view of a store::NodeTree that
// follows its TreeObserver notifications. No copy of the tree is kept: a row
// is the node's index among its siblings and an index's internal pointer is
// the node itself.
#pragma once

#include "store/node_tree.h"

#include <QAbstractItemModel>

#include <functional>

namespace bb::shell {

using store::NodeTree;
using store::TreeNode;

class NodeTreeModel : public QAbstractItemModel, private store::TreeObserver {
    Q_OBJECT
public:
    explicit NodeTreeModel(QObject* parent = nullptr);
    ~NodeTreeModel() override;

    // Shows another tree (none: an empty model).
    void setTree(NodeTree* tree);
    NodeTree* tree() const { return tree_; }

    // Which labels may be edited; none: every label is read-only.
    void setEditable(std::function<bool(const TreeNode*)> rule) { editable_ = std::move(rule); }

    QModelIndex indexOf(const TreeNode* node) const;
    static TreeNode* nodeOf(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction; }

signals:
    // A label was edited in place; the handler decides (the model never
    // changes a node itself).
    void renameRequested(TreeNode* node, const QString& text);
    // A node's expanded flag changed; views follow it.
    void expandedChanged(const QModelIndex& index, bool expanded);
    // The tree was reloaded; views restore the expanded nodes.
    void treeReset();
    void paintingSuspended(bool suspended);

private:
    void aboutToInsert(TreeNode* parent, std::size_t first, std::size_t last) override;
    void inserted(TreeNode* parent, std::size_t first, std::size_t last) override;
    void aboutToRemove(TreeNode* parent, std::size_t first, std::size_t last) override;
    void removed(TreeNode* parent, std::size_t first, std::size_t last) override;
    void aboutToMove(TreeNode* sourceParent, std::size_t row, TreeNode* destinationParent,
                     std::size_t destinationRow) override;
    void moved(TreeNode* node) override;
    void dataChanged(TreeNode* node, store::NodeChange what) override;
    void aboutToReset() override;
    void reset() override;
    void updatesSuspended(bool suspended) override;

    TreeNode* childOf(const QModelIndex& parent, int row) const;
    std::size_t childCountOf(const QModelIndex& parent) const;

    NodeTree* tree_ = nullptr;
    std::function<bool(const TreeNode*)> editable_;
    bool moving_ = false;
};

} // namespace bb::shell
