/*
 * Checks that a path is held whole below a fixed limit, cut at it beyond that, and split from its
 * directory correctly. The last test asks the installed file system itself, since cutting is
 * acceptable only if the cut path is refused like the whole one.
 */
#include "system/path_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "system/error_numbers.h"
#include "system/file_system.h"

namespace descfix::system {
namespace {

TEST(PathNameTest, KeepsAPathWithinTheLimitWhole) {
  for (const std::size_t length : {0u, 1u, 255u, 4095u}) {
    const std::string path(length, 'p');
    const PathName name(path);
    EXPECT_EQ(name.View(), path) << length;
    EXPECT_EQ(std::strlen(name.CString()), length);
  }
}

TEST(PathNameTest, AppendingJoinsUpToTheLimit) {
  PathName name("files.");
  name.Append("BAK");
  EXPECT_STREQ(name.CString(), "files.BAK");

  // Leaves room for two characters, so ".BAK" arrives as ".B"; after that the name is full and
  // "more" adds nothing.
  const std::string stem(PathName::kLimit - 2, 'p');
  PathName longName(stem);
  longName.Append(".BAK");
  EXPECT_EQ(longName.View(), stem + ".B");
  EXPECT_EQ(std::strlen(longName.CString()), PathName::kLimit);
  longName.Append("more");
  EXPECT_EQ(longName.View(), stem + ".B");
}

TEST(PathNameTest, TheDirectoryOfAPathKeepsItsSeparator) {
  std::vector<std::pair<const char*, const char*>> cases = {
      {"FILES.BBS", "."}, {"area/FILES.BBS", "area/"}, {"/FILES.BBS", "/"}, {"a/b/", "a/b/"}};
  // Windows has two more separators.
  if (kDirectorySeparators.find('\\') != std::string_view::npos) {
    // "C:" stays without a backslash, as it means the drive's current directory and not its root.
    cases.insert(cases.end(), {{"area\\FILES.BBS", "area\\"}, {"C:FILES.BBS", "C:"}});
  }
  for (const auto& [path, directory] : cases) {
    EXPECT_EQ(DirectoryOf(path).View(), directory) << path;
  }
}

// The cut is safe only because the operating system refuses a path of the limit's length as it
// refuses any longer one.
TEST(PathNameTest, ACutPathIsRefusedAsTheWholeOneIs) {
  FileSystem& files = Installed<FileSystem>();
  FileSystem::Status status;
  for (const std::size_t length : {PathName::kLimit, PathName::kLimit + 1, std::size_t{10'000}}) {
    std::string whole;
    while (whole.size() < length) {
      // Short parts keep each component within the usual limit for a single name, so the refusal
      // comes from the length of the whole path.
      whole += "dir/";
    }
    whole.resize(length);
    const PathName cut(whole);
    EXPECT_EQ(cut.View().size(), PathName::kLimit);
    EXPECT_EQ(files.Inspect(whole.c_str(), FileSystem::Links::kFollow, status),
              error_number::kNameTooLong);
    EXPECT_EQ(files.Inspect(cut.CString(), FileSystem::Links::kFollow, status),
              error_number::kNameTooLong)
        << length;
  }
}

}  // namespace
}  // namespace descfix::system
