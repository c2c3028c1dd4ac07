// The tree control of the library, outline and template trees over a
// NodeTreeModel: a right-button press selects the node under the mouse, the
// selection stays visible without focus, expanded flags follow the nodes,
// labels are edited in place, and drags carry the node between trees. What a
// drop does is the main window's business (the rules differ per tree).
#pragma once

#include "shell/node_tree_model.h"

#include <QByteArray>
#include <QTreeView>

#include <functional>

namespace bb::shell {

class NodeTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit NodeTreeView(NodeTreeModel* model, QWidget* parent = nullptr);
    ~NodeTreeView() override;
    // The drag data naming this tree as the source.
    QByteArray dragData() const { return QByteArray::number(reinterpret_cast<quintptr>(this)); }

    NodeTreeModel* nodeModel() const { return model_; }
    TreeNode* selectedNode() const;
    // Selects (and scrolls to) the node; none clears the selection.
    void selectNode(TreeNode* node);
    // Starts editing the node's label in place.
    void editNode(TreeNode* node);
    bool editingLabel() const { return state() == QAbstractItemView::EditingState; }
    // Expands or collapses the node with its whole subtree.
    void setSubtreeExpanded(TreeNode* node, bool expanded);

    // Drop rules: whether a node dragged from `source` may be dropped on
    // `target`, and what the drop does.
    std::function<bool(NodeTreeView* source, TreeNode* target)> acceptsDrop;
    std::function<void(NodeTreeView* source, TreeNode* target)> dropped;
    // The node the last drag started from (set when a drag starts).
    TreeNode* dragNode() const { return dragNode_; }
    // Starts a drag of the selected node as a drag from this tree would
    // (without the platform's drag loop); the tests and keyboard users use it.
    void beginDrag();

    // The node under a point of the viewport.
    TreeNode* nodeAt(const QPoint& viewportPos) const;

signals:
    void nodeSelected(TreeNode* node);
    void deletePressed();
    void nodeDoubleClicked(TreeNode* node);
    void dragStarted(TreeNode* node);
    void mouseReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void restoreExpanded();
    NodeTreeView* dragSource(const QDropEvent* event) const;

    NodeTreeModel* model_;
    TreeNode* dragNode_ = nullptr;
    bool followingModel_ = false;
};

// The mime type of a node dragged between our trees.
inline constexpr const char* kNodeMimeType = "application/x-bidbook-tree-node";

} // namespace bb::shell
