// The image list the three trees share, drawn by our own code. Indices are
// fixed: a node's kind follows from its icon index, and tree files store it.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace bb::shell {

inline constexpr int kTreeIconCount = 38;
inline constexpr int kTreeIconSize = 16;

// The picture of icon `index` (0 … 37); an index outside the list draws nothing.
QPixmap treeIconPixmap(int index);
// Icon and selected icon of a node as one QIcon (Normal and Selected modes),
// dimmed when the node is marked as cut.
QIcon treeNodeIcon(int icon, int selectedIcon, bool cut);
// The application's icon: a stack of pages with a ribbon, drawn at any size.
QIcon applicationIcon();
QPixmap applicationIconPixmap(int size);

} // namespace bb::shell
