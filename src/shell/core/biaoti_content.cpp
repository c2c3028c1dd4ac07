/*
 * Turns imported headings into outline nodes. Each record holds its tree node, its heading level
 * and a raw pointer to the record it hangs under. AddAtLevel climbs those pointers to find where a
 * new heading goes, so a record must stay alive while records below it are used. headingTitle
 * gives the caption.
 */
#include "shell/core/biaoti_content.h"

#include "common/text.h"

namespace bb::shell {

std::string headingTitle(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    std::u16string wide = utf8ToUtf16(text.substr(b, e - b));
    // The limit counts UTF-16 units. With 151 units and a high surrogate at index 149, the cut
    // drops to 149 so the pair is not split.
    if (wide.size() > kMaxHeadingTitle) {
        std::size_t cut = kMaxHeadingTitle;
        if (wide[cut - 1] >= 0xD800 && wide[cut - 1] <= 0xDBFF) --cut;
        wide.resize(cut);
    }
    return utf16ToUtf8(wide);
}

TBiaoTiContent::TBiaoTiContent(store::NodeTree* nodes, store::TreeNode* node)
    : nodes_(nodes), node_(node), level_(-1), parent_(nullptr) {}

TBiaoTiContent::TBiaoTiContent(store::NodeTree* nodes, store::TreeNode* node, int level, TBiaoTiContent* parent)
    : nodes_(nodes), node_(node), level_(level), parent_(parent) {}

std::unique_ptr<TBiaoTiContent> TBiaoTiContent::AddChildText(int level, const std::string& text) {
    if (level_ >= level) return nullptr;
    store::TreeNode* child = nodes_->add(node_, headingTitle(text), store::icons::kTitle1, store::icons::kTitle1);
    return std::make_unique<TBiaoTiContent>(nodes_, child, level, this);
}

std::unique_ptr<TBiaoTiContent> TBiaoTiContent::AddChild(int level, const word::TQmVariant& paragraph) {
    return AddChildText(level, word::GetProp(paragraph, "Text").toText());
}

std::unique_ptr<TBiaoTiContent> TBiaoTiContent::AddAtLevelText(TBiaoTiContent* h, int level, const std::string& text) {
    while (h && h->level_ >= level) h = h->parent_;
    return h ? h->AddChildText(level, text) : nullptr;
}

std::unique_ptr<TBiaoTiContent> TBiaoTiContent::AddAtLevel(TBiaoTiContent* h, int level, const word::TQmVariant& paragraph) {
    while (h && h->level_ >= level) h = h->parent_;
    return h ? h->AddChild(level, paragraph) : nullptr;
}

} // namespace bb::shell
