#include "screen/row_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/path_name.h"

namespace descfix::screen {
namespace {

// A name as the row shows it when it fits.
std::string AsShown(std::string name) {
  if (system::kNamesIgnoreCase) {
    for (char& ch : name) {
      ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
  }
  return name;
}

struct RowCase {
  std::string name;
  std::vector<RowPart> parts;
  std::string shown;
};

Text RowOf(const std::vector<RowPart>& parts) {
  switch (parts.size()) {
    case 2:
      return RowText(2, {parts[0], parts[1]});
    case 4:
      return RowText(2, {parts[0], parts[1], parts[2], parts[3]});
    default:
      return RowText(2, {parts[0]});
  }
}

TEST(RowTextTest, KeepsEveryRowWithinItsColumnsAndCutsANameAtItsStart) {
  // The parts hold views of the names, which live here.
  const std::string longName = "very/long/path/to/the/area/" + std::string(100, 'p') + "/FILES.BBS";
  const std::string x61(61, 'X');
  const std::string x62(62, 'X');
  const std::string a100(100, 'A');
  const std::string b100(100, 'B');
  const std::vector<RowCase> cases = {
      {"FixedTextAlone", {{" Processing Line: "}}, " Processing Line: "},
      {"ANameThatFits",
       {{" Processing File: "}, Name("area1/files.bbs")},
       " Processing File: " + AsShown("area1/files.bbs")},
      // 79 columns from column 2: the fixed text takes 18 of them, the name the other 61.
      {"ANameOneTooLong",
       {{" Processing File: "}, Name(x62)},
       " Processing File: ..." + std::string(58, 'X')},
      {"ANameThatJustFits",
       {{" Processing File: "}, Name(x61)},
       " Processing File: " + std::string(61, 'X')},
      {"ALongPathShowsItsEnd",
       {Name(longName), {" Dosen't Exist!"}},
       "..." + AsShown(longName.substr(longName.size() - 61)) + " Dosen't Exist!"},
      // Two names share the room; a short one stays whole beside a long one.
      {"TwoLongNamesShareTheRoom",
       {{" Making Backup: "}, Name(a100), {" --> "}, Name(b100)},
       " Making Backup: ..." + std::string(26, 'A') + " --> ..." + std::string(26, 'B')},
      {"AShortNameStaysWhole",
       {{" Making Backup: "}, Name("A.BBS"), {" --> "}, Name(b100)},
       " Making Backup: A.BBS --> ..." + std::string(50, 'B')},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Text row = RowOf(c.parts);
    EXPECT_EQ(std::string(row.View()), c.shown);
    EXPECT_LE(row.Length(), 79u);
  }
}

// Where names are Unicode, the screen holds a name a character a cell, in code page 437 as DOS
// showed it, "?" for a character it lacks; a byte that is no character stays a byte. Elsewhere a
// name is bytes, and stays as it is.
TEST(RowTextTest, ANameIsHeldInCodePage437WhereNamesAreUnicode) {
  std::string acutes;
  for (int count = 0; count < 70; ++count) {
    acutes += "\xC3\xA9";
  }
  const struct {
    std::string name;
    std::string unicode;
    std::string bytes;
  } cases[] = {
      {"Caf\xC3\xA9.bbs", "CAF\x82.BBS", "Caf\xC3\xA9.bbs"},
      // A box corner, ü, Ω.
      {"\xE2\x95\x94\xC3\xBC\xCE\xA9", "\xC9\x81\xEA", "\xE2\x95\x94\xC3\xBC\xCE\xA9"},
      // Neither € nor an emoji is in code page 437.
      {"\xE2\x82\xAC\xF0\x9F\x98\x80.BBS", "??.BBS", "\xE2\x82\xAC\xF0\x9F\x98\x80.BBS"},
      {"A\xFF\x1B.BBS", "A\xFF\x1B.BBS", "A\xFF\x1B.BBS"},
      // Cut by the cells it takes, where it is held a character a cell never inside one.
      {acutes, "..." + std::string(63, '\x82'), "..." + acutes.substr(acutes.size() - 63)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Text row = RowText(14, {{" "}, Name(c.name)});
    EXPECT_EQ(std::string(row.View()), " " + (system::kNamesAreUnicode ? c.unicode : c.bytes));
  }
}

// Off the screen a name is written whole, and only text a terminal shows as it is passes as it is.
TEST(RowTextTest, AnyNameOffTheScreenSendsNoControlToTheTerminal) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"FILES.BBS", "FILES.BBS"},
      {"\xC3\xA1REA/FILES.BBS", "\xC3\xA1REA/FILES.BBS"},  // UTF-8 text stays as typed.
      {"X\x1B[2J\aY", "X←[2J•Y"},
      {"A\nB", "A◙B"},
      {"\x7F", "⌂"},
      // A C1 control, in UTF-8 and alone, an overlong form and a cut sequence are bytes.
      {"\xC2\x9B", "┬¢"},
      {"\x9B", "¢"},
      {"\xC0\xAF", "└»"},
      {"\xE2\x82", "Γé"},
      // A control of the order of a line, and a character that shows as nothing, are bytes too.
      {"a\xE2\x80\xAESBB", "aΓÇ«SBB"},
      {"a\xE2\x80\x8B"
       "b",
       "aΓÇïb"},
  };
  for (const auto& c : cases) {
    std::string out;
    PutTextOffTheScreen(c.name, [&](std::string_view part) { out.append(part); });
    EXPECT_EQ(out, c.shown) << c.shown;
  }
}

}  // namespace
}  // namespace descfix::screen
