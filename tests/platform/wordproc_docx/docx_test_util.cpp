#include "docx_test_util.h"

#include "support/temp_dir.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace bb::test::docx {

std::vector<std::string> corpusFiles() {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(testDataFolder() + "corpus"))
        if (e.is_regular_file() && e.path().extension() == ".docx") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string corpusFile(const std::string& name) { return testDataFolder() + "corpus/" + name; }

namespace {

void canon(const pugi::xml_node& n, std::string& out) {
    switch (n.type()) {
    case pugi::node_document:
        for (auto c : n.children()) canon(c, out);
        break;
    case pugi::node_element: {
        out += '<';
        out += n.name();
        std::vector<std::pair<std::string, std::string>> attrs;
        for (auto a : n.attributes()) attrs.emplace_back(a.name(), a.value());
        std::sort(attrs.begin(), attrs.end());
        for (auto& [k, v] : attrs) out += " " + k + "=\"" + v + "\"";
        out += '>';
        for (auto c : n.children()) canon(c, out);
        out += "</";
        out += n.name();
        out += '>';
        break;
    }
    case pugi::node_pcdata:
    case pugi::node_cdata:
        out += n.value();
        break;
    case pugi::node_comment:
        out += "<!--" + std::string(n.value()) + "-->";
        break;
    case pugi::node_pi:
        out += "<?" + std::string(n.name()) + " " + n.value() + "?>";
        break;
    default:
        break;
    }
}

} // namespace

std::string canonicalXml(const pugi::xml_node& node) {
    std::string out;
    canon(node, out);
    return out;
}

std::string canonicalXml(const std::string& bytes) {
    pugi::xml_document doc;
    auto r = doc.load_buffer(bytes.data(), bytes.size(),
                             pugi::parse_full | pugi::parse_ws_pcdata);
    if (!r) return "<not well-formed: " + std::string(r.description()) + ">";
    return canonicalXml(doc);
}

std::map<std::string, bool> validate(const std::vector<std::string>& files) {
    std::map<std::string, bool> result;
    if (files.empty()) return result;
    std::string cmd = "python3 '" + testDataFolder() + "tools/ooxml-validate'";
    for (auto& f : files) cmd += " '" + f + "'";
    cmd += " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return result;
    std::string output;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) output.append(buf.data(), n);
    int status = ::pclose(p);
    bool sawSummary = output.find(" valid, ") != std::string::npos;
    if (!sawSummary) return result;  // the tool itself failed
    for (auto& f : files) result[f] = true;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        auto pos = line.find(": ");
        if (pos != std::string::npos && line.size() > 8 && line.substr(line.size() - 8) == " invalid")
            result[line.substr(0, pos)] = false;
    }
    (void)status;
    return result;
}

const std::map<std::string, bool>& corpusValidity() {
    static const std::map<std::string, bool> result = validate(corpusFiles());
    return result;
}

namespace {

void collectText(const pugi::xml_node& n, std::string& out) {
    for (auto c : n.children()) {
        if (c.type() != pugi::node_element) continue;
        std::string_view name = c.name();
        if (name == "w:t") out += c.text().get();
        else collectText(c, out);
        if (name == "w:p") out += '\n';
    }
}

} // namespace

std::string storyText(const pugi::xml_node& root) {
    std::string out;
    collectText(root, out);
    return out;
}

std::size_t countElements(const pugi::xml_node& root, const char* name) {
    std::size_t n = 0;
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it->type() != pugi::node_element) continue;
        if (std::string_view(it->name()) == name) ++n;
        n += countElements(*it, name);
    }
    return n;
}

std::string deflateRaw(const std::string& data) {
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    out.resize(deflateBound(&zs, data.size()));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

namespace {

void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, unsigned long v) {
    put16(s, static_cast<unsigned>(v & 0xFFFF));
    put16(s, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

} // namespace

std::string makeZip(const std::vector<ZipEntry>& entries) {
    std::string out, central;
    for (auto& e : entries) {
        std::string payload = e.deflate ? deflateRaw(e.data) : e.data;
        unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        unsigned long size = e.declaredSize >= 0 ? static_cast<unsigned long>(e.declaredSize) : e.data.size();
        unsigned long offset = out.size();
        unsigned method = e.deflate ? 8 : 0;
        out += "PK\x03\x04";
        put16(out, 20); put16(out, 0); put16(out, method); put16(out, 0); put16(out, 0x21);
        put32(out, crc); put32(out, payload.size()); put32(out, size);
        put16(out, static_cast<unsigned>(e.name.size())); put16(out, 0);
        out += e.name;
        out += payload;
        central += "PK\x01\x02";
        put16(central, 20); put16(central, 20); put16(central, 0); put16(central, method);
        put16(central, 0); put16(central, 0x21);
        put32(central, crc); put32(central, payload.size()); put32(central, size);
        put16(central, static_cast<unsigned>(e.name.size())); put16(central, 0); put16(central, 0);
        put16(central, 0); put16(central, 0); put32(central, 0); put32(central, offset);
        central += e.name;
    }
    unsigned long cdOffset = out.size();
    out += central;
    out += "PK\x05\x06";
    put16(out, 0); put16(out, 0);
    unsigned n = static_cast<unsigned>(std::min<std::size_t>(entries.size(), 0xFFFF));
    put16(out, n); put16(out, n);
    put32(out, central.size()); put32(out, cdOffset); put16(out, 0);
    return out;
}

std::string minimalDocx(const std::string& bodyXml) {
    const std::string ct =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
        bodyXml + "</w:body></w:document>";
    return makeZip({{"[Content_Types].xml", ct, true}, {"_rels/.rels", rels, true},
                    {"word/document.xml", doc, true}});
}

} // namespace bb::test::docx
