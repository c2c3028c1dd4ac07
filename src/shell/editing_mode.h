// What the word processor's container shows and the editing mode: showing a
// node's content (read-only, or editable in editing mode), entering and
// leaving editing mode, the offer to save a changed document and the save
// that stores it and renames its node after its first words.
#pragma once

#include "platform/container/document_container.h"
#include "store/node_tree.h"
#include "store/word_document_dbc.h"

#include <string>

namespace bb::shell {

class Tvuroremainfm;

// What the container shows: node, document id (-1: nothing to save), the
// container and the store the node belongs to.
struct TDocContent {
    store::TreeNode* node = nullptr;
    int documentId = -1;
    container::DocumentContainer* container = nullptr;
    store::TWordDocumentDbc* store = nullptr;
};

inline const std::string kSaveModifiedQuestion = "文档已被修改，是否保存?";

class TEditingMode {
public:
    explicit TEditingMode(Tvuroremainfm& window) : w_(window) {}

    // Loads a document node's content into the container (an empty page for
    // any other node) and notes it as the current content.
    void showContent(store::TreeNode* node, bool editable, store::TWordDocumentDbc* store);
    // Asks "文档已被修改，是否保存?" for a changed document in editing mode
    // and saves on Yes.
    void offerToSave();
    // "编辑文档": only the outline tab stays, "生成" is disabled, the
    // selected outline node is shown editable.
    void enter();
    // "退出": offers to save, shows every tab again and the selected node
    // read-only.
    void leave();
    // "保存": stores a changed document of the library, renames its node after
    // its first three words and writes the outline back. True when stored.
    bool save();

private:
    bool saveContent();

    Tvuroremainfm& w_;
};

} // namespace bb::shell
