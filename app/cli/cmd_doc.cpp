// Word-processing engine commands: read a document's story, round-trip it,
// insert files into it, and call automation members by name for debugging.
#include "cli.h"

#include "platform/wordproc/objects.h"

#include <iostream>
#include <sstream>

namespace bb::cli {
namespace {

using wp::ObjectPtr;
using wp::Variant;

// A text without the control characters Word uses for marks, for one line.
std::string printable(const std::string& s) {
    // Drops \r and \a, spells tab, vertical tab and form feed as escapes, and shows other bytes
    // below 0x20 as "?"; bytes from 0x80 up pass through, so UTF-8 text stays whole.
    std::string out;
    for (char c : s) {
        if (c == '\r' || c == '\a') continue;
        if (c == '\t') out += "\\t";
        else if (c == '\v') out += "\\v";
        else if (c == '\f') out += "\\f";
        else if (static_cast<unsigned char>(c) < 0x20) out += "?";
        else out += c;
    }
    return out;
}

// Looks the paragraph's style up by its id, then by an empty id, and falls back to the name Normal
// when neither finds a style.
std::string styleLabel(wp::DocumentModel& doc, pugi::xml_node para) {
    std::string id = wp::Story::paragraphStyleId(para);
    pugi::xml_node style = doc.styleById(id);
    if (!style) style = doc.styleById("");
    std::string name = style ? style.child("w:name").attribute("w:val").value() : "Normal";
    static const std::pair<const char*, int> builtIns[] = {
        {"normal", -1}, {"heading 1", -2}, {"heading 2", -3}, {"heading 3", -4}, {"heading 4", -5},
        {"heading 5", -6}, {"heading 6", -7}, {"heading 7", -8}, {"heading 8", -9}, {"heading 9", -10},
        {"toc 1", -20}, {"toc 2", -21}, {"toc 3", -22}, {"toc 4", -23}, {"toc 5", -24}, {"toc 6", -25},
        {"toc 7", -26}, {"toc 8", -27}, {"toc 9", -28}, {"header", -32}, {"footer", -33}, {"title", -63},
        {"body text", -67}, {"plain text", -91}};
    // Names match case-insensitively for ASCII letters only: "Heading 2" becomes "heading 2" and
    // prints as -3; a name not in the table, such as a custom style, prints as it stands.
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (auto& [n, id2] : builtIns)
        if (lower == n) return std::to_string(id2);
    return name;
}

// Every exception from opening becomes a CliError, so the command ends with one line and status 1.
std::shared_ptr<wp::DocumentObject> open(const std::shared_ptr<wp::Application>& app, const std::string& path) {
    try {
        return app->openDocument(path);
    } catch (const std::exception& e) {
        throw CliError(e.what());
    }
}

int runText(const Args& argsIn) {
    Args args = argsIn;
    bool json = takeFlag(args, "--json");
    expectCount(args, 1, 1);
    auto app = wp::Application::create();
    auto doc = open(app, args[0]);
    wp::DocumentModel& m = doc->model();
    wp::Story& st = m.story();
    std::int64_t n = st.paragraphCount();
    if (json) std::cout << "[";
    for (std::int64_t i = 0; i < n; ++i) {
        pugi::xml_node p = st.paragraphAt(i);
        wp::Span s = st.spanOf(p);
        int level = m.outlineLevel(p);
        std::string style = styleLabel(m, p);
        // This printable is the local one above, which hides the namespace's own printable inside
        // this file.
        std::string text = printable(st.text(s.start, s.end));
        if (json) {
            // The first object is preceded by a newline and later ones by a comma and newline, so
            // the array lists one paragraph per line.
            std::cout << (i ? ",\n " : "\n ") << "{\"start\": " << s.start << ", \"end\": " << s.end
                      << ", \"level\": " << level << ", \"style\": " << jsonString(style)
                      << ", \"text\": " << jsonString(text) << "}";
        } else {
            std::cout << s.start << "\t" << s.end << "\t" << level << "\t" << style << "\t" << text << "\n";
        }
    }
    if (json) std::cout << "\n]\n";
    return 0;
}

int runRoundtrip(const Args& args) {
    expectCount(args, 2, 2);
    auto app = wp::Application::create();
    auto doc = open(app, args[0]);
    try {
        doc->saveAs(args[1], 0);
    } catch (const std::exception& e) {
        throw CliError(e.what());
    }
    return 0;
}

int runInsert(const Args& args) {
    // OUT comes first and BASE second; with no file to insert it is a usage error.
    if (args.size() < 3) throw UsageError("doc insert needs OUT, BASE and at least one FILE");
    auto app = wp::Application::create();
    auto doc = open(app, args[1]);
    for (std::size_t i = 2; i < args.size(); ++i) {
        try {
            // Content is fetched again for each file, collapsed and given the file, so each
            // insertion follows the previous one; the first failing file stops the command, naming
            // that file, before anything is saved.
            ObjectPtr r = doc->get("Content").toObject();
            r->call("Collapse", {0});
            r->call("InsertFile", {args[i]});
        } catch (const std::exception& e) {
            throw CliError(args[i] + ": " + e.what());
        }
    }
    try {
        doc->saveAs(args[0], 0);
    } catch (const std::exception& e) {
        throw CliError(e.what());
    }
    // After saving, reports the content's End position.
    std::cout << doc->get("Content").toObject()->get("End").toInt() << " positions\n";
    return 0;
}

// An argument on the command line: a number when it reads as one, true or
// false, otherwise text.
Variant parseArg(const std::string& s) {
    // Only the exact words true and false become booleans; "TRUE" stays text.
    if (s == "true") return true;
    if (s == "false") return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // A number only when strtol consumed the whole non-empty string: "12" gives 12, while "12a"
    // and "" stay text.
    if (!s.empty() && end == s.c_str() + s.size()) return static_cast<std::int32_t>(v);
    return s;
}

std::string describe(const Variant& v) {
    if (v.isEmpty()) return "(empty)";
    if (v.isObject()) return "(" + v.toObject()->typeName() + ")";
    // Text is quoted as JSON so empty and blank results are visible; numbers and booleans print
    // through toText.
    if (v.isText()) return jsonString(v.toText());
    return v.toText();
}

// doc call FILE Content.Paragraphs.Item(2).Range.Text [ARGS...] [--save OUT]
int runCall(const Args& argsIn) {
    Args args = argsIn;
    // --save is taken out first, so it may stand anywhere on the line.
    std::string saveTo = takeOption(args, "--save");
    if (args.size() < 2) throw UsageError("doc call needs FILE and MEMBER.PATH");
    auto app = wp::Application::create();
    auto doc = open(app, args[0]);
    std::vector<std::string> steps;
    {
        // Dots split the path only outside parentheses: "Content.Paragraphs.Item(2).Range.Text"
        // gives Content, Paragraphs, Item(2), Range and Text.
        std::string path = args[1], cur;
        int depth = 0;
        for (char c : path) {
            if (c == '(') ++depth;
            if (c == ')') --depth;
            if (c == '.' && depth == 0) {
                steps.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        steps.push_back(cur);
    }
    Args extra(args.begin() + 2, args.end());
    Variant current = ObjectPtr(doc);
    try {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::string step = steps[i];
            wp::Args callArgs;
            auto open = step.find('(');
            if (open != std::string::npos) {
                // Everything between the first '(' and the step's last character is the argument
                // list, split on commas with empty parts dropped, so "Item()" passes none.
                std::string inside = step.substr(open + 1, step.size() - open - 2);
                step = step.substr(0, open);
                std::stringstream parts(inside);
                std::string part;
                while (std::getline(parts, part, ','))
                    if (!part.empty()) callArgs.push_back(parseArg(part));
            }
            ObjectPtr target = current.toObject();
            bool last = i + 1 == steps.size();
            // On the last step "= VALUE" assigns and then reads the member back, so what is
            // printed is what the object kept; otherwise the last step is called with its
            // bracketed arguments followed by the extra ones, and every earlier step is a property
            // get.
            if (last && !extra.empty() && extra[0] == "=") {
                if (extra.size() != 2) throw UsageError("assignment needs one value");
                target->put(step, parseArg(extra[1]));
                current = target->get(step);
            } else if (last) {
                for (auto& a : extra) callArgs.push_back(parseArg(a));
                current = target->call(step, callArgs);
            } else {
                current = target->get(step, callArgs);
            }
        }
    } catch (const wp::AutomationError& e) {
        throw CliError(e.what());
    }
    std::cout << describe(current) << "\n";
    if (!saveTo.empty()) doc->saveAs(saveTo, 0);
    return 0;
}

// All four commands in this file pass false: they touch only the files named on the line.
CliRegistrar text{{"doc text", "list the paragraphs of a document's main story",
                   "bidbook-cli doc text FILE [--json]\n"
                   "  One line per paragraph: start and end positions, outline level, the style's\n"
                   "  built-in identifier (or its name) and the text.",
                   runText, false}};
CliRegistrar roundtrip{{"doc roundtrip", "open a document and save it again",
                        "bidbook-cli doc roundtrip IN OUT\n  Opens IN with the engine and saves it as a .docx package OUT.",
                        runRoundtrip, false}};
CliRegistrar insert{{"doc insert", "insert files at the end of a copy of a document",
                     "bidbook-cli doc insert OUT BASE FILE...\n"
                     "  Saves to OUT a copy of BASE with each FILE inserted at the end of its content,\n"
                     "  in order, as InsertFile does.",
                     runInsert, false}};
CliRegistrar call{{"doc call", "call an automation member of a document by name",
                   "bidbook-cli doc call FILE MEMBER.PATH [ARGS...] [--save OUT]\n"
                   "  Walks MEMBER.PATH from the document (e.g. Content.Paragraphs.Item(2).Range.Text),\n"
                   "  calls the last member with ARGS, or assigns it with '= VALUE', and prints the\n"
                   "  result. --save writes the document afterwards.",
                   runCall, false}};

} // namespace
} // namespace bb::cli
