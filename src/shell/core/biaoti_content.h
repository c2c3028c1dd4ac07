// The heading record of "按标题导入": one per heading placed in the outline,
// linked to the record of the heading it hangs under.
#pragma once

#include "store/node_tree.h"
#include "word/qm_variant.h"

#include <memory>
#include <string>
#include <vector>

namespace bb::shell {

// Longest title an imported heading gives, in characters.
inline constexpr std::size_t kMaxHeadingTitle = 150;

class TBiaoTiContent {
public:
    // The root record: the book node, level -1, no parent.
    TBiaoTiContent(store::NodeTree* nodes, store::TreeNode* node);
    TBiaoTiContent(store::NodeTree* nodes, store::TreeNode* node, int level, TBiaoTiContent* parent);

    store::TreeNode* node() const { return node_; }
    int level() const { return level_; }
    TBiaoTiContent* parent() const { return parent_; }

    // A child titled by the paragraph's text (trimmed, cut to 150
    // characters) when this record's level is below `level`; none otherwise.
    std::unique_ptr<TBiaoTiContent> AddChild(int level, const word::TQmVariant& paragraph);
    std::unique_ptr<TBiaoTiContent> AddChildText(int level, const std::string& text);
    // Climbs from `start` to the nearest record of a smaller level and adds
    // the child there; none when no such record is left.
    static std::unique_ptr<TBiaoTiContent> AddAtLevel(TBiaoTiContent* start, int level, const word::TQmVariant& paragraph);
    static std::unique_ptr<TBiaoTiContent> AddAtLevelText(TBiaoTiContent* start, int level, const std::string& text);

private:
    store::NodeTree* nodes_;
    store::TreeNode* node_;
    int level_;
    TBiaoTiContent* parent_;
};

// The title a heading's text gives: blanks and control characters trimmed at
// both ends, then at most kMaxHeadingTitle characters (UTF-16 units, never
// splitting a pair).
std::string headingTitle(const std::string& text);

} // namespace bb::shell
