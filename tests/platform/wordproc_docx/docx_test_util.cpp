#include "docx_test_util.h"

#include "support/temp_dir.h"

#include <zip.h>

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
    // libzip deflates an entry; its compressed bytes are the raw stream.
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
    zip_int64_t idx = zip_file_add(za, "x", s, 0);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 9);
    zip_close(za);
    std::string zipped;
    zip_stat_t st;
    zip_source_stat(out, &st);
    zip_source_open(out);
    zipped.resize(st.size);
    zip_source_read(out, zipped.data(), st.size);
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&err);
    zip_source_t* in = zip_source_buffer_create(zipped.data(), zipped.size(), 0, &err);
    zip_t* zr = zip_open_from_source(in, ZIP_RDONLY, &err);
    zip_stat_t est;
    zip_stat_index(zr, 0, 0, &est);
    zip_file_t* zf = zip_fopen_index(zr, 0, ZIP_FL_COMPRESSED);
    std::string raw(est.comp_size, '\0');
    zip_fread(zf, raw.data(), raw.size());
    zip_fclose(zf);
    zip_close(zr);
    return raw;
}

unsigned long crc32Of(const std::string& data) {
    static const auto table = [] {
        std::array<unsigned long, 256> t{};
        for (unsigned long i = 0; i < 256; ++i) {
            unsigned long c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320UL ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    unsigned long c = 0xFFFFFFFFUL;
    for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFUL;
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
        unsigned long crc = crc32Of(e.data);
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
