// DOS file services over real files: what opens, what a read delivers, and
// the DOS numbers of the host's faults, made to happen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pc/dos/files.h"
#include "pc/dos/process.h"
#include "pc/host/run_state.h"
#include "pc/host/services.h"
#include "pc/host/settings.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_machine_for_test();
    directory = fs::temp_directory_path() / ("dos_files_" + std::to_string(::getpid()));
    fs::create_directories(directory);
    std::ofstream(directory / "seven.bin", std::ios::binary) << "1234567";
  }
  void TearDown() override {
    fs::permissions(directory, fs::perms::owner_all);
    fs::remove_all(directory);
  }
  std::string path(const std::string& name) const { return (directory / name).string(); }
  fs::path directory;
};

TEST_F(DosFiles, OpenReadCloseDeliversWhatTheFileHolds) {
  DosHandle handle = 0;
  ASSERT_EQ(dos_open(path("seven.bin"), handle), 0);
  EXPECT_GE(handle, 5);
  std::uint8_t buffer[16] = {};
  std::uint16_t delivered = 0;
  EXPECT_EQ(dos_read(handle, buffer, 16, delivered), 0);  // a short read is no error
  EXPECT_EQ(delivered, 7);
  EXPECT_EQ(buffer[6], '7');
  EXPECT_EQ(dos_close(handle), 0);
  EXPECT_EQ(dos_close(handle), DOS_INVALID_HANDLE);
}

TEST_F(DosFiles, HostFaultsGiveTheirDosNumbers) {
  fs::create_directory(directory / "a_directory");
  std::ofstream(directory / "locked.bin") << "x";
  fs::permissions(directory / "locked.bin", fs::perms::none);
  struct Case {
    std::string name;
    std::uint16_t error;
  };
  std::vector<Case> cases = {
      {"missing.pcx", DOS_FILE_NOT_FOUND},
      {"no_such_directory/picture.pcx", DOS_PATH_NOT_FOUND},
      {"seven.bin/inside", DOS_PATH_NOT_FOUND},
      {"a_directory", DOS_ACCESS_DENIED},
  };
  // Permissions do not stop root from reading.
  if (::geteuid() != 0) cases.push_back({"locked.bin", DOS_ACCESS_DENIED});
  for (const auto& c : cases) {
    DosHandle handle = 99;
    EXPECT_EQ(dos_open(path(c.name), handle), c.error) << c.name;
  }
}

TEST_F(DosFiles, TooManyOpenFilesIsErrorFour) {
  DosHandle handle = 0;
  std::vector<DosHandle> handles;
  std::uint16_t error = 0;
  while ((error = dos_open(path("seven.bin"), handle)) == 0) handles.push_back(handle);
  EXPECT_EQ(error, DOS_TOO_MANY_OPEN_FILES);
  EXPECT_EQ(handles.size(), 15U);
  for (auto h : handles) dos_close(h);
}

TEST_F(DosFiles, HeapSuppliesZeroFilledBlocksUpToItsSize) {
  Settings settings;
  settings.heap_bytes = 70000;
  install_settings(settings);
  auto* first = static_cast<std::uint8_t*>(dos_allocate(65500));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[0], 0);
  EXPECT_EQ(first[65499], 0);
  EXPECT_EQ(dos_allocate(4501), nullptr);
  void* second = dos_allocate(4500);
  EXPECT_NE(second, nullptr);
  // A program's blocks live until the process ends; the test gives them back.
  std::free(first);
  std::free(second);
}

TEST(DosErrors, UnknownHostErrorsNeverMapToZero) {
  for (int host_errno = 0; host_errno < 200; ++host_errno) {
    EXPECT_NE(dos_error_from_host(host_errno), 0) << host_errno;
  }
}

}  // namespace
}  // namespace pc
