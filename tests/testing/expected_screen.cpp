/*
 * Builds the expected text in two steps: ExpectedRows maps row numbers to lines, and
 * ExpectedScreen walks that map in rising order and fills its gaps with empty lines.
 */
#include "testing/expected_screen.h"

namespace descfix::testing {
namespace {

std::string BackupOf(const RunScreen& screen) {
  if (!screen.backup.empty()) {
    return screen.backup;
  }
  // The dot stays: "FILES.BBS" becomes "FILES.BAK". The name needs at least three letters.
  return screen.list.substr(0, screen.list.size() - 3) + "BAK";
}

}  // namespace

std::map<int, std::string> ExpectedRows(const RunScreen& screen) {
  std::map<int, std::string> rows = {{3, kTitleRow}};
  if (!screen.message.empty()) {
    rows[5] = screen.message;
  }
  if (!screen.list.empty() && screen.backupShown) {
    const std::string& list =
        screen.listBesideBackup.empty() ? screen.list : screen.listBesideBackup;
    rows[6] = "  Making Backup: " + list + " --> " + BackupOf(screen);
  }
  if (!screen.list.empty() && screen.processing) {
    rows[8] = "  Processing File: " + screen.list;
    rows[9] =
        screen.lineCount.empty() ? "  Processing Line:" : "  Processing Line:  " + screen.lineCount;
  }
  if (!screen.notice.empty()) {
    rows[11] = screen.notice;
  }
  return rows;
}

std::string ExpectedScreen(const RunScreen& screen) {
  std::string text;
  int row = 0;
  for (const auto& [number, line] : ExpectedRows(screen)) {
    // Rows 1 and 2 come out empty before the title on row 3, and row 4 before a message on row 5.
    for (++row; row < number; ++row) {
      text += "\n";
    }
    text += line + "\n";
  }
  return screen.below.empty() ? text : text + screen.below + "\n";
}

}  // namespace descfix::testing
