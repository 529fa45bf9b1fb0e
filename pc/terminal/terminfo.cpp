#include "pc/terminal/terminfo.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace pc::terminal {
namespace {

constexpr int LEGACY_MAGIC = 0432;     // 16-bit numbers
constexpr int EXTENDED_MAGIC = 01036;  // 32-bit numbers
constexpr int HEADER_BYTES = 12;       // six little-endian 16-bit numbers
constexpr int BCE_INDEX = 28;          // "bce" among the standard boolean capabilities
// A compiled entry is a few kilobytes; anything much larger is no entry.
constexpr std::size_t LARGEST_ENTRY = 65536;

int short_at(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// Read through the C library's files, as the rest of the machine's host
// side does: a C++ stream here would bring the stream and locale library
// into the programs, and its start-up into every run.
std::optional<std::string> read_entry(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return std::nullopt;
  std::string bytes(LARGEST_ENTRY, '\0');
  bytes.resize(std::fread(bytes.data(), 1, LARGEST_ENTRY, file));
  std::fclose(file);
  return bytes;
}

}  // namespace

std::optional<bool> back_colour_erase_of(std::string_view entry) {
  if (entry.size() < HEADER_BYTES) return std::nullopt;
  const int magic = short_at(entry, 0);
  if (magic != LEGACY_MAGIC && magic != EXTENDED_MAGIC) return std::nullopt;
  const int names_bytes = short_at(entry, 2);
  const int booleans = short_at(entry, 4);
  if (names_bytes >= 0x8000 || booleans >= 0x8000) return std::nullopt;
  const auto flags_at = static_cast<std::size_t>(HEADER_BYTES + names_bytes);
  if (flags_at + static_cast<std::size_t>(booleans) > entry.size()) return std::nullopt;
  if (booleans <= BCE_INDEX) return false;
  return entry[flags_at + BCE_INDEX] == 1;
}

std::optional<bool> terminfo_back_colour_erase(EnvironmentLookup environment) {
  const std::string term = environment("TERM").value_or("");
  if (term.empty() || term.find('/') != std::string::npos || term[0] == '.') return std::nullopt;
  std::vector<std::string> folders;
  if (const std::optional<std::string> own = environment("TERMINFO"); own && !own->empty())
    folders.push_back(*own);
  if (const std::optional<std::string> home = environment("HOME"); home && !home->empty())
    folders.push_back(*home + "/.terminfo");
  const std::vector<std::string> system{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  if (const std::optional<std::string> dirs = environment("TERMINFO_DIRS"); dirs && !dirs->empty()) {
    std::size_t at = 0;
    while (at <= dirs->size()) {
      const std::size_t colon = std::min(dirs->find(':', at), dirs->size());
      const std::string folder = dirs->substr(at, colon - at);
      if (folder.empty()) {
        folders.insert(folders.end(), system.begin(), system.end());
      } else {
        folders.push_back(folder);
      }
      at = colon + 1;
    }
  }
  folders.insert(folders.end(), system.begin(), system.end());
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& folder : folders) {
    for (const std::string& letter : {std::string(1, term[0]), std::string(hex)}) {
      std::string path = folder;
      path.append("/").append(letter).append("/").append(term);
      if (const std::optional<std::string> entry = read_entry(path)) {
        if (const std::optional<bool> flag = back_colour_erase_of(*entry)) return flag;
      }
    }
  }
  return std::nullopt;
}

}  // namespace pc::terminal
