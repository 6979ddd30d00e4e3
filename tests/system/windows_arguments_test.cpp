#include <gtest/gtest.h>
#include <windows.h>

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

std::wstring Wide(const std::string& narrow) {
  return fs::path(narrow).wstring();
}

TEST(WindowsArgumentsTest, AreTakenFromTheWideCommandLineAsUtf8) {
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
  const std::vector<std::pair<std::string, SystemOption>> cases = {
      {"/?", SystemOption::kHelp},         {"-?", SystemOption::kHelp},
      {"/H", SystemOption::kHelp},         {"/help", SystemOption::kHelp},
      {"/Help", SystemOption::kHelp},      {"/CHECK", SystemOption::kCheck},
      {"/check", SystemOption::kCheck},    {"/VERSION", SystemOption::kVersion},
      {"/X", SystemOption::kUnknown},      {"/CHECKS", SystemOption::kUnknown},
      {"/FILES.BBS", SystemOption::kNone}, {"/", SystemOption::kNone},
      {".\\CHECK", SystemOption::kNone},   {"FILES.BBS", SystemOption::kNone},
      {"--check", SystemOption::kNone},
  };
  for (const auto& [argument, option] : cases) {
    EXPECT_EQ(SystemOptionName(argument), option) << argument;
  }
}

TEST(WindowsArgumentsTest, AWildcardStandsForTheListsItMatchesInNameOrder) {
  testing::ScratchDirectory scratch;
  for (const char* name : {"C.BBS", "a.bbs", "B.BBS", "FILES.BBSOLD", "NOTE.TXT", "HIDDEN.BBS"}) {
    WriteBytes(scratch.Path(name), "list");
  }
  SetFileAttributesW(Wide(scratch.Path("HIDDEN.BBS")).c_str(), FILE_ATTRIBUTE_HIDDEN);
  fs::create_directory(scratch.Path("DIR.BBS"));
  const std::string directory = scratch.Root() + "/";
  const std::wstring commandLine = L"descfix.exe \"" + Wide(directory) + L"*.BBS\" \"" +
                                   Wide(directory) + L"?.TXT\" -x* NOTE.TXT";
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
  const auto expand = [&](const char* pattern) {
    std::vector<std::string> names;
    const std::wstring commandLine = L"descfix.exe \"" + Wide(directory + pattern) + L"\"";
    for (const std::string& name : ArgumentsOf(commandLine.c_str())) {
      names.push_back(name.substr(directory.size()));
    }
    return names;
  };
  EXPECT_EQ(expand("*.*"),
            (std::vector<std::string>{"A.BBS", "AB.BBS", "ABC.B", "NOEXT", "X.Y.BBS"}));
  EXPECT_EQ(expand("?.BBS"), (std::vector<std::string>{"A.BBS"}));
  EXPECT_EQ(expand("A*B*.*B*"), (std::vector<std::string>{"AB.BBS", "ABC.B"}));
  EXPECT_EQ(expand("*.Y.*"), (std::vector<std::string>{"X.Y.BBS"}));
  EXPECT_EQ(expand("NOEXT.*"), (std::vector<std::string>{"NOEXT"}));
  EXPECT_EQ(expand("*.BB"), (std::vector<std::string>{"*.BB"}));
}

}  // namespace
}  // namespace descfix::system
