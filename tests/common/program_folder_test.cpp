/*
 * Tests the program-folder helpers. These cover fixed paths under the folder, choosing the
 * template library from the settings file, and wordVersion clamping. They also cover opening help,
 * picking a free temporary document, numbering free names, copying over a file and sweeping a
 * folder tree. The fixture sets the program folder before each test and clears it after. It routes
 * messages and desktop opens to a RecorderUi through ScopedUi so tests can inspect them.
 */
#include "common/program_folder.h"
#include "common/ini.h"
#include "support/recorder_ui.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace bb {
namespace {

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override { setProgramFolder(dir.path()); }
    // Clearing the global folder keeps the next test from inheriting this one's path.
    void TearDown() override { setProgramFolder(""); }
    test::TempDir dir;
    test::RecorderUi recorder;
    // Declared after recorder because members are built in declaration order: the recorder must
    // exist before ScopedUi takes it.
    ScopedUi scoped{recorder};
};

TEST_F(ProgramFolderTest, ProgramFolderEndsWithTheSeparator) {
    EXPECT_EQ(programFolder(), dir.path());
    EXPECT_EQ(programFolder().back(), kSep);
    EXPECT_EQ(settingsFilePath(), dir / "QmBookini.ini");
    EXPECT_EQ(helpFilePath(), dir / "help/Qoram标书制作说明书.chm");
    setProgramFolder("");
    EXPECT_EQ(programFolder().back(), kSep); // the executable's own folder
}

TEST_F(ProgramFolderTest, ChoosesTheTemplateLibraryFolder) {
    // No settings file: default folder, no warning.
    EXPECT_EQ(readTemplateLibraryPath(), std::make_pair(false, std::string("-1")));
    EXPECT_EQ(chooseTemplateLibraryFolder(), dir / "模板库/");
    EXPECT_TRUE(recorder.events.empty());

    // An entry naming an existing file: that file's folder, whatever its name.
    test::writeBytes(dir / "lib/other.mdb", "x");
    writeTemplateLibraryPath(dir / "lib/other.mdb");
    EXPECT_EQ(chooseTemplateLibraryFolder(), dir / "lib/");
    EXPECT_TRUE(recorder.events.empty());

    // An entry naming a missing file: one warning, then the default.
    writeTemplateLibraryPath(dir / "gone/模板库.mdb");
    EXPECT_EQ(chooseTemplateLibraryFolder(), dir / "模板库/");
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].text, "没有发现指定的模板库，将使用默认模板库！");
    EXPECT_EQ(recorder.events[0].caption, "警告");
    EXPECT_EQ(recorder.events[0].icon, MessageIcon::Warning);

    // The entry is stored in code page 936 under its fixed section and key.
    EXPECT_EQ(IniFile::load(settingsFilePath()).get("MobanDbcFilename", "MobanDbcFilename", ""),
              dir / "gone/模板库.mdb");
}

TEST(WordVersion, AboveElevenIsStoredAsTwelve) {
    struct Case { int reported; int stored; };
    // 16 is stored as 12; 12, 11 and 9 pass through unchanged.
    for (Case c : {Case{16, 12}, Case{12, 12}, Case{11, 11}, Case{9, 9}}) {
        setWordVersion(c.reported);
        EXPECT_EQ(wordVersion(), c.stored) << c.reported;
    }
}

TEST_F(ProgramFolderTest, HelpOpensTheHtmlManualThenTheHelpFile) {
    // Neither there: said, nothing handed to the desktop.
    openHelp();
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].kind, test::UiEvent::Kind::Message);
    EXPECT_EQ(recorder.events[0].text, "帮助文件不能打开！\n" + helpFilePath());
    recorder.events.clear();

    // With only the help file present, it is handed to the desktop instead of a message.
    test::writeBytes(helpFilePath(), "chm");
    openHelp();
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].kind, test::UiEvent::Kind::OpenWithDesktop);
    EXPECT_EQ(recorder.events[0].text, helpFilePath());
    recorder.events.clear();

    test::writeBytes(dir / "help/index.html", "<html></html>");
    // Once help/index.html exists it becomes the manual path and is preferred over the help file.
    EXPECT_EQ(helpManualPath(), dir / "help/index.html");
    openHelp();
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].kind, test::UiEvent::Kind::OpenWithDesktop);
    EXPECT_EQ(recorder.events[0].text, helpManualPath());
}

TEST_F(ProgramFolderTest, TemporaryDocumentSkipsAHeldFile) {
    // With nothing present the unnumbered name comes first.
    EXPECT_EQ(tempDocumentPath(), dir / "booktmp.doc");

    // Present but free: deleted and reused.
    test::writeBytes(dir / "booktmp.doc", "old");
    EXPECT_EQ(tempDocumentPath(), dir / "booktmp.doc");
    EXPECT_FALSE(fileExists(dir / "booktmp.doc"));

    // Held open under a lock (as the word processor holds it): next number.
    test::writeBytes(dir / "booktmp.doc", "held");
    test::writeBytes(dir / "booktmp1.doc", "held too");
    std::vector<int> fds;
    for (const char* name : {"booktmp.doc", "booktmp1.doc"}) {
        // Each file gets an open-file-description write lock over the whole file (l_start and
        // l_len are zero). tempDocumentPath sees both files as held and moves past 1 to 2, leaving
        // the held file in place.
        int fd = ::open((dir / name).c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        fds.push_back(fd);
    }
    EXPECT_EQ(tempDocumentPath(), dir / "booktmp2.doc");
    EXPECT_TRUE(fileExists(dir / "booktmp.doc"));
    // Closing the descriptors releases the locks.
    for (int fd : fds) ::close(fd);
}

TEST_F(ProgramFolderTest, NumberedFreeNameStartsAtOne) {
    struct Case { std::vector<std::string> present; std::string in; std::string out; int n; };
    const Case cases[] = {
        {{}, "a/x.ini", "a/x1.ini", 1},                      // unnumbered name never returned
        {{"a/x.ini", "a/x1.ini", "a/x2.ini"}, "a/x.ini", "a/x3.ini", 3},
        {{"a/noext1"}, "a/noext", "a/noext2", 2},
        {{}, "a/b.c/name", "a/b.c/name1", 1},               // a dot in a folder is no extension
    };
    // Each case gets its own folder so one case's files do not shift another's numbers.
    for (const auto& c : cases) {
        test::TempDir local;
        for (const auto& p : c.present) test::writeBytes(local / p, "");
        std::string path = local / c.in;
        // Returns the number and rewrites path in place. In the second case x.ini, x1 and x2
        // exist, so it returns 3 and path becomes a/x3.ini.
        EXPECT_EQ(numberedFreeName(path), c.n) << c.in;
        EXPECT_EQ(path, local / c.out);
    }
}

TEST_F(ProgramFolderTest, CopyReplacing) {
    test::writeBytes(dir / "target", "keep me");
    // A missing source gives -1 and leaves the target as it was.
    EXPECT_EQ(copyFileReplacing(dir / "missing", dir / "target"), -1);
    EXPECT_EQ(*readFile(dir / "target"), "keep me");

    test::writeBytes(dir / "source", "new");
    EXPECT_EQ(copyFileReplacing(dir / "source", dir / "target"), 0);
    EXPECT_EQ(*readFile(dir / "target"), "new");
    // A target inside a missing folder also gives -1.
    EXPECT_EQ(copyFileReplacing(dir / "source", dir / "no/such/folder/t"), -1);
}

TEST_F(ProgramFolderTest, SweepFolderModes) {
    auto makeTree = [&](const std::string& root) {
        test::writeBytes(root + "a.txt", "1");
        test::writeBytes(root + "sub/b.txt", "2");
        test::writeBytes(root + "sub/deeper/c.txt", "3");
    };
    // Mode 0 only lists, mode 1 deletes the files but keeps the folders, and mode 2 deletes files,
    // folders and the root. Every mode lists the same files and folders.
    for (int mode : {0, 1, 2}) {
        std::string root = dir / ("m" + std::to_string(mode) + "/");
        makeTree(root);
        TextList files, folders;
        // Reset so the count below covers only this sweep, which must yield to the event loop at
        // least three times.
        recorder.processEventsCalls = 0;
        sweepFolder(root, mode, files, folders);
        // Sorted because the sweep's order is not checked.
        std::sort(files.begin(), files.end());
        std::sort(folders.begin(), folders.end());
        EXPECT_EQ(files, (TextList{root + "a.txt", root + "sub/b.txt", root + "sub/deeper/c.txt"})) << mode;
        // Folders are listed with a trailing separator, and the root itself is not listed.
        EXPECT_EQ(folders, (TextList{root + "sub/", root + "sub/deeper/"})) << mode;
        EXPECT_GE(recorder.processEventsCalls, 3);
        EXPECT_EQ(fileExists(root + "sub/deeper/c.txt"), mode == 0) << mode;
        EXPECT_EQ(folderExists(root + "sub/deeper"), mode != 2) << mode;
        EXPECT_EQ(folderExists(root), mode != 2) << mode;
    }
    TextList files, folders;
    sweepFolder(dir / "does-not-exist/", 2, files, folders); // ends quietly
    EXPECT_TRUE(files.empty());
}

} // namespace
} // namespace bb
