// Naming a node of a tree by a path: the captions from a top-level node down,
// joined by "/". "#k" after a caption picks the k-th sibling of that caption
// (from 1). A caption holding "/", "#" or "\" writes them as "\/", "\#" and
// "\\". The top-level caption may be left out: such a path is looked up below
// every top-level node. Every command of the tools names nodes this way, and
// every path nodePath prints is found again by findNodePath.
#pragma once

#include "store/node_tree.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace bb::store {

// A path that cannot name any node ("a//b", "#0", a dangling "\").
class NodePathError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The longest caption a node takes, in characters: what the tree control
// shows and lets a user type back.
inline constexpr std::size_t kMaxCaptionCharacters = 255;

struct NodePathPart {
    std::string caption;
    std::size_t index = 1; // the k of "#k"
};

// Raises NodePathError for an empty caption, "#0" or a trailing "\".
std::vector<NodePathPart> splitNodePath(const std::string& path);

// The node, or none. Raises NodePathError as splitNodePath.
TreeNode* findNodePath(const NodeTree& tree, const std::string& path);

// The full path of a node from its top-level node, with "#k" where an earlier
// sibling has the same caption and the escapes above.
std::string nodePath(const TreeNode* node);

// A caption with "/", "#" and "\" escaped.
std::string escapeCaption(const std::string& caption);

} // namespace bb::store
