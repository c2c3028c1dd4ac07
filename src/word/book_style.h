// The book style model: which of the four style-set templates is in use, the
// switches and texts of generation, the files of the style folder and the
// mapping of style choices to Word's built-in style identifiers. The switches
// persist in "BookStyle.ini"; the three texts live only in memory.
#pragma once

#include <string>
#include <vector>

namespace bb::word {

class TQmVariant;

// Word's built-in style identifiers the style model hands out.
inline constexpr int kStyleHeading1 = -2;
inline constexpr int kStyleToc1 = -20;
inline constexpr int kStyleHeader = -32;
inline constexpr int kStyleFooter = -33;
inline constexpr int kStyleTitle = -63;
inline constexpr int kStyleBodyText = -67;
inline constexpr int kStyleTableText = -91;

inline constexpr const char* kBookStyleIni = "BookStyle.ini";
inline constexpr const char* kBookStyleSection = "BookStyle";
// "目" six spaces "录".
inline constexpr const char* kDefaultTocTitle = "目      录";

class TBookStyle {
public:
    // Texts are UTF-8 in memory; the INI file is code page 936.
    std::string currentTemplate;
    std::vector<std::string> templates;
    std::vector<std::string> backups;
    std::string tocTitle;
    std::string headerText;
    std::string footerText;
    int bodyStyle = 0;
    int tableStyle = 0;
    bool tocOn = false;
    bool headerOn = false;
    bool footerOn = false;
    bool pageNumbersOn = false;
    int pageNumberPosition = 0;   // 0 bottom (footer), 1 top (header)
    int pageNumberAlignment = 0;  // 0 left, 1 centre, 2 right
    bool numberingAfterToc = false;

    // Lists and defaults, then LoadSettings.
    void InitStyle();
    // Reads the nine keys when "BookStyle.ini" exists; a key that is missing
    // or not a number leaves its member as it is.
    void LoadSettings();
    // Writes all nine keys, creating the file (and the style folder) if needed.
    void SaveSettings() const;

    std::string StyleFolder() const;
    std::string CurrentTemplatePath() const;
    std::string TemplatePath(int i) const;  // outside 0 … 3: the first template
    void SelectTemplate(int i);             // outside 0 … 3: no change
    void BackupTemplates() const;
    void RestoreTemplates() const;
    std::string StartDocumentPath() const;

    void SetTocTitle(const std::string& text) { tocTitle = text; }
    void SetHeaderContent(const std::string& text) { headerText = text; }
    void SetFooterContent(const std::string& text) { footerText = text; }
    void SetKeepBodyStyle(bool keep) { bodyStyle = keep ? 0 : kStyleBodyText; }
    void SetKeepTableStyle(bool keep) { tableStyle = keep ? 0 : kStyleTableText; }

    int BodyStyleId() const { return bodyStyle; }
    int TableStyleId() const { return tableStyle; }
    static int HeadingStyleId(int i) { return i >= 0 && i <= 8 ? kStyleHeading1 - i : 0; }
    static int TocStyleId(int i) { return i >= 0 && i <= 8 ? kStyleToc1 - i : 0; }
    static int HeaderStyleId() { return kStyleHeader; }
    static int FooterStyleId() { return kStyleFooter; }
    bool KeepBodyStyle() const { return bodyStyle == 0; }
    bool KeepTableStyle() const { return tableStyle == 0; }

    // Forces one inserted document's body text and tables into the style set.
    void ApplyBodyAndTableStyles(const TQmVariant& range) const;

    std::string IniPath() const;
};

} // namespace bb::word
