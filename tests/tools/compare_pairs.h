// Pairs of documents for the comparison tests: an older and a newer body made
// by code over a small blank document, and corpus documents edited by code,
// each with the changes a comparison must list.
#pragma once

#include "platform/wordproc/package.h"
#include "support/temp_dir.h"
#include "tools/compare.h"

#include <functional>
#include <string>
#include <vector>

namespace bb::test::compare {

// Wraps `text` in a w:r whose w:t always has xml:space="preserve", so edge spaces such as the one
// in "brown " survive parsing and saving. A w:rPr is written only when `rPr` is non-empty. `text`
// goes in as is, so it must already be valid XML character data.
inline std::string run(const std::string& text, const std::string& rPr = "") {
    return "<w:r>" + (rPr.empty() ? "" : "<w:rPr>" + rPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r>";
}
// Writes the w:pPr, when given, ahead of `runs`, which is raw run XML, usually several run()
// results joined together.
inline std::string para(const std::string& runs, const std::string& pPr = "") {
    return "<w:p>" + (pPr.empty() ? "" : "<w:pPr>" + pPr + "</w:pPr>") + runs + "</w:p>";
}
// One run and no properties; p("") still holds an empty w:t, so the paragraph has a run.
inline std::string p(const std::string& text) { return para(run(text)); }
// Each cell gets a fixed 2000-twip width and a single paragraph of its text, so a cell can never
// hold two paragraphs; the "cell gains a paragraph" pair writes its table by hand for that reason.
inline std::string row(const std::vector<std::string>& cells) {
    std::string out = "<w:tr>";
    for (const std::string& c : cells) out += "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + p(c) + "</w:tc>";
    return out + "</w:tr>";
}
// The number of grid columns comes from the first row, so every row is expected to have that many
// cells; rows.at(0) throws on an empty table.
inline std::string table(const std::vector<std::vector<std::string>>& rows) {
    std::string out = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
    for (std::size_t i = 0; i < rows.at(0).size(); ++i) out += "<w:gridCol w:w=\"2000\"/>";
    out += "</w:tblGrid>";
    for (const auto& r : rows) out += row(r);
    return out + "</w:tbl>";
}

// A package whose body holds `bodyXml` (block elements), before the blank
// document's section properties.
inline wp::Package documentWith(const std::string& bodyXml) {
    // Opens the blank corpus file afresh on each call, so no two fixtures share a tree.
    wp::Package pkg = wp::Package::openFile(testDataFolder() + "corpus/python-docx/doc-default.docx");
    pugi::xml_node body = pkg.xml("word/document.xml").document_element().child("w:body");
    pugi::xml_node sect = body.child("w:sectPr");
    // Removes every body child before w:sectPr. `next` is taken before the removal because a
    // removed node no longer links to its sibling.
    for (pugi::xml_node c = body.first_child(); c && c != sect;) {
        pugi::xml_node next = c.next_sibling();
        body.remove_child(c);
        c = next;
    }
    // The fragment is parsed inside a w:body that declares the w prefix; otherwise `w:` names
    // would be unbound. parse_ws_pcdata_single keeps a whitespace-only text that is an element's
    // only child, such as run(" ").
    pugi::xml_document frag;
    const std::string wrapped =
        "<w:body xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + bodyXml + "</w:body>";
    if (!frag.load_string(wrapped.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single))
        throw std::runtime_error("bad fixture XML");
    // Copies each block in order before w:sectPr, so the section properties stay the last child of
    // the body.
    for (pugi::xml_node c : frag.document_element().children()) body.insert_copy_before(c, sect);
    // Returns a package reopened from the edited package's saved bytes, not the edited tree
    // itself.
    return wp::Package::openBytes(pkg.saveBytes(), "fixture.docx");
}

// One change the comparison must report. `story` and `text` are matched as strings against the
// result's change list, and the kind by its name.
struct Expected {
    tools::ChangeKind kind;
    std::string story;
    std::string text;
};

// older and newer are factories, so each call builds a new package; tests call them more than once
// per pair. `changes` is in the order the comparison must list them, because the test compares the
// whole list as one joined string.
struct Pair {
    std::string name;
    std::function<wp::Package()> older;
    std::function<wp::Package()> newer;
    std::vector<Expected> changes;
};

// Edits a corpus document: `edit` changes its XML parts.
inline std::function<wp::Package()> corpus(const std::string& file,
                                           std::function<void(wp::Package&)> edit = {}) {
    // `file` and `edit` are captured by value, so the factory outlives its arguments. With no
    // edit, the pair's two sides are the same corpus file.
    return [file, edit] {
        wp::Package pkg = wp::Package::openFile(testDataFolder() + "corpus/" + file);
        if (edit) edit(pkg);
        return wp::Package::openBytes(pkg.saveBytes(), file);
    };
}

// Replaces the first occurrence of `from` in a w:t of `part` by `to`.
inline void replaceText(wp::Package& pkg, const std::string& part, const std::string& from, const std::string& to) {
    // Searches the w:t nodes in document order and changes only the first match, inside a single
    // w:t. Text split across runs is not found. With no match it throws, so a corpus edit that
    // misses fails the test rather than yielding two identical documents.
    for (pugi::xpath_node x : pkg.xml(part).select_nodes("//w:t")) {
        std::string t = x.node().text().get();
        auto at = t.find(from);
        if (at == std::string::npos) continue;
        t.replace(at, from.size(), to);
        x.node().text().set(t.c_str());
        return;
    }
    throw std::runtime_error("no text '" + from + "' in " + part);
}

// The XML is captured now and the document is built only when the factory is called.
inline std::function<wp::Package()> body(const std::string& xml) {
    return [xml] { return documentWith(xml); };
}

using tools::ChangeKind;

// In "moved word", "two three" and "four" stay common, so "one " is listed as deleted at the front
// and then inserted before "four". In the table pairs a new row's cells are joined by a tab and a
// new table's cells by newlines.
inline std::vector<Pair> pairs() {
    // Run properties for the "changed formatting" pair, where only the middle run differs.
    const std::string bold = "<w:b/>";
    return {
        {"inserted word", body(p("The quick fox jumps.")), body(p("The quick brown fox jumps.")),
         {{ChangeKind::Inserted, "正文", "brown "}}},
        {"deleted words", body(p("Alpha beta gamma delta.")), body(p("Alpha delta.")),
         {{ChangeKind::Deleted, "正文", "beta gamma "}}},
        {"moved word", body(p("one two three four")), body(p("two three one four")),
         {{ChangeKind::Deleted, "正文", "one "}, {ChangeKind::Inserted, "正文", "one "}}},
        {"chinese per character", body(p("本项目工期为九十日历天。")), body(p("本项目总工期为一百日历天。")),
         {{ChangeKind::Inserted, "正文", "总"}, {ChangeKind::Deleted, "正文", "九十"},
          {ChangeKind::Inserted, "正文", "一百"}}},
        {"changed formatting", body(para(run("Make ") + run("this ") + run("bold."))),
         body(para(run("Make ") + run("this ", bold) + run("bold."))),
         {{ChangeKind::Formatted, "正文", "this "}}},
        {"paragraphs inserted and removed",
         body(p("First paragraph.") + p("Second paragraph goes away.") + p("Third paragraph.")),
         body(p("First paragraph.") + p("Third paragraph.") + p("A new last paragraph.")),
         {{ChangeKind::Deleted, "正文", "Second paragraph goes away."},
          {ChangeKind::Inserted, "正文", "A new last paragraph."}}},
        {"table row added and cell edited",
         body(p("Prices:") + table({{"Item", "Price"}, {"Steel", "100"}}) + p("End.")),
         body(p("Prices:") + table({{"Item", "Price"}, {"Steel", "120"}, {"Cement", "80"}}) + p("End.")),
         {{ChangeKind::Deleted, "正文", "100"}, {ChangeKind::Inserted, "正文", "120"},
          {ChangeKind::Inserted, "正文", "Cement\t80"}}},
        {"table row removed", body(table({{"a", "b"}, {"c", "d"}, {"e", "f"}}) + p("")),
         body(table({{"a", "b"}, {"e", "f"}}) + p("")), {{ChangeKind::Deleted, "正文", "c\td"}}},
        {"paragraph alignment changed", body(para(run("A centred title."), "<w:jc w:val=\"left\"/>") + p("Body.")),
         body(para(run("A centred title."), "<w:jc w:val=\"center\"/>") + p("Body.")),
         {{ChangeKind::Formatted, "正文", "A centred title."}}},
        {"table inserted whole", body(p("Before.") + p("After.")),
         body(p("Before.") + table({{"x", "y"}, {"z", "w"}}) + p("After.")),
         {{ChangeKind::Inserted, "正文", "x\ny\nz\nw"}}},
        {"last paragraphs removed", body(p("One.") + p("Two.") + p("Three.") + p("Four.")),
         body(p("One.") + p("Two.")),
         {{ChangeKind::Deleted, "正文", "Three."}, {ChangeKind::Deleted, "正文", "Four."}}},
        {"paragraph rewritten", body(p("Keep.") + p("The old wording of this clause.") + p("End.")),
         body(p("Keep.") + p("Completely different sentence here!") + p("End.")),
         {{ChangeKind::Deleted, "正文", "The old wording of this clause."},
          {ChangeKind::Inserted, "正文", "Completely different sentence here!"}}},
        {"cell gains a paragraph", body(table({{"one", "two"}}) + p("")),
         body("<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>"
              "<w:tc>" + p("one") + p("one more") + "</w:tc><w:tc>" + p("two") + "</w:tc></w:tr></w:tbl>" + p("")),
         {{ChangeKind::Inserted, "正文", "one more"}}},
        {"paragraph split in two", body(p("Alpha beta gamma delta.") + p("End.")),
         body(p("Alpha beta ") + p("gamma delta.") + p("End.")),
         // The longer half is the likelier edit of the old paragraph.
         {{ChangeKind::Inserted, "正文", "Alpha beta "}, {ChangeKind::Deleted, "正文", "Alpha beta "}}},
        {"paragraphs joined", body(p("Alpha beta ") + p("gamma delta.") + p("End.")),
         body(p("Alpha beta gamma delta.") + p("End.")),
         {{ChangeKind::Deleted, "正文", "Alpha beta "}, {ChangeKind::Inserted, "正文", "Alpha beta "}}},
        {"picture removed", corpus("python-docx/having-images.docx"),
         corpus("python-docx/having-images.docx",
                [](wp::Package& d) {
                    // Removes the body's second w:p, counting paragraphs only and skipping other
                    // siblings; the pair expects one deleted picture from it.
                    pugi::xml_node body = d.xml("word/document.xml").document_element().child("w:body");
                    body.remove_child(body.child("w:p").next_sibling("w:p"));
                }),
         {{ChangeKind::Deleted, "正文", "[图片]"}}},
        {"hyperlink text edited", corpus("python-docx/par-hyperlinks.docx"),
         corpus("python-docx/par-hyperlinks.docx",
                [](wp::Package& d) { replaceText(d, "word/document.xml", "awesome", "splendid"); }),
         {{ChangeKind::Deleted, "正文", "awesome "}, {ChangeKind::Inserted, "正文", "splendid "}}},
        {"corpus paragraphs edited",
         corpus("python-docx/par-known-paragraphs.docx"),
         corpus("python-docx/par-known-paragraphs.docx",
                [](wp::Package& d) { replaceText(d, "word/document.xml", "Normal", "Plain"); }),
         {{ChangeKind::Deleted, "正文", "Normal "}, {ChangeKind::Inserted, "正文", "Plain "}}},
        {"corpus header edited", corpus("docxcompose/header_footer.docx"),
         corpus("docxcompose/header_footer.docx",
                [](wp::Package& d) {
                    // Finds the header part through the main document part's header relationship
                    // rather than by a fixed name, and the expected changes are listed under that
                    // header's story, not the body's.
                    replaceText(d, d.relatedPart(d.mainDocumentPart(),
                                                 "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header"),
                                "HHHHH", "Kopf");
                }),
         {{ChangeKind::Deleted, "页眉", "HHHHH"}, {ChangeKind::Inserted, "页眉", "Kopf"}}},
        {"corpus footnote edited", corpus("docxcompose/footnote.docx"),
         corpus("docxcompose/footnote.docx",
                [](wp::Package& d) { replaceText(d, "word/footnotes.xml", "Sinneswahrnehmung", "Wahrnehmung"); }),
         {{ChangeKind::Deleted, "脚注", "Sinneswahrnehmung"}, {ChangeKind::Inserted, "脚注", "Wahrnehmung"}}},
    };
}

} // namespace bb::test::compare
