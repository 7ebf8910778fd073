// The running book is found, so that its content folder is left alone.
#include "bookmaker/book_running.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "app/exit_confirmation.h"
#include "framework/system/instance.h"
#include "tests/files/temp_folder.h"

namespace {

TEST(BookRunning, ALockHeldOnTheLockFileIsSeenWithoutTakingOne) {
  files_test::TempFolder root;
  const std::string lockFile = root.Make("content/test.dat");
  EXPECT_FALSE(bookmaker::FileIsLocked(lockFile));
  EXPECT_FALSE(bookmaker::FileIsLocked(root / "content/none.dat"));
  const int fd = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(bookmaker::FileIsLocked(lockFile));
  EXPECT_TRUE(bookmaker::BookIsRunning(root / "content"));
  // Looking took nothing: a second lock is refused only by the one held.
  flock(fd, LOCK_UN);
  const int again = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(flock(again, LOCK_EX | LOCK_NB), 0);
  close(again);
  close(fd);
  EXPECT_FALSE(bookmaker::FileIsLocked(lockFile));
}

TEST(BookRunning, ABookAnsweringToItsTitleOnAnyDisplayIsRunning) {
  files_test::TempFolder runtime;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  EXPECT_FALSE(bookmaker::BookIsRunning(runtime / "content"));
  // Looking makes no folder.
  EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
  fw::PublishTitle("user0-:7", "Another window");
  EXPECT_FALSE(bookmaker::BookIsRunning(runtime / "content"));
  fw::PublishTitle("user0-:7", app::kBookTitle);
  EXPECT_TRUE(bookmaker::BookIsRunning(runtime / "content"));
  fw::WithdrawTitle(app::kBookTitle);
  EXPECT_FALSE(bookmaker::BookIsRunning(runtime / "content"));
  fw::WithdrawTitle("Another window");
  if (saved) {
    setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
