/*
 * Checks that SharedFile::open locks a file against other processes in the way its share mode
 * names. Edit excludes every other open, and View admits only other View opens. Because the locks
 * are meant to act between processes, the cross-process cases are tried in a forked child whose
 * exit code reports the result. The tests also cover a refusal inside one process, which reports
 * its reason, and replaceContents, which must keep the lock on the rewritten file and leave no
 * scratch file behind.
 */
#include "platform/files/share_lock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bb::files {
namespace {

// Runs `attempt` in a child process and returns whether the open succeeded there.
bool openInOtherProcess(const std::string& path, ShareMode mode) {
    // The child uses _exit so it skips the atexit handlers and stdio flushing it inherited from
    // the test process; its exit code is the only result it reports.
    pid_t pid = fork();
    if (pid == 0) _exit(SharedFile::open(path, mode) ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that ends through a signal, or with any nonzero code, counts as a refused open.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SharedFile, ModesExcludeOtherProcessesAsWindowsShareModesDo) {
    test::TempDir dir;
    const std::string path = dir / "userfile.ls";
    test::writeBytes(path, "tree");
    // Each case holds one mode in this process and tries the other mode in a child; only View
    // against View may be shared.
    struct Case { ShareMode held; ShareMode other; bool allowed; };
    const Case cases[] = {
        {ShareMode::Edit, ShareMode::Edit, false},
        {ShareMode::Edit, ShareMode::View, false},
        {ShareMode::View, ShareMode::View, true},
        {ShareMode::View, ShareMode::Edit, false},
    };
    for (const auto& c : cases) {
        auto held = SharedFile::open(path, c.held);
        ASSERT_TRUE(held);
        EXPECT_EQ(openInOtherProcess(path, c.other), c.allowed);
        // After close the lock is gone, so the same attempt has to succeed in a child.
        held->close();
        EXPECT_TRUE(openInOtherProcess(path, c.other)) << "released after close";
    }
}

TEST(SharedFile, ExcludedOpenInTheSameProcessIsRefusedWithAReason) {
    test::TempDir dir;
    const std::string path = dir / "t.ls";
    test::writeBytes(path, "x");
    auto held = SharedFile::open(path, ShareMode::Edit);
    ASSERT_TRUE(held);
    std::string error;
    // Inside one process an excluded open is refused too; the optional error string says the file
    // is "in use".
    EXPECT_FALSE(SharedFile::open(path, ShareMode::View, &error));
    EXPECT_NE(error.find("in use"), std::string::npos);
    // Opening a file that does not exist fails, and the error string names that file.
    EXPECT_FALSE(SharedFile::open(dir / "missing.ls", ShareMode::View, &error));
    EXPECT_NE(error.find("missing.ls"), std::string::npos);
}

TEST(SharedFile, ReplaceContentsKeepsTheLockAndLeavesNoScratchFile) {
    test::TempDir dir;
    const std::string path = dir / "t.ls";
    test::writeBytes(path, "old");
    auto held = SharedFile::open(path, ShareMode::Edit);
    ASSERT_TRUE(held);
    // The contents are swapped while the Edit handle stays open; both the handle and a plain read
    // see the new text.
    held->replaceContents("new content");
    EXPECT_EQ(held->readAll(), "new content");
    EXPECT_EQ(*readFile(path), "new content");
    // The rewritten file is still locked, so a View open in another process fails.
    EXPECT_FALSE(openInOtherProcess(path, ShareMode::View)) << "the new file is held too";
    // The scratch file with the ".~new" suffix must be gone once replaceContents returns.
    EXPECT_FALSE(fileExists(path + ".~new"));

    auto viewer = SharedFile::open(dir / "v.ls", ShareMode::Edit, nullptr, true);
    ASSERT_TRUE(viewer);
    // Releasing the Edit handle makes room for the View open below.
    held.reset();
    auto view = SharedFile::open(path, ShareMode::View);
    ASSERT_TRUE(view);
    // A View handle refuses replaceContents with runtime_error, and the file keeps its previous
    // contents.
    EXPECT_THROW(view->replaceContents("x"), std::runtime_error);
    EXPECT_EQ(*readFile(path), "new content");
}

} // namespace
} // namespace bb::files
