// Windows-style INI files in code page 936, as every INI file of the system is
// kept: names match without regard to ASCII letter case, the order of sections
// and keys and every other line are kept, and saving is atomic.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bb {

class IniFile {
public:
    // A missing or unreadable file gives an empty IniFile.
    static IniFile load(const std::string& path);
    // From the file's bytes (code page 936).
    static IniFile parse(std::string_view narrowBytes);

    // The file's bytes in code page 936, lines ended by CR LF.
    std::string serialize() const;
    // Throws std::runtime_error naming the file when it cannot be written.
    void save(const std::string& path) const;

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string get(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Replaces the key's value in place, or appends the key (and the section).
    void set(std::string_view section, std::string_view key, std::string_view value);
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);
    bool hasSection(std::string_view section) const;

    std::vector<std::string> sections() const;
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

private:
    struct Line {
        std::string key;   // empty for a comment or blank line
        std::string value;
        std::string raw;   // kept as read for lines that are not key=value
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };
    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;

    std::vector<Line> preamble_;
    std::vector<Section> sections_;
};

// The two Windows calls the system makes, over a file on disk.
std::string readIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view fallback);
void writeIniString(const std::string& path, std::string_view section, std::string_view key, std::string_view value);

} // namespace bb
