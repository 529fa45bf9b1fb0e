// Temporary folders of tests, removed when their test ends.
//
// Each has a fresh name under the tests' temporary directory (TMPDIR, else
// /tmp): pc_test_TAG_PID_N. It is removed with everything in it when it goes,
// unless the test failed and PC_KEEP_FAILED_TEST_FOLDERS is set (to anything
// but "" or "0"): then it stays, and standard error says where.
#pragma once

#include <string>

namespace test_support {

class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& tag);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }
  // A path inside the folder.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  int owner_;  // the process that made it: a child forked by a test leaves it alone
};

// A fresh temporary folder that lasts until the current test ends, then goes
// as a TemporaryFolder does. Made outside a test, it lasts until its test
// suite ends, or the test program.
std::string fresh_directory(const std::string& tag);
// The same, lasting until the test program ends: for what tests share (a run
// made once and kept for the tests that follow).
std::string lasting_directory(const std::string& tag);

}  // namespace test_support
