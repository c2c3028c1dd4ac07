// The stop window's animation: the frames of the program folder's
// "Makebook.avi" as our artwork tool writes it, read with every size checked,
// and a drawn animation when the file is damaged; either way it moves.
#include "desktop_fixture.h"

#include "common/file_util.h"
#include "shell/generation_window.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace bb::shell::test {
namespace {

TEST(StopWindow, PlaysTheProgramFoldersAnimationAndStopsOnlyOnYes) {
    Desktop d;
    const auto avi = readFile(programFolder() + names::kGenerationAnimation);
    ASSERT_TRUE(avi);
    const AviFrames frames = readAviFrames(*avi);
    ASSERT_GE(frames.frames.size(), 2u);
    EXPECT_NE(frames.frames[0], frames.frames[1]) << "the frames differ";
    EXPECT_EQ(frames.intervalMs, 125);

    std::uint8_t stop = 0;
    TfmStopMakebook window(stop);
    window.show();
    EXPECT_TRUE(window.playsFile());
    EXPECT_EQ(window.windowTitle(), "正在生成....");
    const int first = window.frame();
    QTest::qWait(400);
    EXPECT_NE(window.frame(), first) << "the animation moves";

    d.ui.answers = {Answer::No};
    window.stopButton()->click();
    EXPECT_EQ(stop, 0);
    EXPECT_TRUE(window.isVisible());
    d.ui.answers = {Answer::Yes};
    window.stopButton()->click();
    EXPECT_EQ(stop, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(d.ui.texts(), (std::vector<std::string>{"是否终止生成？", "是否终止生成？"}));
}

TEST(StopWindow, DamagedAnimationFilesGiveNoFramesAndTheWindowDrawsItsOwn) {
    Desktop d;
    const std::string avi = readFile(programFolder() + names::kGenerationAnimation).value_or("");
    ASSERT_GT(avi.size(), 4000u);
    std::string hugeFrame = avi;
    // The first chunk's size of the header list made to run past the file.
    hugeFrame[16] = '\xff';
    hugeFrame[17] = '\xff';
    hugeFrame[18] = '\xff';
    hugeFrame[19] = '\x7f';
    for (const std::string& bad : {avi.substr(0, 11), std::string("RIFF\x10\0\0\0AVI junk", 16), hugeFrame,
                                   avi.substr(0, avi.size() / 2)}) {
        const AviFrames f = readAviFrames(bad);
        EXPECT_LT(f.frames.size(), 16u) << "no frame read past the bytes";
    }
    EXPECT_TRUE(readAviFrames(hugeFrame).frames.empty());

    writeFileAtomic(programFolder() + names::kGenerationAnimation, "not a film");
    std::uint8_t stop = 0;
    TfmStopMakebook window(stop);
    window.show();
    EXPECT_FALSE(window.playsFile());
    const int first = window.frame();
    QTest::qWait(400);
    EXPECT_NE(window.frame(), first) << "the drawn animation moves too";
}

} // namespace
} // namespace bb::shell::test
