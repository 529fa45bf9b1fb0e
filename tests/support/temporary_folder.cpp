#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace test_support {
namespace {

namespace fs = std::filesystem;

using Folders = std::vector<std::unique_ptr<TemporaryFolder>>;

// The folders of fresh_directory and lasting_directory, by how long they last.
struct HeldFolders {
  std::mutex lock;
  Folders of_test, of_suite, of_program;
};

HeldFolders& held_folders() {
  static HeldFolders held;
  return held;
}

bool keep_failed_folders() {
  const char* value = std::getenv("PC_KEEP_FAILED_TEST_FOLDERS");
  return value != nullptr && value[0] != '\0' && std::string(value) != "0";
}

// Whether what runs now has failed: the test, else its suite, else the program.
bool failed_so_far() {
  const testing::UnitTest* tests = testing::UnitTest::GetInstance();
  if (const testing::TestInfo* test = tests->current_test_info()) return test->result()->Failed();
  if (const testing::TestSuite* suite = tests->current_test_suite()) return suite->Failed();
  return tests->Failed();
}

void release(Folders& folders) {
  Folders ending;
  {
    std::lock_guard<std::mutex> guard(held_folders().lock);
    ending.swap(folders);
  }
  ending.clear();
}

// Removes the held folders as their test, suite and program end.
class FolderRelease : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override { release(held_folders().of_test); }
  void OnTestSuiteEnd(const testing::TestSuite&) override { release(held_folders().of_suite); }
  void OnTestProgramEnd(const testing::UnitTest&) override {
    release(held_folders().of_test);
    release(held_folders().of_suite);
    release(held_folders().of_program);
  }
};

std::string hold(std::unique_ptr<TemporaryFolder> folder, bool for_program) {
  static const bool listening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FolderRelease);
    return true;
  }();
  (void)listening;
  const testing::UnitTest* tests = testing::UnitTest::GetInstance();
  HeldFolders& held = held_folders();
  std::lock_guard<std::mutex> guard(held.lock);
  Folders& folders = for_program                              ? held.of_program
                     : tests->current_test_info() != nullptr  ? held.of_test
                     : tests->current_test_suite() != nullptr ? held.of_suite
                                                              : held.of_program;
  folders.push_back(std::move(folder));
  return folders.back()->path();
}

}  // namespace

TemporaryFolder::TemporaryFolder(const std::string& tag) : owner_(::getpid()) {
  static std::atomic<int> counter{0};
  const fs::path path = fs::temp_directory_path() /
                        ("pc_test_" + tag + "_" + std::to_string(owner_) + "_" + std::to_string(counter++));
  fs::remove_all(path);
  fs::create_directories(path);
  path_ = path.string();
}

TemporaryFolder::~TemporaryFolder() {
  if (::getpid() != owner_) return;
  if (keep_failed_folders() && failed_so_far()) {
    std::fprintf(stderr, "kept %s (PC_KEEP_FAILED_TEST_FOLDERS)\n", path_.c_str());
    return;
  }
  // A folder a test made unreadable is opened up first, so that it can go;
  // each is opened before the walk goes into it.
  std::error_code ignored;
  const auto open_up = [&ignored](const fs::path& folder) {
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
  };
  open_up(path_);
  for (auto entry = fs::recursive_directory_iterator(path_, ignored);
       entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) open_up(entry->path());
  }
  fs::remove_all(path_, ignored);
}

std::string fresh_directory(const std::string& tag) {
  return hold(std::make_unique<TemporaryFolder>(tag), false);
}

std::string lasting_directory(const std::string& tag) {
  return hold(std::make_unique<TemporaryFolder>(tag), true);
}

}  // namespace test_support
