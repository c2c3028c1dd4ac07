// The menu rules of the three trees: which context-menu entries are shown and
// enabled for the node selected when the menu opens. The same answer decides
// whether cut, copy and rename act when they come from a shortcut.
#pragma once

#include "store/node_tree.h"

#include <string>

namespace bb::shell {

struct CommandState {
    bool visible = true;
    bool enabled = true;
    bool acts() const { return visible && enabled; }
    bool operator==(const CommandState&) const = default;
};

// Entries of the library tree's menu (captions as the menu shows them).
namespace library_entry {
inline const std::string kAddBook = "新建文件";
inline const std::string kAddFolder = "增加子文件夹";
inline const std::string kEditBook = "编辑文件";
inline const std::string kFind = "查找";
inline const std::string kRename = "重命名";
inline const std::string kCut = "剪切";
inline const std::string kCopy = "复制";
inline const std::string kPaste = "粘贴";
inline const std::string kDelete = "删除";
inline const std::string kEmptyBin = "清空回收站";
inline const std::string kUp = "上移";
inline const std::string kDown = "下移";
inline const std::string kPromote = "升级";
inline const std::string kExpand = "展开节点";
inline const std::string kCollapse = "闭合节点";
inline const std::string kImport = "导入文件";
inline const std::string kBackup = "备份文件";
} // namespace library_entry

namespace outline_entry {
inline const std::string kAddTitle = "子标题";
inline const std::string kAddDocument = "新文档";
inline const std::string kEditDocument = "编辑文档";
// Marks the document as the book's cover (checked while it is), or unmarks it.
inline const std::string kCover = "封面";
inline const std::string kGenerate = "生成";
inline const std::string kImportWord = "导入WORD文档";
} // namespace outline_entry

namespace template_entry {
inline const std::string kEditTemplates = "模板修改";
} // namespace template_entry

// The library tree's menu for `node` (none: nothing selected).
CommandState libraryMenuRule(const std::string& entry, const store::TreeNode* node, bool clipboardFull);
// The outline tree's menu.
CommandState outlineMenuRule(const std::string& entry, const store::TreeNode* node, bool clipboardFull, bool editing);
// The template tree's menu.
CommandState templateMenuRule(const std::string& entry, const store::TreeNode* node, bool templateStore);

} // namespace bb::shell
