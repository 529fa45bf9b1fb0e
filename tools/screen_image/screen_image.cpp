/*
 * Turns the text form of a screen image into character and attribute bytes, or into a list of
 * diagnostics, and writes such an image out as C++ source. Parser::run splits the text into lines,
 * decodes each one and hands it to take_line, which picks the keyword, legend or grid handler; the
 * current section decides what a line may be. Grid rows are stored as read and their cells checked
 * after the last line, so the legend may stand below the attribute grid. Errors gather in one list
 * while parsing goes on, and an image is built only if that list is empty.
 */
#include "tools/screen_image/screen_image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "pc/screen/cp437.h"
#include "pc/screen/utf8.h"

namespace screen_image {
namespace {

// One character of a line and its column (from 1).
struct Character {
  char32_t code = 0;
  int column = 0;
};

struct Line {
  int number = 0;
  std::vector<Character> characters;
};

// A grid row as written: the cells between its bars.
struct GridRow {
  // Kept because the cells are checked after the whole text has been read, when the source line is
  // otherwise gone.
  int line = 0;
  std::vector<Character> cells;
};

// `none` holds until the first section name; until then only blank lines, comments and section
// names are accepted.
enum class Section { none, legend, characters, attributes };

struct LegendEntry {
  std::uint8_t attribute = 0;
  // Where the letter was defined, for the message about a second definition.
  int line = 0;
};

// Holds the state of a single parse. run() moves the errors out and doesn't reset the other
// members, so each text needs a new Parser.
class Parser {
 public:
  ParseResult run(std::string_view text);

 private:
  void error(int line, int column, std::string message) {
    errors_.push_back({line, column, std::move(message)});
  }
  bool decode_line(int number, std::string_view bytes, Line& line);
  void take_line(const Line& line);
  bool take_keyword(const Line& line, std::size_t first);
  void take_legend_entry(const Line& line, std::size_t first);
  void take_grid_row(const Line& line, std::size_t first);
  void check_character_row(const GridRow& row, std::vector<std::uint8_t>& codes);
  void check_attribute_row(const GridRow& row, std::vector<std::uint8_t>& attributes);

  Section section_ = Section::none;
  // The line of each section's first heading. A missing key means the section never appeared,
  // which run() tests before it looks a line up.
  std::map<Section, int> section_lines_;
  std::map<char, LegendEntry> legend_;
  std::vector<GridRow> character_rows_;
  std::vector<GridRow> attribute_rows_;
  std::vector<Diagnostic> errors_;
};

bool is_blank(char32_t code) {
  return code == U' ' || code == U'\t';
}

// `digits` is a minimum width: hex(0xF, 2) gives "0F", while hex(0x1F600, 4) gives all five
// digits.
std::string hex(unsigned value, int digits) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%0*X", digits, value);
  return text.data();
}

// How a character is named in a message: 'x', U+0009, or '☃' (U+2603).
std::string describe(char32_t code) {
  std::string number = "U+" + hex(static_cast<unsigned>(code), 4);
  // Control characters are named by number alone, since printing them would garble the message.
  if (code < 0x20 || code == 0x7F) return number;
  if (code < 0x7F) return "'" + pc::utf8_encode(code) + "'";
  return "'" + pc::utf8_encode(code) + "' (" + number + ")";
}

// The digit's value, 0-15, or -1 for anything else; callers must test for -1 before doing
// arithmetic with it.
int hex_digit(char32_t code) {
  if (code >= U'0' && code <= U'9') return static_cast<int>(code - U'0');
  if (code >= U'A' && code <= U'F') return static_cast<int>(code - U'A') + 10;
  if (code >= U'a' && code <= U'f') return static_cast<int>(code - U'a') + 10;
  return -1;
}

bool is_legend_letter(char32_t code) {
  return (code >= U'A' && code <= U'Z') || (code >= U'a' && code <= U'z') || (code >= U'0' && code <= U'9');
}

// UTF-8 into characters; false (with the error) at the first malformed
// sequence: a stray continuation byte, a truncated or overlong sequence, a
// surrogate or a value past U+10FFFF.
bool Parser::decode_line(int number, std::string_view bytes, Line& line) {
  line.number = number;
  int column = 1;
  // `at` counts bytes and `column` counts characters: after a three-byte glyph in column 1, the
  // next character is at byte 3 but in column 2.
  for (std::size_t at = 0; at < bytes.size(); ++column) {
    const pc::Utf8Decoded decoded = pc::utf8_decode(bytes, at);
    switch (decoded.status) {
      case pc::Utf8Status::character:
        break;
      case pc::Utf8Status::bad_lead:
        error(number, column,
              "invalid UTF-8: byte " + hex(static_cast<unsigned char>(bytes[at]), 2) +
                  "h cannot start a character");
        return false;
      case pc::Utf8Status::truncated:
        error(number, column, "invalid UTF-8: the line ends inside a character");
        return false;
      case pc::Utf8Status::bad_continuation:
        // Here decoded.length is the offset from the lead byte to the offending byte, not a length
        // to skip.
        error(number, column,
              "invalid UTF-8: byte " + hex(static_cast<unsigned char>(bytes[at + decoded.length]), 2) +
                  "h does not continue a character");
        return false;
      case pc::Utf8Status::not_a_character:
        error(number, column, "invalid UTF-8: not the encoding of a character");
        return false;
    }
    line.characters.push_back({decoded.character, column});
    at += decoded.length;
  }
  return true;
}

ParseResult Parser::run(std::string_view text) {
  constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
  if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) text.remove_prefix(BYTE_ORDER_MARK.size());

  int number = 0;
  while (!text.empty()) {
    ++number;
    const auto end = text.find('\n');
    std::string_view bytes = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A CR is not a blank to is_blank, so one left in place would follow the closing bar and make
    // each grid row look unterminated.
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    Line line;
    // A line with malformed UTF-8 is dropped whole after its error; the lines after it are still
    // parsed.
    if (decode_line(number, bytes, line)) take_line(line);
  }
  const int last_line = number == 0 ? 1 : number;

  if (!section_lines_.contains(Section::characters)) {
    error(last_line, 1, "no 'characters' grid");
  } else if (character_rows_.empty()) {
    error(section_lines_[Section::characters], 1, "the 'characters' grid has no rows");
  } else if (character_rows_.size() > static_cast<std::size_t>(MAX_ROWS)) {
    // MAX_ROWS is 65535 / 160 = 409, so index 409 is the 410th row, the first one too many.
    error(character_rows_[MAX_ROWS].line, 1,
          "an image holds at most " + std::to_string(MAX_ROWS) + " rows (" +
              std::to_string(character_rows_.size()) + " here)");
  }
  // The row counts are compared only when there are character rows; without them an error has
  // already been reported above.
  if (!section_lines_.contains(Section::attributes)) {
    error(last_line, 1, "no 'attributes' grid");
  } else if (!character_rows_.empty() && attribute_rows_.size() != character_rows_.size()) {
    error(section_lines_[Section::attributes], 1,
          std::to_string(attribute_rows_.size()) + " attribute rows for " +
              std::to_string(character_rows_.size()) + " character rows");
  }

  std::vector<std::uint8_t> codes;
  for (const GridRow& row : character_rows_) check_character_row(row, codes);
  std::vector<std::uint8_t> attributes;
  for (const GridRow& row : attribute_rows_) check_attribute_row(row, attributes);

  ParseResult result;
  if (!errors_.empty()) {
    // Cell errors are found after all the line errors, so sorting restores file order. The stable
    // sort keeps errors at the same place in the order they were found.
    std::stable_sort(errors_.begin(), errors_.end(), [](const Diagnostic& a, const Diagnostic& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    result.errors = std::move(errors_);
    return result;
  }
  // With no errors, every row has 80 cells and both grids have equally many rows. So `codes` and
  // `attributes` are the same length, and indexing both with `cell` stays in range.
  Image image;
  image.rows = static_cast<int>(character_rows_.size());
  image.bytes.reserve(2 * codes.size());
  for (std::size_t cell = 0; cell < codes.size(); ++cell) {
    image.bytes.push_back(codes[cell]);
    image.bytes.push_back(attributes[cell]);
  }
  result.image = std::move(image);
  return result;
}

void Parser::take_line(const Line& line) {
  const auto& characters = line.characters;
  std::size_t first = 0;
  while (first < characters.size() && is_blank(characters[first].code)) ++first;
  // The end test must come first, since a blank line has no characters[first]. Comments are
  // dropped in every section, so '#' can't begin a legend entry.
  if (first == characters.size() || characters[first].code == U'#') return;
  if (characters[first].code == U'|') {
    take_grid_row(line, first);
  } else if (!take_keyword(line, first)) {
    if (section_ == Section::legend) {
      take_legend_entry(line, first);
    } else {
      error(line.number, characters[first].column,
            "expected 'legend', 'characters', 'attributes' or a grid row");
    }
  }
}

// A line that is exactly one of the section names.
bool Parser::take_keyword(const Line& line, std::size_t first) {
  std::size_t end = line.characters.size();
  while (end > first && is_blank(line.characters[end - 1].code)) --end;
  std::string word;
  for (std::size_t at = first; at < end; ++at) {
    // No section name has such a character, and the cast below could cut a larger code down to an
    // ASCII letter.
    if (line.characters[at].code > 0x7F) return false;
    word += static_cast<char>(line.characters[at].code);
  }
  static const std::map<std::string, Section> KEYWORDS = {
      {"legend", Section::legend}, {"characters", Section::characters}, {"attributes", Section::attributes}};
  const auto keyword = KEYWORDS.find(word);
  if (keyword == KEYWORDS.end()) return false;
  const int column = line.characters[first].column;
  if (const auto earlier = section_lines_.find(keyword->second); earlier != section_lines_.end()) {
    error(line.number, column,
          "a second '" + word + "' section (the first is on line " + std::to_string(earlier->second) + ")");
  } else {
    section_lines_[keyword->second] = line.number;
  }
  // A repeated section is entered too, so its lines are read by that section's rules and their own
  // errors are reported.
  section_ = keyword->second;
  return true;
}

// LETTER = HEX HEX, then optionally blanks and a remark.
void Parser::take_legend_entry(const Line& line, std::size_t first) {
  const auto& characters = line.characters;
  const int column = characters[first].column;
  auto fail = [&] {
    error(line.number, column, "a legend entry reads 'LETTER = HEX', for example 'F = 0F'");
  };
  const char32_t letter = characters[first].code;
  std::size_t at = first + 1;
  while (at < characters.size() && is_blank(characters[at].code)) ++at;
  if (at == characters.size() || characters[at].code != U'=') return fail();
  ++at;
  while (at < characters.size() && is_blank(characters[at].code)) ++at;
  // Both digits must exist before they are read.
  if (at + 2 > characters.size()) return fail();
  const int high = hex_digit(characters[at].code);
  const int low = hex_digit(characters[at + 1].code);
  // The digits must be followed by a blank or the end of the line: 'F = 0F white' passes, 'F =
  // 0F0' doesn't.
  if (high < 0 || low < 0 || (at + 2 < characters.size() && !is_blank(characters[at + 2].code)))
    return fail();
  // Tested after the shape, so a line that isn't an entry at all gets the format message. Passing
  // it also means the letter is ASCII and survives the cast to char.
  if (!is_legend_letter(letter)) {
    error(line.number, column, describe(letter) + " cannot stand for an attribute: use a letter or a digit");
    return;
  }
  const auto key = static_cast<char>(letter);
  if (const auto earlier = legend_.find(key); earlier != legend_.end()) {
    error(line.number, column,
          describe(letter) + " is in the legend twice (first on line " +
              std::to_string(earlier->second.line) + ")");
    return;
  }
  // 'g = 2F' stores 2 * 16 + 15 = 47. A repeated letter has returned above, so the first
  // definition stands.
  legend_[key] = {static_cast<std::uint8_t>(high * 16 + low), line.number};
}

void Parser::take_grid_row(const Line& line, std::size_t first) {
  const auto& characters = line.characters;
  if (section_ != Section::characters && section_ != Section::attributes) {
    error(line.number, characters[first].column,
          "a grid row outside the 'characters' and 'attributes' grids");
    return;
  }
  // The backward scan can't run past the start: it stops at the opening bar at the latest.
  std::size_t last = characters.size() - 1;
  while (is_blank(characters[last].code)) --last;
  // A row of the wrong shape is reported and still counted, so that the
  // grids' row counts stay comparable.
  std::size_t end = last;
  // last == first means a lone bar, which opens the row but can't also close it.
  if (last == first || characters[last].code != U'|') {
    error(line.number, characters[last].column + 1, "the row does not end with '|'");
    // With no closing bar the last non-blank character is a cell, so the range must include it;
    // for a lone bar the range is empty.
    end = last + 1;
  } else if (const auto cells = static_cast<int>(last - first - 1); cells != COLUMNS) {
    error(line.number, characters[last].column,
          "the row has " + std::to_string(cells) + " cells; a row has " + std::to_string(COLUMNS));
  }
  GridRow row{line.number,
              {characters.begin() + static_cast<std::ptrdiff_t>(first) + 1,
               characters.begin() + static_cast<std::ptrdiff_t>(end)}};
  (section_ == Section::characters ? character_rows_ : attribute_rows_).push_back(std::move(row));
}

void Parser::check_character_row(const GridRow& row, std::vector<std::uint8_t>& codes) {
  for (const Character& cell : row.cells) {
    const auto code = pc::unicode_to_cp437(cell.code);
    if (!code) {
      error(row.line, cell.column, describe(cell.code) + " is not a code page 437 character");
      // A placeholder that never reaches an image, because the error just added makes run() return
      // without one.
      codes.push_back(0);
    } else {
      codes.push_back(*code);
    }
  }
}

void Parser::check_attribute_row(const GridRow& row, std::vector<std::uint8_t>& attributes) {
  for (const Character& cell : row.cells) {
    // The range test keeps the cast from matching by accident: U+0146 cut to 8 bits would be 46h,
    // 'F'.
    const auto entry = cell.code <= 0x7F ? legend_.find(static_cast<char>(cell.code)) : legend_.end();
    if (entry == legend_.end()) {
      error(row.line, cell.column, describe(cell.code) + " is not in the legend");
      attributes.push_back(0);
    } else {
      attributes.push_back(entry->second.attribute);
    }
  }
}

}  // namespace

ParseResult parse_screen_image(std::string_view text) {
  return Parser().run(text);
}

std::string format_diagnostic(std::string_view file, const Diagnostic& diagnostic) {
  return std::string(file) + ":" + std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column) +
         ": error: " + diagnostic.message;
}

// Accepts ASCII letters, digits and underscores, with no digit first; the explicit ranges don't
// depend on the locale.
bool is_identifier(std::string_view symbol) {
  if (symbol.empty() || (symbol[0] >= '0' && symbol[0] <= '9')) return false;
  for (const char c : symbol) {
    const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return false;
  }
  return true;
}

// Expects image.bytes to hold 160 bytes for each of image.rows, as parsed images do; the loops
// index it without checking.
std::string emit_cpp(const Image& image, std::string_view symbol, std::string_view source_name) {
  constexpr int CELLS_PER_LINE = 16;
  std::string out;
  out += "// Generated by screen_image_compiler from " + std::string(source_name) +
         ": edit that file, not this one.\n";
  out += "#include <cstdint>\n\n#include \"console/display.h\"\n\nnamespace {\n\n";
  out += "// " + std::to_string(image.rows) + " rows of " + std::to_string(COLUMNS) +
         " cells, each a character and an attribute.\n";
  out += "constexpr std::uint8_t CELLS[" + std::to_string(image.bytes.size()) + "] = {\n";
  for (int row = 0; row < image.rows; ++row) {
    out += "    // row " + std::to_string(row + 1) + "\n";
    for (int cell = 0; cell < COLUMNS; ++cell) {
      if (cell % CELLS_PER_LINE == 0) out += "   ";
      // Two bytes a cell: row 1, cell 3 starts at 160 + 6 = 166.
      const auto at = static_cast<std::size_t>(row * BYTES_PER_ROW + 2 * cell);
      out += " 0x" + hex(image.bytes[at], 2) + ", 0x" + hex(image.bytes[at + 1], 2) + ",";
      // 16 divides 80, so a row fills exactly five lines and ends with a newline before the next
      // row's comment.
      if (cell % CELLS_PER_LINE == CELLS_PER_LINE - 1) out += "\n";
    }
  }
  out += "};\n\n}  // namespace\n\n";
  // A const at namespace scope has internal linkage in C++; declaring it extern first lets other
  // sources link to the symbol.
  out += "extern const ScreenImage " + std::string(symbol) + ";\n";
  out += "const ScreenImage " + std::string(symbol) + " = {CELLS, sizeof CELLS};\n";
  return out;
}

}  // namespace screen_image
