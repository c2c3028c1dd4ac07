// Frames of the document view protocol: what one end writes the other reads,
// and a malformed frame is an error, never a read past its end.
#include "platform/docview/protocol.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace bb::docview {
namespace {

TEST(DocviewProtocol, FieldsRoundTripThroughASocket) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    std::string big(3 << 20, 'x');
    big[12345] = '\0';
    std::string frame = FrameWriter(Kind::Tile, 7, 3).i32(-5).str("中文").rects({{1, 2, 3, 4}, {-1, 0, 9, 8}}).str(big).finish();
    std::thread writer([&] { EXPECT_TRUE(sendAll(sv[0], frame)); });
    std::string body;
    ASSERT_TRUE(readFrame(sv[1], body, 5000));
    writer.join();
    FrameReader r(std::move(body));
    EXPECT_EQ(r.kind(), Kind::Tile);
    EXPECT_EQ(r.seq(), 7u);
    EXPECT_EQ(r.doc(), 3u);
    EXPECT_EQ(r.i32(), -5);
    EXPECT_EQ(r.str(), "中文");
    EXPECT_EQ(r.rects(), (std::vector<Rect>{{1, 2, 3, 4}, {-1, 0, 9, 8}}));
    EXPECT_EQ(r.takeBytes(), big);
    EXPECT_THROW(r.i32(), ProtocolError);

    // Nothing to read: a timeout, not a block; the peer gone: end of file.
    bool timedOut = false;
    EXPECT_FALSE(readFrame(sv[1], body, 50, &timedOut));
    EXPECT_TRUE(timedOut);
    ::close(sv[0]);
    EXPECT_FALSE(readFrame(sv[1], body, 1000, &timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(sendAll(sv[1], "x")); // no SIGPIPE: a false
    ::close(sv[1]);
}

TEST(DocviewProtocol, MalformedFramesAreErrors) {
    auto body = [](std::string frame) { return frame.substr(4); };
    // A string whose count runs past the end, a rectangle count too large, a
    // frame shorter than its header.
    std::string s = body(FrameWriter(Kind::Text, 1, 1).str("abc").finish());
    s[12] = 100;
    FrameReader longString(s);
    EXPECT_THROW(longString.str(), ProtocolError);
    std::string r = body(FrameWriter(Kind::Selection, 0, 1).rects({{1, 2, 3, 4}}).finish());
    r[12] = 2;
    FrameReader manyRects(r);
    EXPECT_THROW(manyRects.rects(), ProtocolError);
    EXPECT_THROW(FrameReader(std::string(5, '\0')), ProtocolError);

    // A length field beyond the limit is refused before anything is allocated.
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const char huge[4] = {'\xff', '\xff', '\xff', '\x7f'};
    ASSERT_TRUE(sendAll(sv[0], std::string_view(huge, 4)));
    std::string out;
    EXPECT_THROW(readFrame(sv[1], out, 1000), ProtocolError);
    ::close(sv[0]);
    ::close(sv[1]);
}

} // namespace
} // namespace bb::docview

// The engine's hook for Word 97-2003 files, without a server: what the
// installed converter returns is opened; its failure is the error.
#include "platform/wordproc/legacy_word.h"
#include "platform/wordproc/package.h"
#include "support/temp_dir.h"

namespace bb::wp {
namespace {

TEST(LegacyWordHook, ConvertsThroughTheInstalledConverterOrRefuses) {
    const std::string doc = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0');
    const std::string docx = *readFile(test::testDataFolder() + "corpus/python-docx/par-known-styles.docx");
    EXPECT_THROW(Package::openBytes(doc, "old.doc"), PackageError);

    std::string seenName;
    setLegacyWordConverter([&](std::string_view bytes, const std::string& name) {
        seenName = name;
        EXPECT_EQ(bytes.size(), doc.size());
        return docx;
    });
    Package p = Package::openBytes(doc, "old.doc");
    EXPECT_EQ(seenName, "old.doc");
    EXPECT_TRUE(p.hasPart("word/document.xml"));

    struct Case {
        LegacyWordConverter converter;
        std::string message;
    } cases[] = {
        {[](std::string_view, const std::string&) -> std::string { throw std::runtime_error("server gone"); },
         "could not be converted: server gone"},
        {[&](std::string_view, const std::string&) { return doc; }, "gave no .docx package"},
    };
    for (const Case& c : cases) {
        setLegacyWordConverter(c.converter);
        try {
            Package::openBytes(doc, "old.doc");
            ADD_FAILURE() << c.message;
        } catch (const PackageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("old.doc"), std::string::npos) << e.what();
        }
    }
    setLegacyWordConverter({});
}

} // namespace
} // namespace bb::wp
