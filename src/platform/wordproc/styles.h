// Word's built-in styles (identifiers, English names, styleIds, the names a
// Chinese installation shows and the definitions Word adds when a style is
// first used), style lookup, outline levels through basedOn, the organizer's
// style copy, and the Styles / Style automation objects.
#pragma once

#include "platform/wordproc/automation.h"
#include "platform/wordproc/package.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace bb::wp {

struct BuiltinStyle {
    int id;                // Word's WdBuiltinStyle (negative); 0 when Word has none
    const char* name;      // w:name as Word writes it ("heading 1", "Normal")
    const char* local;     // NameLocal in a Chinese Word ("标题 1", "正文")
    const char* styleId;   // the w:styleId Word gives it ("Heading1")
    const char* type;      // "paragraph", "character", "table", "numbering"
};

const std::vector<BuiltinStyle>& builtinStyles();
const BuiltinStyle* builtinById(int id);
// By English name (without regard to case) or local name.
const BuiltinStyle* builtinByName(std::string_view name);

// The w:styles element of the document (created with its part when `create`).
pugi::xml_node stylesRoot(Package& pkg, bool create);
pugi::xml_node findStyleById(Package& pkg, std::string_view styleId);
// By w:name (without regard to case), by the local name of a built-in style,
// or by styleId.
pugi::xml_node findStyle(Package& pkg, std::string_view nameOrId);
// The styleId of the built-in style, adding Word's default definition (and
// the styles it is based on or followed by) when the document lacks it.
// Raises AutomationError for an identifier that is no built-in style.
std::string ensureBuiltinStyle(Package& pkg, int id);
// The default paragraph style's id ("" when the document has none).
std::string defaultParagraphStyleId(Package& pkg);

// The style, then the styles it is based on (cycles cut).
std::vector<pugi::xml_node> styleChain(Package& pkg, std::string_view styleId);
// 1–9 from w:outlineLvl of the style or a style it is based on, else 10. An
// empty id means the default paragraph style.
int outlineLevelOfStyle(Package& pkg, std::string_view styleId);

// NameLocal: the Chinese name of a built-in style, else its w:name.
std::string localNameOf(pugi::xml_node style);
// Word's built-in identifier of a style, 0 when it is no built-in one.
int builtinIdOf(pugi::xml_node style);

// The chains a style's Font and ParagraphFormat read through: its own w:rPr /
// w:pPr, those of the styles it is based on, then the document defaults.
std::vector<pugi::xml_node> styleRunChain(Package& pkg, std::string_view styleId);
std::vector<pugi::xml_node> styleParagraphChain(Package& pkg, std::string_view styleId);

// Application.OrganizerCopy(source, target, name, 0): copies the style named
// `styleName` (English, local name or id) from one file to another on disk,
// replacing the target's style of the same name. Raises PackageError (a file)
// or AutomationError (no such style).
void organizerCopy(const std::string& sourcePath, const std::string& targetPath, const std::string& styleName);
// The same between packages held in memory.
void organizerCopyStyle(Package& from, Package& to, const std::string& styleName);

// Document.Styles and one Style, over a package a document holds (an aliasing
// shared_ptr into the document model serves). `onChange` runs after every
// write (the document marks itself unsaved).
ObjectPtr makeStylesObject(std::shared_ptr<Package> pkg, std::function<void()> onChange = {});
ObjectPtr makeStyleObject(std::shared_ptr<Package> pkg, std::string styleId, std::function<void()> onChange = {});
// The style a Style object stands for (its id), or "" for another object.
std::string styleIdOfObject(const Object& obj);

} // namespace bb::wp
