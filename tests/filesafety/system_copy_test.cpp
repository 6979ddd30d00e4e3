// The copy of a whole file through the system's own copy, where Linux has one: wherever the
// system stops copying, or refuses to copy at all, the buffer goes on from there.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/file_services.h"
#include "dos/io_error.h"
#include "filesafety/copy_file_blocks.h"
#include "system/error_numbers.h"
#include "testing/faulty_file_system.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
namespace error_number = system::error_number;
using system::FileSystem;
using testing::Call;
using testing::ReadBytes;
using testing::ScopedFileSystem;
using testing::WriteBytes;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(i * 7 + i / 256);
  }
  return bytes;
}

class SystemCopyFixture : public ::testing::Test {
 protected:
  void SetUp() override { files_.LetCopyRangeThrough(); }
  void TearDown() override { EXPECT_EQ(dos::TakeIoError(), 0); }

  // Copies the source into a new file that takes the destination's name, as a backup is made,
  // with the watch looking on.
  CopyResult Copy(CopyWatch& watch) {
    ScopedFileSystem scope(files_);
    dos::File source;
    dos::OpenFile(source, source_.c_str(), FileSystem::Access::kRead);
    FileSystem::Status like;
    dos::InspectOpenFile(source, like);
    EXPECT_EQ(dos::TakeIoError(), 0);
    const CopyResult result = CopyFileBlocks(source, FileSystem::Access::kRead,
                                             destination_.c_str(), like, copy_, &watch);
    if (result == CopyDone) {
      CloseCopy(copy_);
    }
    dos::CloseFile(source);
    return result;
  }

  // The copy in the making, under a name of its own beside the destination.
  std::string CopyInTheMaking() const { return destination_ + ".descfix-*"; }

  std::vector<std::string> CopiesInTheMaking() const {
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch_.Root())) {
      if (const std::string name = entry.path().filename().string();
          name.find(".descfix-") != std::string::npos) {
        left.push_back(name);
      }
    }
    return left;
  }

  testing::ScratchDirectory scratch_;
  std::string source_ = scratch_.Path("FILES.BBS");
  std::string destination_ = scratch_.Path("FILES.BAK");
  testing::FaultyFileSystem files_;
  dos::BlockFile copy_;
};

// Keeps every byte it sees, and refuses a copy that holds the refused bytes, where there are any.
class KeepingWatch final : public CopyWatch {
 public:
  explicit KeepingWatch(std::string refused = "") : refused_(std::move(refused)) {}
  void See(std::string_view block) override { seen.append(block); }
  bool Refuses() const override {
    return !refused_.empty() && seen.find(refused_) != std::string::npos;
  }

  std::string seen;

 private:
  std::string refused_;
};

std::size_t Sum(const std::vector<std::size_t>& sizes) {
  std::size_t sum = 0;
  for (const std::size_t size : sizes) {
    sum += size;
  }
  return sum;
}

struct SystemCopyCase {
  std::string name;
  // The most bytes the system's first copy takes.
  std::uint64_t firstCopy;
  // Where not 0, the error of the system's copy that starts once `failingFrom` bytes are in the
  // copy.
  int error;
  std::uint64_t failingFrom;
  // The bytes that then go through the buffer.
  std::size_t buffered;
  friend std::ostream& operator<<(std::ostream& out, const SystemCopyCase& c) {
    return out << c.name;
  }
};

constexpr std::size_t kSystemCopied = 200000;

class SystemCopyTest : public SystemCopyFixture,
                       public ::testing::WithParamInterface<SystemCopyCase> {};

// Where the system stops copying, the buffer goes on from there: the copy is the source's bytes
// exactly, and the watch sees each of them once, in order, whoever copied them.
TEST_P(SystemCopyTest, CopiesEveryByteOnceWhereverTheSystemStops) {
  const SystemCopyCase& c = GetParam();
  const std::string bytes = Pattern(kSystemCopied);
  WriteBytes(source_, bytes);
  WriteBytes(destination_, "old backup");
  files_.ShortenAt({Call::kCopyRange, CopyInTheMaking()}, c.firstCopy);
  if (c.error != 0) {
    files_.FailAt({.call = Call::kCopyRange, .path = CopyInTheMaking(), .from = c.failingFrom},
                  c.error);
  }
  KeepingWatch watch;
  EXPECT_EQ(Copy(watch), CopyDone);
  EXPECT_TRUE(ReadBytes(destination_) == bytes);
  EXPECT_TRUE(watch.seen == bytes);
  EXPECT_EQ(Sum(files_.WriteSizes()), c.buffered);
  EXPECT_EQ(CopiesInTheMaking(), std::vector<std::string>{});
  EXPECT_EQ(files_.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, SystemCopyTest,
    ::testing::Values(SystemCopyCase{"InOne", kSystemCopied, 0, 0, 0},
                      SystemCopyCase{"InSteps", 5000, 0, 0, 0},
                      SystemCopyCase{"NotBuiltIn", 5000, ENOSYS, 5000, kSystemCopied - 5000},
                      SystemCopyCase{"NotOnThisVolume", 5000, EOPNOTSUPP, 5000,
                                     kSystemCopied - 5000},
                      SystemCopyCase{"NotBetweenVolumes", 5000, EXDEV, 5000, kSystemCopied - 5000},
                      SystemCopyCase{"NotForTheseFiles", 5000, EINVAL, 5000, kSystemCopied - 5000},
                      SystemCopyCase{"NotForAByte", kSystemCopied, EXDEV, 0, kSystemCopied}),
    [](const auto& info) { return info.param.name; });

TEST_F(SystemCopyFixture, ADiskThatFillsAsTheSystemCopiesIsAShortWrite) {
  WriteBytes(source_, Pattern(200000));
  WriteBytes(destination_, "old backup");
  files_.LeaveRoomFor(5000);
  KeepingWatch watch;
  EXPECT_EQ(Copy(watch), CopyShortWrite);
  EXPECT_EQ(ReadBytes(destination_), "old backup");
  EXPECT_EQ(files_.Count(Call::kWrite), 0);
  EXPECT_EQ(CopiesInTheMaking(), std::vector<std::string>{});
  EXPECT_EQ(files_.OpenHandles(), 0);
}

// The watch reads what the system copied: a copy it refuses never takes the name.
TEST_F(SystemCopyFixture, AWatchRefusesWhatTheSystemCopied) {
  WriteBytes(source_, std::string(100000, 'a') + "\x1A" + std::string(100, 'a'));
  WriteBytes(destination_, "old backup");
  KeepingWatch watch("\x1A");
  EXPECT_EQ(Copy(watch), CopyRefused);
  EXPECT_EQ(ReadBytes(destination_), "old backup");
  EXPECT_EQ(files_.Count(Call::kWrite), 0);
  EXPECT_EQ(CopiesInTheMaking(), std::vector<std::string>{});
  EXPECT_EQ(files_.OpenHandles(), 0);
}

// Another writer of the list may rewrite it once the system has copied it: the watch judges the
// bytes the copy holds, not those that came after, so that a copy it would refuse is never made.
TEST_F(SystemCopyFixture, AWatchSeesWhatTheCopyHoldsThoughTheSourceChangesAfterIt) {
  const std::string copied = std::string(100000, 'a') + "\x1A" + std::string(100, 'a');
  WriteBytes(source_, copied);
  WriteBytes(destination_, "old backup");
  // Once the system has copied it all, before its copy that finds the source's end.
  files_.BeforeCall({.call = Call::kCopyRange, .path = CopyInTheMaking(), .from = copied.size()},
                    [&] { WriteBytes(source_, std::string(copied.size(), 'b')); });
  KeepingWatch watch("\x1A");
  EXPECT_EQ(Copy(watch), CopyRefused);
  EXPECT_TRUE(watch.seen == copied);
  EXPECT_EQ(ReadBytes(destination_), "old backup");
  EXPECT_EQ(CopiesInTheMaking(), std::vector<std::string>{});
  EXPECT_EQ(files_.OpenHandles(), 0);
}

}  // namespace
}  // namespace descfix
