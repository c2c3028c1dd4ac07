/*
 * Reads, edits and writes INI text while keeping every line that is not a key=value pair as it was
 * read. parse converts the code page 936 bytes to UTF-8 and splits them into a preamble (lines
 * before the first header) and a list of sections, each with its own lines. serialize walks the
 * same structure back and converts to code page 936. Lookups go through findSection and compare
 * names with ASCII case ignored; when names repeat, the first match wins.
 */
#include "common/ini.h"

#include "common/file_util.h"
#include "common/text.h"

namespace bb {
namespace {

std::string_view trim(std::string_view s) { return trimAny(s, " \t\r\n"); }

} // namespace

IniFile IniFile::load(const std::string& path) {
    // The cap is 64 MiB. A larger file is treated like a missing one and loads as empty.
    auto bytes = readFile(path, 64u << 20);
    return bytes ? parse(*bytes) : IniFile{};
}

IniFile IniFile::parse(std::string_view narrowBytes) {
    IniFile ini;
    // A byte order mark left by an editor is not part of the first name.
    if (narrowBytes.substr(0, 3) == "\xEF\xBB\xBF") narrowBytes.remove_prefix(3);
    // Parsing works on UTF-8, so the second byte of a two-byte character that equals '[' or ']'
    // cannot be taken for syntax.
    std::string text = toWide(narrowBytes);
    std::string_view rest = text;
    std::vector<Line>* target = &ini.preamble_;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view raw = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string_view t = trim(raw);
        // A header needs '[' first and a ']' somewhere after it. Text after the first ']' is
        // dropped, so "[Main] ; note" names section Main. A repeated header makes a second section
        // that lookups never reach.
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
            ini.sections_.push_back({std::string(trim(t.substr(1, t.find(']') - 1))), {}});
            target = &ini.sections_.back().lines;
            continue;
        }
        auto eq = t.find('=');
        // Blank lines, ';' comments, lines without '=' and lines starting with '=' keep only their
        // raw text under an empty key.
        if (t.empty() || t.front() == ';' || eq == std::string_view::npos || eq == 0) {
            target->push_back({"", "", std::string(raw)});
            continue;
        }
        std::string_view value = trim(t.substr(eq + 1));
        // Windows drops one pair of quotes around a value.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        target->push_back({std::string(trim(t.substr(0, eq))), std::string(value), std::string(raw)});
    }
    return ini;
}

std::string IniFile::serialize() const {
    std::string out;
    auto writeLines = [&out](const std::vector<Line>& lines) {
        for (const auto& l : lines) {
            // Key lines are rebuilt as key=value, so spaces around '=' and quotes removed by parse
            // are not written back. Other lines come out exactly as read.
            if (l.key.empty()) out += l.raw;
            else out += l.key + "=" + l.value;
            out += "\r\n";
        }
    };
    writeLines(preamble_);
    for (const auto& s : sections_) {
        // Headers are rebuilt from the name too, so text after a header's ']' is lost on save.
        out += "[" + s.name + "]\r\n";
        writeLines(s.lines);
    }
    return toNarrow(out);
}

void IniFile::save(const std::string& path) const { writeFileAtomic(path, serialize()); }

IniFile::Section* IniFile::findSection(std::string_view name) {
    for (auto& s : sections_)
        if (equalsNoCase(s.name, name)) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    // The const overload reuses the mutable search; nothing is changed through the cast.
    return const_cast<IniFile*>(this)->findSection(name);
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    // Comment and blank lines have empty keys and are skipped, so asking for an empty key never
    // matches.
    for (const auto& l : s->lines)
        if (!l.key.empty() && equalsNoCase(l.key, key)) return l.value;
    return std::nullopt;
}

std::string IniFile::get(std::string_view section, std::string_view key, std::string_view fallback) const {
    auto v = value(section, key);
    return v ? *v : std::string(fallback);
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = findSection(section);
    if (!s) {
        // A missing section is appended at the end of the file, and the new key becomes its first
        // line.
        sections_.push_back({std::string(section), {}});
        s = &sections_.back();
    }
    for (auto& l : s->lines)
        if (!l.key.empty() && equalsNoCase(l.key, key)) {
            l.value = std::string(value);
            return;
        }
    // New keys go after the last key of the section, before trailing blank lines.
    auto at = s->lines.end();
    while (at != s->lines.begin() && std::prev(at)->key.empty() && trim(std::prev(at)->raw).empty()) --at;
    // For example, with lines "a=1", "; x", "", "", the new key goes after "; x". Only blank
    // non-key lines are stepped over, and a comment ends the search.
    s->lines.insert(at, {std::string(key), std::string(value), ""});
}

bool IniFile::removeKey(std::string_view section, std::string_view key) {
    Section* s = findSection(section);
    if (!s) return false;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
        if (!it->key.empty() && equalsNoCase(it->key, key)) {
            // Only the first matching line is removed. Later copies of a repeated key remain, and
            // value then finds the next one.
            s->lines.erase(it);
            return true;
        }
    return false;
}

bool IniFile::removeSection(std::string_view section) {
    for (auto it = sections_.begin(); it != sections_.end(); ++it)
        if (equalsNoCase(it->name, section)) {
            // The section's lines go with it. Only the first section with that name is removed.
            sections_.erase(it);
            return true;
        }
    return false;
}

bool IniFile::hasSection(std::string_view section) const { return findSection(section) != nullptr; }

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> out;
    for (const auto& s : sections_) out.push_back(s.name);
    return out;
}

std::vector<std::pair<std::string, std::string>> IniFile::entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (const Section* s = findSection(section))
        for (const auto& l : s->lines)
            if (!l.key.empty()) out.emplace_back(l.key, l.value);
    return out;
}

std::string readIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view fallback) {
    // Each call reads and parses the whole file again. A missing file gives the fallback.
    return IniFile::load(path).get(section, key, fallback);
}

void writeIniString(const std::string& path, std::string_view section, std::string_view key, std::string_view value) {
    IniFile ini = IniFile::load(path);
    // The other lines and sections are carried over as parsed. A missing file is created holding
    // just this section and key.
    ini.set(section, key, value);
    ini.save(path);
}

} // namespace bb
