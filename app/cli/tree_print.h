// Printing an outline of nodes, as text or JSON, for the tree and library commands.
#pragma once

#include "store/node_tree.h"

#include <ostream>

namespace bb::cli {

const char* kindName(int kind);
// One node with its record and children, as a JSON object.
void printNodeJson(std::ostream& out, const store::TreeNode& node);
// One node per line, indented two blanks a level.
void printNodeText(std::ostream& out, const store::TreeNode& node, int depth = 0);

} // namespace bb::cli
