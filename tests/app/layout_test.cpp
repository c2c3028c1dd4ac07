/*
 * Checks that laying out a program folder creates each fixed name, folders and files alike, with
 * real content whose leading bytes match its kind. It also checks that laying it out again creates
 * nothing and leaves files already there untouched.
 */
#include "common/program_folder.h"
#include "layout/program_layout.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace bb {
namespace {

TEST(ProgramLayout, HoldsEveryFixedNameWithRealDefaultData) {
    test::TempDir dir;
    // A Chinese folder name makes the layout work through a non-ASCII path.
    const std::string folder = dir / "程序";
    auto report = layoutProgramFolder(folder);
    const std::string root = withSeparator(folder);
    for (const auto& name : fixedNames()) {
        // A fixed name ending in the separator is a folder; any other name is a file.
        bool present = name.back() == kSep ? folderExists(root + name) : fileExists(root + name);
        EXPECT_TRUE(present) << name;
    }
    // The files are what their names say, not placeholders.
    struct Case { std::string name; std::string magic; std::size_t at; };
    const Case cases[] = {
        {names::kSplashPicture, "\xFF\xD8\xFF", 0},
        {names::kGenerationAnimation, "RIFF", 0},
        {names::kGenerationAnimation, "AVI ", 8},
        {names::kHelpFolder + names::kHelpFile, "ITSF", 0},
        {names::kHelpFolder + names::kHelpManual, "<!DOCTYPE html>", 0},  // what "帮助" opens
    };
    for (const auto& c : cases) {
        auto bytes = readFile(root + c.name);
        ASSERT_TRUE(bytes) << c.name;
        // Compares the bytes at offset `at`, so one file can be checked at two places, as the
        // animation is at 0 and 8.
        EXPECT_EQ(bytes->substr(c.at, c.magic.size()), c.magic) << c.name;
    }
    EXPECT_TRUE(report.kept.empty());
}

TEST(ProgramLayout, RunningAgainKeepsWhatIsThere) {
    test::TempDir dir;
    layoutProgramFolder(dir.path());
    test::writeBytes(dir / "QmStart.jpg", "the user's own picture");
    test::writeBytes(dir / "userfile/mine.txt", "user data");
    auto report = layoutProgramFolder(dir.path());
    EXPECT_TRUE(report.created.empty());
    EXPECT_EQ(*readFile(dir / "QmStart.jpg"), "the user's own picture");
    EXPECT_EQ(*readFile(dir / "userfile/mine.txt"), "user data");
}

} // namespace
} // namespace bb
