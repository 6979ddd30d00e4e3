// The walk of a path on Linux: which symbolic links on the way it follows, by whom they are owned
// and where they lie, and what it makes of a chain of them.
#include "system/posix_path_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "system/error_numbers.h"
#include "testing/scratch_directory.h"

namespace descfix::system {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherAccount = 65534;

// A link LINK to a file in a directory `holder` of the given owner and mode, the link of the
// given owner: followed, or refused as a link of another account.
struct LinkCase {
  std::string name;
  uid_t holderOwner;
  mode_t holderMode;
  uid_t linkOwner;
  bool followed;
  friend std::ostream& operator<<(std::ostream& out, const LinkCase& c) { return out << c.name; }
};

class LinkRuleTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkRuleTest, FollowsOnlyALinkNoOtherAccountControls) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root may give links and directories to another account";
  }
  testing::ScratchDirectory work;
  testing::WriteBytes(work.Path("TARGET"), "a list\r\n");
  const std::string holder = work.Path("holder");
  ASSERT_EQ(mkdir(holder.c_str(), 0700), 0);
  fs::create_symlink("../TARGET", holder + "/LINK");
  ASSERT_EQ(lchown((holder + "/LINK").c_str(), GetParam().linkOwner, GetParam().linkOwner), 0);
  ASSERT_EQ(chown(holder.c_str(), GetParam().holderOwner, GetParam().holderOwner), 0);
  ASSERT_EQ(chmod(holder.c_str(), GetParam().holderMode), 0);
  struct stat target {};
  ASSERT_EQ(stat(work.Path("TARGET").c_str(), &target), 0);
  // At the last part, and as a directory on the way.
  for (const std::string& path : {holder + "/LINK", holder + "/LINK/../TARGET"}) {
    struct stat reached {};
    const int walked = StatAt(AT_FDCWD, path.c_str(), true, reached);
    if (path.ends_with("/LINK/../TARGET")) {
      // The link leads to a file, so no part can follow it.
      EXPECT_EQ(walked, GetParam().followed ? ENOTDIR : error_number::kLinkOfAnother) << path;
      continue;
    }
    EXPECT_EQ(walked, GetParam().followed ? 0 : error_number::kLinkOfAnother) << path;
    if (walked == 0) {
      EXPECT_EQ(reached.st_ino, target.st_ino);
    }
  }
  // Not followed at the last part, the link is itself, whoever owns it.
  struct stat itself {};
  EXPECT_EQ(StatAt(AT_FDCWD, (holder + "/LINK").c_str(), false, itself), 0);
  EXPECT_TRUE(S_ISLNK(itself.st_mode));
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkRuleTest,
    ::testing::Values(LinkCase{"RootsInRootsDirectory", 0, 0755, 0, true},
                      LinkCase{"AnothersInRootsDirectory", 0, 0755, kOtherAccount, false},
                      LinkCase{"RootsInADirectoryOthersWrite", 0, 0777, 0, false},
                      LinkCase{"RootsInADirectoryItsGroupWrites", 0, 0775, 0, false},
                      LinkCase{"RootsInAnothersDirectory", kOtherAccount, 0755, 0, false},
                      LinkCase{"RootsInRootsStickyDirectory", 0, 01777, 0, true},
                      LinkCase{"AnothersInItsOwnStickyDirectory", kOtherAccount, 01777,
                               kOtherAccount, false},
                      LinkCase{"RootsInAnothersStickyDirectory", kOtherAccount, 01777, 0, false}),
    [](const auto& info) { return info.param.name; });

// A chain of links, each leading to the next, is followed to its end, and one that comes back to
// itself is refused as too many links, as the system refuses it.
TEST(PathWalkTest, FollowsAChainAndRefusesALoop) {
  testing::ScratchDirectory work;
  testing::WriteBytes(work.Path("TARGET"), "a list\r\n");
  fs::create_symlink("TARGET", work.Path("C"));
  fs::create_symlink(work.Path("C"), work.Path("B"));
  fs::create_symlink("./B", work.Path("A"));
  fs::create_symlink("LOOP", work.Path("LOOP"));
  struct stat target {};
  struct stat reached {};
  ASSERT_EQ(stat(work.Path("TARGET").c_str(), &target), 0);
  ASSERT_EQ(StatAt(AT_FDCWD, work.Path("A").c_str(), true, reached), 0);
  EXPECT_EQ(reached.st_ino, target.st_ino);
  EXPECT_EQ(StatAt(AT_FDCWD, work.Path("LOOP").c_str(), true, reached), ELOOP);
  EXPECT_EQ(StatAt(AT_FDCWD, work.Path("MISSING/FILES.BBS").c_str(), true, reached), ENOENT);
  EXPECT_EQ(StatAt(AT_FDCWD, work.Path("TARGET/FILES.BBS").c_str(), true, reached), ENOTDIR);
}

}  // namespace
}  // namespace descfix::system
