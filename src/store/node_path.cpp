/*
 * Turns node paths into caption-and-index parts and back, and finds the node a path names.
 * splitNodePath reads escapes and a trailing "#k" into parts; findNodePath matches them against
 * children's captions level by level. nodePath builds a path upward from a node with
 * escapeCaption, so splitting a printed path gives back the same captions and indexes.
 */
#include "store/node_path.h"

#include <charconv>

namespace bb::store {

std::string escapeCaption(const std::string& caption) {
    std::string out;
    out.reserve(caption.size());
    for (char c : caption) {
        if (c == '/' || c == '#' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::vector<NodePathPart> splitNodePath(const std::string& path) {
    std::vector<NodePathPart> parts;
    std::string caption;
    std::size_t lastHash = std::string::npos; // where an unescaped "#" began in caption
    auto finish = [&]() {
        NodePathPart part{caption, 1};
        // "#k" counts only as a whole number at the end of a caption; any other
        // "#" is part of the caption.
        if (lastHash != std::string::npos && lastHash + 1 < caption.size()) {
            const char* b = caption.data() + lastHash + 1;
            const char* e = caption.data() + caption.size();
            std::size_t k = 0;
            auto [p, ec] = std::from_chars(b, e, k);
            // The whole rest must be digits, so "a#b" and "a#2x" stay literal captions, and so
            // does a number too large for size_t, because from_chars then fails. Only the last
            // unescaped "#" counts: "a#2#3" gives caption "a#2" with index 3.
            if (ec == std::errc() && p == e && *b != '+') {
                if (k == 0) throw NodePathError("\"#0\" in \"" + path + "\": siblings count from 1");
                part = {caption.substr(0, lastHash), k};
            }
        }
        // A lone "#2" empties the caption once the suffix is cut, and "a//b", a leading or
        // trailing "/" or an empty path arrive here with no characters, so each of them throws.
        if (part.caption.empty()) throw NodePathError("empty caption in the path \"" + path + "\"");
        parts.push_back(std::move(part));
        caption.clear();
        lastHash = std::string::npos;
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '\\') {
            if (i + 1 == path.size()) throw NodePathError("\"" + path + "\" ends in a lone \\");
            caption += path[++i];
        } else if (c == '/') {
            finish();
        } else {
            if (c == '#') lastHash = caption.size();
            caption += c;
        }
    }
    finish();
    return parts;
}

namespace {

TreeNode* childByCaption(const TreeNode* parent, const NodeTree& tree, const NodePathPart& part) {
    const std::size_t count = parent ? parent->childCount() : tree.topLevelCount();
    std::size_t seen = 0;
    for (std::size_t i = 0; i < count; ++i) {
        TreeNode* n = parent ? parent->child(i) : tree.topLevel(i);
        // seen rises only on a matching caption, so index 2 returns the second child with that
        // caption, whatever lies between.
        if (n->text() == part.caption && ++seen == part.index) return n;
    }
    return nullptr;
}

TreeNode* descend(TreeNode* node, const NodeTree& tree, const std::vector<NodePathPart>& parts, std::size_t first) {
    for (std::size_t i = first; node && i < parts.size(); ++i) node = childByCaption(node, tree, parts[i]);
    return node;
}

} // namespace

TreeNode* findNodePath(const NodeTree& tree, const std::string& path) {
    const auto parts = splitNodePath(path);
    // splitNodePath throws rather than return no parts, so parts[0] exists. The path is first read
    // as starting at a top-level caption. Only when that fails is the whole path tried under each
    // top-level node in order, and the first match wins.
    if (TreeNode* top = childByCaption(nullptr, tree, parts[0]))
        if (TreeNode* n = descend(top, tree, parts, 1)) return n;
    for (std::size_t i = 0; i < tree.topLevelCount(); ++i)
        if (TreeNode* n = descend(tree.topLevel(i), tree, parts, 0)) return n;
    return nullptr;
}

std::string nodePath(const TreeNode* node) {
    std::string path;
    for (const TreeNode* n = node; n; n = n->parent()) {
        const NodeTree* tree = n->tree();
        const std::size_t count = n->parent() ? n->parent()->childCount() : (tree ? tree->topLevelCount() : 0);
        std::size_t same = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const TreeNode* s = n->parent() ? n->parent()->child(i) : tree->topLevel(i);
            if (s == n) break;
            if (s->text() == n->text()) ++same;
        }
        // same counts earlier siblings with this caption: for siblings "A", "B", "A" the third
        // prints "A#2". The caption is escaped first, so a caption ending in "#2" is not read back
        // as an index.
        std::string piece = escapeCaption(n->text()) + (same > 0 ? "#" + std::to_string(same + 1) : "");
        path = path.empty() ? piece : piece + "/" + path;
    }
    return path;
}

} // namespace bb::store
