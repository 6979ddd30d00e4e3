/*
 * Checks how a Windows command line becomes the run's arguments. ArgumentsOf splits the wide line,
 * drops the program's name, turns the rest into UTF-8 and puts matching names in place of
 * wildcards; SystemOptionName tells which option a single argument stands for. The wildcard tests
 * make real files in a scratch directory and put its path in front of the pattern, so the
 * expansion searches a real disk. A pattern that matches nothing comes back as typed, which is how
 * the tests recognise a failed match.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "system/process.h"
#include "system/windows_arguments.h"
#include "testing/scratch_directory.h"

namespace descfix::system {
namespace {

namespace fs = std::filesystem;
using testing::WriteBytes;

// The narrow bytes are read in the encoding that the library uses for paths, which need not be
// UTF-8. The names that the tests add to the scratch path are plain ASCII.
std::wstring Wide(const std::string& narrow) {
  return fs::path(narrow).wstring();
}

TEST(WindowsArgumentsTest, AreTakenFromTheWideCommandLineAsUtf8) {
  // The quotes go and keep the blank inside one argument, and U+00DC becomes the two bytes C3 9C.
  // The expected literal is split after them because 'B' and 'E' are hexadecimal digits, which the
  // escape would take in.
  EXPECT_EQ(ArgumentsOf(L"descfix.exe --check \"MY FILES.BBS\" \u00DCBER.BBS"),
            (std::vector<std::string>{"--check", "MY FILES.BBS",
                                      "\xC3\x9C"
                                      "BER.BBS"}));
  EXPECT_EQ(ArgumentsOf(L"descfix.exe"), std::vector<std::string>{});
}

// "/?" asks for the help, as it asks every Windows command: it is not a pattern of one-letter
// names in the drive's root.
TEST(WindowsArgumentsTest, TheHelpSwitchStaysAsTyped) {
  EXPECT_EQ(ArgumentsOf(L"descfix.exe /? -?"), (std::vector<std::string>{"/?", "-?"}));
}

// An argument of "/" and letters, in any case, or "/?", is an option, as every Windows command
// reads one: a known one, or an unknown one, never a list.
TEST(WindowsArgumentsTest, ASlashAndLettersIsAnOption) {
  // Only FILES takes a value after a colon: "/FILES:A.TXT" is kFilesFrom, but "/CHECK:A" is no
  // option at all, nor is "/FILES2:A" with its digit. "-?" is the one form with a dash that is
  // known here; "--check" gives kNone.
  const std::vector<std::pair<std::string, SystemOption>> cases = {
      {"/?", SystemOption::kHelp},
      {"-?", SystemOption::kHelp},
      {"/H", SystemOption::kHelp},
      {"/help", SystemOption::kHelp},
      {"/Help", SystemOption::kHelp},
      {"/CHECK", SystemOption::kCheck},
      {"/check", SystemOption::kCheck},
      {"/VERSION", SystemOption::kVersion},
      {"/X", SystemOption::kUnknown},
      {"/CHECKS", SystemOption::kUnknown},
      {"/FILES.BBS", SystemOption::kNone},
      {"/", SystemOption::kNone},
      {".\\CHECK", SystemOption::kNone},
      {"FILES.BBS", SystemOption::kNone},
      {"--check", SystemOption::kNone},
      {"/v", SystemOption::kVerbose},
      {"/K", SystemOption::kKeepDate},
      {"/Q", SystemOption::kQuiet},
      {"/FILES:A.TXT", SystemOption::kFilesFrom},
      {"/files", SystemOption::kFilesFrom},
      {"/Files:", SystemOption::kFilesFrom},
      {"/CHECK:A", SystemOption::kNone},
      {"/FILES2:A", SystemOption::kNone},
  };
  for (const auto& [argument, option] : cases) {
    EXPECT_EQ(SystemOptionName(argument), option) << argument;
  }
}

TEST(WindowsArgumentsTest, AWildcardStandsForTheListsItMatchesInNameOrder) {
  testing::ScratchDirectory scratch;
  // FILES.BBSOLD can have a short 8.3 name that ends in .BBS, which Windows' own search matches
  // too; the pattern *.BBS must still leave it out.
  for (const char* name : {"C.BBS", "a.bbs", "B.BBS", "FILES.BBSOLD", "NOTE.TXT", "HIDDEN.BBS"}) {
    WriteBytes(scratch.Path(name), "list");
  }
  // The hidden file and the directory DIR.BBS both fit *.BBS by name, and neither may appear in
  // the result.
  SetFileAttributesW(Wide(scratch.Path("HIDDEN.BBS")).c_str(), FILE_ATTRIBUTE_HIDDEN);
  fs::create_directory(scratch.Path("DIR.BBS"));
  const std::string directory = scratch.Root() + "/";
  // "?.TXT" fits no file, since NOTE has four characters and `?` stands for one, so it stays as
  // typed. "-x*" and the plain NOTE.TXT also come back unchanged, each in its place in the order.
  const std::wstring commandLine = L"descfix.exe \"" + Wide(directory) + L"*.BBS\" \"" +
                                   Wide(directory) + L"?.TXT\" -x* NOTE.TXT";
  // The order disregards case: by byte values "B.BBS" would come before "a.bbs".
  EXPECT_EQ(ArgumentsOf(commandLine.c_str()),
            (std::vector<std::string>{directory + "a.bbs", directory + "B.BBS", directory + "C.BBS",
                                      directory + "?.TXT", "-x*", "NOTE.TXT"}));
}

TEST(WindowsArgumentsTest, APatternMatchesAsDosMatchedIt) {
  testing::ScratchDirectory scratch;
  for (const char* name : {"NOEXT", "A.BBS", "AB.BBS", "ABC.B", "X.Y.BBS"}) {
    WriteBytes(scratch.Path(name), "list");
  }
  const std::string directory = scratch.Root() + "/";
  // Gives the names without the directory in front. That holds for a pattern without a match as
  // well, since it comes back with the same directory before it.
  const auto expand = [&](const char* pattern) {
    std::vector<std::string> names;
    const std::wstring commandLine = L"descfix.exe \"" + Wide(directory + pattern) + L"\"";
    for (const std::string& name : ArgumentsOf(commandLine.c_str())) {
      names.push_back(name.substr(directory.size()));
    }
    return names;
  };
  // "*.*" takes in NOEXT, which has no point at all.
  EXPECT_EQ(expand("*.*"),
            (std::vector<std::string>{"A.BBS", "AB.BBS", "ABC.B", "NOEXT", "X.Y.BBS"}));
  EXPECT_EQ(expand("?.BBS"), (std::vector<std::string>{"A.BBS"}));
  // In "ABC.B" the stars stand for nothing, "C", nothing and nothing. A.BBS does not fit, because
  // no 'B' comes before its only point.
  EXPECT_EQ(expand("A*B*.*B*"), (std::vector<std::string>{"AB.BBS", "ABC.B"}));
  EXPECT_EQ(expand("*.Y.*"), (std::vector<std::string>{"X.Y.BBS"}));
  EXPECT_EQ(expand("NOEXT.*"), (std::vector<std::string>{"NOEXT"}));
  // The pattern must cover the whole name: ".BB" does not match the start of ".BBS", so the
  // pattern itself comes back.
  EXPECT_EQ(expand("*.BB"), (std::vector<std::string>{"*.BB"}));
}

// Areas below BBS, for the patterns whose directory parts hold wildcards: AREA4 is hidden,
// AREA5 is a file whose name matches as a directory's would, and BBS's parent has a list too,
// which ".." would reach.
class WildcardDirectoriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made out of name order, which a directory may keep.
    for (const char* directory :
         {"BBS", "BBS/area3", "BBS/AREA2", "BBS/AREA2/SUBA", "BBS/AREA10", "BBS/AREA1",
          "BBS/AREA1/SUBB", "BBS/AREA1/SUBA", "BBS/AREA4", "BBS/AREA4/SUBA"}) {
      fs::create_directory(scratch_.Path(directory));
    }
    for (const char* list : {"FILES.BBS", "BBS/FILES.BBS", "BBS/AREA1/FILES.BBS",
                             "BBS/AREA10/FILES.BBS", "BBS/AREA2/FILES.BBS", "BBS/area3/FILES.BBS",
                             "BBS/AREA4/FILES.BBS", "BBS/AREA1/SUBA/X.BBS", "BBS/AREA1/SUBB/Y.BBS",
                             "BBS/AREA2/SUBA/Z.BBS", "BBS/AREA4/SUBA/W.BBS", "BBS/AREA5"}) {
      WriteBytes(scratch_.Path(list), "list");
    }
    // The lists below AREA4 exist already, so they would turn up in the results if the hidden
    // directory were searched.
    SetFileAttributesW(Wide(scratch_.Path("BBS/AREA4")).c_str(), FILE_ATTRIBUTE_HIDDEN);
  }

  // The names that the pattern, below the scratch directory, stands for, without the scratch
  // directory in front.
  std::vector<std::string> Expand(const std::string& pattern) const {
    const std::string root = scratch_.Root() + "/";
    const std::wstring commandLine = L"descfix.exe \"" + Wide(root + pattern) + L"\"";
    std::vector<std::string> names;
    for (const std::string& name : ArgumentsOf(commandLine.c_str())) {
      // The search from position 0 alone succeeds only if the name begins with the root, which
      // must hold before that many characters are cut off.
      EXPECT_EQ(name.rfind(root, 0), 0u) << name;
      names.push_back(name.substr(root.size()));
    }
    return names;
  }

  testing::ScratchDirectory scratch_;
};

TEST_F(WildcardDirectoriesTest, ADirectoryPartStandsForTheDirectoriesItMatchesInNameOrder) {
  struct Case {
    const char* what;
    const char* pattern;
    std::vector<std::string> names;
  };
  // Name order goes by character, not by number, so AREA10 comes between AREA1 and AREA2. A part
  // with a wildcard takes the spelling found on the disk, as "area3" does, while a part without
  // one keeps the typed case.
  const std::vector<Case> cases = {
      {"`?` is one character; a hidden directory and a file are not descended into",
       "BBS/AREA?/FILES.BBS",
       {"BBS/AREA1/FILES.BBS", "BBS/AREA2/FILES.BBS", "BBS/area3/FILES.BBS"}},
      {"`*` is any run, without regard to case, and never \".\" or \"..\"",
       "BBS/*/FILES.BBS",
       {"BBS/AREA1/FILES.BBS", "BBS/AREA10/FILES.BBS", "BBS/AREA2/FILES.BBS",
        "BBS/area3/FILES.BBS"}},
      {"the literal parts and the separators stay as typed",
       "bbs\\AREA1*/files.bbs",
       {"bbs\\AREA1/files.bbs", "bbs\\AREA10/files.bbs"}},
      {"two levels, each in name order",
       "BBS\\AREA*\\SUB?\\*.BBS",
       {"BBS\\AREA1\\SUBA\\X.BBS", "BBS\\AREA1\\SUBB\\Y.BBS", "BBS\\AREA2\\SUBA\\Z.BBS"}},
      // Descended into, the file AREA5 would give "BBS/AREA5/../FILES.BBS", which Windows finds.
      {"a file is not descended into",
       "BBS/AREA?/../FILES.BBS",
       {"BBS/AREA1/../FILES.BBS", "BBS/AREA2/../FILES.BBS", "BBS/area3/../FILES.BBS"}},
      {"as DOS matches, \".*\" also matches a name without an extension",
       "BBS/AREA1.*/FILES.BBS",
       {"BBS/AREA1/FILES.BBS"}},
      {"no directory matches", "BBS/NONE*/FILES.BBS", {"BBS/NONE*/FILES.BBS"}},
      {"no list below the directories", "BBS/AREA?/NONE.BBS", {"BBS/AREA?/NONE.BBS"}},
      {"a directory is no list", "BBS/AREA1*", {"BBS/AREA1*"}},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(Expand(each.pattern), each.names) << each.what << ": " << each.pattern;
  }
}

// A drive and a UNC share stay in front as typed: a name relative to the drive's current
// directory keeps its drive, and the "\\?\" in front of a long name is not a part to match.
TEST_F(WildcardDirectoriesTest, ADriveOrAUncShareInFrontStaysAsTyped) {
  const std::string drive = scratch_.Root().substr(0, 2);
  // The scratch directory must lie on a drive with a letter, since its first two characters are
  // used as the drive below.
  ASSERT_EQ(drive[1], ':') << scratch_.Root();
  const fs::path startDirectory = fs::current_path();
  fs::current_path(scratch_.Path("BBS"));
  // No separator follows the colon, so the pattern is relative to the drive's current directory,
  // which is BBS at this point.
  const std::wstring relative = L"descfix.exe " + Wide(drive) + L"AREA?\\FILES.BBS";
  const std::vector<std::string> relativeNames = ArgumentsOf(relative.c_str());
  // The current directory belongs to the whole process. It is put back before the scratch
  // directory is removed, as Windows does not delete a directory that a process has as its current
  // one.
  fs::current_path(startDirectory);
  EXPECT_EQ(relativeNames,
            (std::vector<std::string>{drive + "AREA1\\FILES.BBS", drive + "AREA2\\FILES.BBS",
                                      drive + "area3\\FILES.BBS"}));

  std::wstring share = L"\\\\?\\" + Wide(scratch_.Root());
  // Behind "\\?\" Windows takes a path literally and does not read '/' as a separator, so each one
  // is turned into a backslash first.
  std::replace(share.begin(), share.end(), L'/', L'\\');
  const std::wstring unc = L"descfix.exe \"" + share + L"\\BBS\\AREA?\\FILES.BBS\"";
  const std::string narrowShare = fs::path(share).string();
  EXPECT_EQ(ArgumentsOf(unc.c_str()),
            (std::vector<std::string>{narrowShare + "\\BBS\\AREA1\\FILES.BBS",
                                      narrowShare + "\\BBS\\AREA2\\FILES.BBS",
                                      narrowShare + "\\BBS\\area3\\FILES.BBS"}));
}

}  // namespace
}  // namespace descfix::system
