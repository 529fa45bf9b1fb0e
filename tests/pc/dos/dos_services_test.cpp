// DOS file services over real files: what opens, what a read delivers, and
// the DOS numbers of the host's faults, made to happen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos/files.h"
#include "pc/dos/process.h"
#include "pc/host/records/trace.h"
#include "pc/host/run/run_state.h"
#include "pc/host/run/settings.h"
#include "pc/host/services/services.h"
#include "pc/machine/machine.h"
#include "pc/screen/cp437.h"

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

// The program's names are CP437, the host's UTF-8: `café.pcx` typed at the
// prompt (82h for é) opens the host's café.pcx, directories too; the trace
// names the file as the program gave it.
TEST_F(DosFiles, NamesTypedInCp437OpenTheHostsFilesOfTheSameCharacters) {
  fs::create_directory(directory / "r\u00e9sum\u00e9");
  std::ofstream(directory / "caf\u00e9.pcx", std::ios::binary) << "accent";
  std::ofstream(directory / "r\u00e9sum\u00e9" / "\u00c4rger \u00df \u00bd.pcx", std::ios::binary)
      << "umlaut";
  std::string error;
  ASSERT_TRUE(trace_open(path("trace.txt"), error)) << error;
  struct Case {
    std::string name;  // as the program gives it
    std::uint16_t error;
    std::string content;
  };
  const std::vector<Case> cases = {
      {path("caf\x82.pcx"), 0, "accent"},
      {path("r\x82sum\x82/\x8Erger \xE1 \xAB.pcx"), 0, "umlaut"},
      {path("caf\xC3\xA9.pcx"), DOS_FILE_NOT_FOUND, ""},  // the UTF-8 bytes are two CP437 characters
      {path("r\x82sum\x82/missing.pcx"), DOS_FILE_NOT_FOUND, ""},
      {path("r\x8Asum\x8A/missing.pcx"), DOS_PATH_NOT_FOUND, ""},  // è, not é
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosHandle handle = 0;
    ASSERT_EQ(dos_open(c.name, handle), c.error);
    if (c.error != 0) continue;
    std::uint8_t buffer[16] = {};
    std::uint16_t delivered = 0;
    EXPECT_EQ(dos_read(handle, buffer, 16, delivered), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), delivered), c.content);
    EXPECT_EQ(dos_close(handle), 0);
  }
  trace_close();
  std::ifstream trace(path("trace.txt"));
  const std::string traced((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
  EXPECT_NE(traced.find(" file-open \"" + path("caf\\x82.pcx") + "\" 0\n"), std::string::npos) << traced;
}

TEST(DosFileNames, Cp437AndUtf8BothWays) {
  // Every code on its own: ASCII as it is, 80h-FFh as its character, and back.
  for (int code = 1; code < 256; ++code) {
    const std::string dos(1, static_cast<char>(code));
    const std::string host = host_file_name(dos);
    EXPECT_EQ(host, code < 0x80 ? dos : cp437_to_utf8(static_cast<std::uint8_t>(code))) << code;
    EXPECT_EQ(dos_file_name(host), dos) << code;
  }
  EXPECT_EQ(host_file_name("samples/plasma.pcx"), "samples/plasma.pcx");
  EXPECT_EQ(host_file_name("caf\x82 \x9B\xE0\xFF.pcx"), "caf\u00e9 \u00a2\u03b1\u00a0.pcx");
  // Host names the program cannot give: characters CP437 does not have, a
  // glyph of the control codes (01h is a code, not the smiley), bytes that
  // are no UTF-8 (a name in another encoding), one cut short.
  for (const std::string host : {"\u65e5\u672c.pcx", "\u263a.pcx", "caf\xE9.pcx", "caf\xC3"}) {
    EXPECT_EQ(dos_file_name(host), std::nullopt) << host;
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
