// The journal beside a list: its lines written and synced in order, and read back strictly.
#include "filesafety/journal.h"

#include <array>
#include <charconv>

#include "dos/io_error.h"
#include "filesafety/backup.h"
#include "support/text_utilities.h"

namespace descfix {
namespace {

using system::FileSystem;

constexpr std::string_view kHeader = "descfix journal 1\n";
// Far more than a whole journal takes: anything longer is not one.
constexpr std::size_t kJournalLimit = 2048;

// A line being built, with room for the longest of them.
class Line {
 public:
  explicit Line(std::string_view word) { Word(word); }
  Line& Word(std::string_view word) {
    for (const char c : word) {
      chars_[length_++] = c;
    }
    return *this;
  }
  Line& Number(std::uint64_t value, int base = 10) {
    chars_[length_++] = ' ';
    length_ = static_cast<std::size_t>(
        std::to_chars(chars_.data() + length_, chars_.data() + chars_.size(), value, base).ptr -
        chars_.data());
    return *this;
  }
  Line& Signed(std::int64_t value) { return Number(static_cast<std::uint64_t>(value)); }
  std::string_view Ended() {
    chars_[length_++] = '\n';
    return {chars_.data(), length_};
  }

 private:
  std::array<char, 160> chars_{};
  std::size_t length_ = 0;
};

Line& Identity(Line& line, const FileSystem::Identity& identity) {
  return line.Number(identity.device).Number(identity.inode).Number(identity.inodeHigh);
}

// Reads a journal's lines one at a time, each a word and its numbers.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  // The next whole line, without its LF; false at the end or before a line cut short.
  bool NextLine(std::string_view& line) {
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) {
      return false;
    }
    line = Slice(rest_, 0, end);
    consumed_ += end + 1;
    rest_.remove_prefix(end + 1);
    return true;
  }
  std::size_t Consumed() const { return consumed_; }

 private:
  std::string_view rest_;
  std::size_t consumed_ = 0;
};

// The word of a line, and its numbers after it, each after one blank.
struct Fields {
  std::string_view word;
  std::array<std::uint64_t, 6> numbers{};
  std::size_t count = 0;
};

bool Split(std::string_view line, Fields& fields, int base) {
  const std::size_t blank = line.find(' ');
  fields.word = Slice(line, 0, blank);
  if (blank == std::string_view::npos) {
    return true;
  }
  line.remove_prefix(blank + 1);
  for (;;) {
    if (fields.count == fields.numbers.size()) {
      return false;
    }
    const auto [end, error] =
        std::from_chars(line.data(), line.data() + line.size(), fields.numbers[fields.count], base);
    if (error != std::errc() || end == line.data()) {
      return false;
    }
    ++fields.count;
    const auto used = static_cast<std::size_t>(end - line.data());
    if (used == line.size()) {
      return true;
    }
    if (line[used] != ' ') {
      return false;
    }
    line.remove_prefix(used + 1);
  }
}

FileSystem::Identity IdentityFrom(const Fields& fields) {
  return {fields.numbers[0], fields.numbers[1], fields.numbers[2]};
}

}  // namespace

system::PathName JournalPathOf(std::string_view listPath) {
  system::PathName journal(listPath);
  journal.Append(kUnfinishedMarkSuffix);
  return journal;
}

JournalRecord ParseJournal(std::string_view bytes) {
  using State = JournalRecord::State;
  JournalRecord record;
  if (!BeginsWith(bytes, kHeader)) {
    // A header cut short is a journal cut short.
    record.state = BeginsWith(kHeader, bytes) ? State::kPartial : State::kDamaged;
    return record;
  }
  Reader reader(Slice(bytes, kHeader.size()));
  Checksum sum;
  sum.Add(kHeader);
  record.state = State::kDamaged;
  std::string_view line;
  while (reader.NextLine(line)) {
    Fields fields;
    const bool staging = BeginsWith(line, "staging ");
    if (!Split(line, fields, staging ? 16 : 10)) {
      return record;
    }
    if (fields.word == "list" && fields.count == 6 && !record.listFound) {
      record.listFound = true;
      record.list.identity = IdentityFrom(fields);
      record.list.size = fields.numbers[3];
      record.list.modified = static_cast<std::int64_t>(fields.numbers[4]);
      record.list.changed = static_cast<std::int64_t>(fields.numbers[5]);
    } else if (staging && fields.count == 1 && fields.numbers[0] <= UINT32_MAX &&
               record.listFound && !record.backupMade &&
               record.stagingCount < record.staging.size()) {
      record.staging[record.stagingCount++] = static_cast<std::uint32_t>(fields.numbers[0]);
    } else if (fields.word == "backup" && fields.count == 5 && record.listFound &&
               !record.backupMade) {
      record.backupMade = true;
      record.backup = IdentityFrom(fields);
      record.backupSize = fields.numbers[3];
      record.backupChecksum = fields.numbers[4];
    } else if (fields.word == "end" && fields.count == 1 && record.backupMade &&
               fields.numbers[0] == sum.Value() &&
               reader.Consumed() + kHeader.size() == bytes.size()) {
      record.state = State::kWhole;
      return record;
    } else {
      return record;
    }
    sum.Add(line);
    sum.Add("\n");
  }
  // What is left is a line cut short, or nothing.
  record.state = State::kPartial;
  return record;
}

dos::Made Journal::Begin(const ListFile& list, const FileSystem::Status& found) {
  path_ = JournalPathOf(list.path.View());
  name_ = list.Beside(path_);
  const dos::Made made =
      dos::CreateNewBlockFile(file_, name_, {FileSystem::Creation::Kind::kPrivate, {}});
  if (made != dos::Made::kYes || dos::PendingIoError() != 0) {
    return made;
  }
  // Locked before a byte is in it: a run that finds it, of any account that may open it, leaves
  // it to this run. Only a run of this account, or root's, can have locked it first.
  if (dos::LockOpenFile(file_.Underlying()) == dos::Locked::kByAnother) {
    return dos::Made::kNameTaken;
  }
  Put(kHeader);
  Line listLine("list");
  Identity(listLine, found.identity)
      .Number(found.size)
      .Signed(found.modified)
      .Signed(found.changed);
  Put(listLine.Ended());
  dos::FlushBlocks(file_);
  return dos::Made::kYes;
}

void Journal::Making(std::uint32_t randomPart) {
  Line staging("staging");
  Put(staging.Number(randomPart, 16).Ended());
  // Handed to the file system before the copy is made, so that a kill keeps it.
  dos::FlushBlocks(file_);
}

bool Journal::Seal(const FileSystem::Identity& backup, std::uint64_t size, std::uint64_t checksum) {
  Line made("backup");
  Identity(made, backup).Number(size).Number(checksum);
  Put(made.Ended());
  Line end("end");
  Put(end.Number(sum_.Value()).Ended());
  return dos::FlushBlocks(file_) && dos::PendingIoError() == 0 &&
         dos::SyncContents(file_) == dos::Synced::kYes;
}

void Journal::Delete() {
  dos::DeleteBlockFile(file_, name_);
  if (dos::PendingIoError() == dos::dos_code::kFileNotFound) {
    dos::TakeIoError();
  }
}

void Journal::Close() {
  dos::CloseBlockFile(file_);
}

void Journal::Put(std::string_view line) {
  sum_.Add(line);
  dos::WriteBlock(file_, line.data(), line.size());
}

JournalRecord ReadJournal(const dos::File& file) {
  dos::BlockFile journal;
  dos::ReopenBlockFile(journal, file, FileSystem::Access::kRead);
  std::array<char, kJournalLimit + 1> bytes;
  std::size_t length = 0;
  while (length < bytes.size()) {
    const std::size_t delivered =
        dos::ReadBlock(journal, bytes.data() + length, bytes.size() - length);
    if (delivered == 0) {
      break;
    }
    length += delivered;
  }
  dos::CloseBlockFile(journal);
  return length > kJournalLimit ? JournalRecord{} : ParseJournal({bytes.data(), length});
}

}  // namespace descfix
