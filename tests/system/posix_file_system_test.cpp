// The file system on Linux's calls, where what a test checks is the system's own: the access a
// made file has beside its permission bits, and a file's holes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "system/file_system.h"
#include "testing/scratch_directory.h"

namespace descfix::system {
namespace {

constexpr const char* kAccessList = "system.posix_acl_access";

// The file's access list as the file system stores it; empty for none.
std::string AccessListOf(const std::string& path) {
  char list[1024];
  const ssize_t size = getxattr(path.c_str(), kAccessList, list, sizeof list);
  return size > 0 ? std::string(list, static_cast<std::size_t>(size)) : std::string();
}

bool SetAccessList(const std::string& options, const std::string& path) {
  return std::system(("setfacl " + options + " '" + path + "' 2>/dev/null").c_str()) == 0;
}

// A file made in a directory whose default access list names another account has only the
// access it is made with: a private file, and a copy in the making, which takes its source's
// access list where the source has one and else none.
struct MadeCase {
  std::string name;
  FileSystem::Creation::Kind kind;
  // setfacl's options for the source's access list; none for a source with none.
  std::string sourceAccess;
  // The permission bits the made file has.
  mode_t mode;
  friend std::ostream& operator<<(std::ostream& out, const MadeCase& c) { return out << c.name; }
};

class MadeFileAccessTest : public ::testing::TestWithParam<MadeCase> {};

TEST_P(MadeFileAccessTest, TakesNoEntryFromTheDirectorysDefault) {
  testing::ScratchDirectory work;
  const std::string source = work.Path("FILES.BBS");
  testing::WriteBytes(source, "a list\r\n");
  ASSERT_EQ(chmod(source.c_str(), 0640), 0);
  if (!SetAccessList("-d -m u:65534:rw,g::rw,o::r", work.Root()) ||
      (!GetParam().sourceAccess.empty() && !SetAccessList(GetParam().sourceAccess, source))) {
    GTEST_SKIP() << "setfacl cannot give access lists here (package acl, or the file system)";
  }
  FileSystem& files = Installed<FileSystem>();
  FileSystem::Status like;
  ASSERT_EQ(files.Inspect(source.c_str(), FileSystem::Links::kRefuse, like), 0);
  int sourceHandle = -1;
  ASSERT_EQ(files.Open(source.c_str(), FileSystem::Access::kRead, FileSystem::Links::kRefuse,
                       sourceHandle),
            0);
  const std::string made = work.Path("MADE");
  int handle = -1;
  ASSERT_EQ(files.Create(made.c_str(), {GetParam().kind, like, sourceHandle}, handle), 0);
  struct stat status {};
  ASSERT_EQ(stat(made.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, GetParam().mode);
  const std::string expected =
      GetParam().kind == FileSystem::Creation::Kind::kCopyOf ? AccessListOf(source) : "";
  EXPECT_EQ(AccessListOf(made), expected);
  EXPECT_EQ(files.Remove(made.c_str(), handle), 0);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(files.Close(sourceHandle), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MadeFileAccessTest,
    ::testing::Values(MadeCase{"Private", FileSystem::Creation::Kind::kPrivate, "", 0600},
                      MadeCase{"CopyOfAFileWithNone", FileSystem::Creation::Kind::kCopyOf, "",
                               0640},
                      MadeCase{"CopyOfAFileWithOne", FileSystem::Creation::Kind::kCopyOf,
                               "-m u:4242:r,g::-", 0640}),
    [](const auto& info) { return info.param.name; });

// A hole is found without moving the open file's place: a read after the search goes on where
// the one before it stopped. A file written to its end has none before its size.
TEST(FindHoleTest, FindsAHoleBeforeTheEndAndKeepsThePlace) {
  testing::ScratchDirectory work;
  FileSystem& files = Installed<FileSystem>();
  const std::string whole = work.Path("WHOLE.BBS");
  const std::string sparse = work.Path("SPARSE.BBS");
  testing::WriteBytes(whole, "abc");
  testing::WriteBytes(sparse, "abc");
  constexpr off_t kSparseSize = off_t{1} << 30;
  ASSERT_EQ(truncate(sparse.c_str(), kSparseSize), 0);
  for (const auto& [path, hasHole] : {std::pair{whole, false}, std::pair{sparse, true}}) {
    int handle = -1;
    ASSERT_EQ(
        files.Open(path.c_str(), FileSystem::Access::kRead, FileSystem::Links::kRefuse, handle), 0);
    char first[2] = {};
    std::size_t delivered = 0;
    ASSERT_EQ(files.Read(handle, first, sizeof first, delivered), 0);
    std::uint64_t hole = 0;
    ASSERT_EQ(files.FindHole(handle, hole), 0) << path;
    EXPECT_EQ(hole < (hasHole ? std::uint64_t{kSparseSize} : 3), hasHole) << path << " " << hole;
    char next = 0;
    ASSERT_EQ(files.Read(handle, &next, 1, delivered), 0);
    EXPECT_EQ(next, 'c') << path;
    EXPECT_EQ(files.Close(handle), 0);
  }
}

}  // namespace
}  // namespace descfix::system
