#include "filesafety/backup.h"

#include "filesafety/copy_file_blocks.h"
#include "filesafety/refusal.h"
#include "platform/file_services.h"
#include "support/screen_writer.h"
#include "support/text_utilities.h"

namespace descfix {
std::string BackupName(std::string_view listPath) {
  const std::size_t nameStart = listPath.find_last_of("/\\:") + 1;  // npos + 1 is 0
  const std::size_t dot = listPath.rfind('.');
  if (dot == std::string_view::npos || dot < nameStart) {
    return std::string(listPath) + ".BAK";
  }
  return std::string(listPath.substr(0, dot + 1)) + "BAK";
}

bool FileExists(const std::string& path) {
  return platform::EntryExists(path.c_str());
}

void MakeBackup(const std::string& listPath, const Text& listName) {
  if (!FileExists(listPath)) {
    RefuseRun(5, listName + Text(" Dosen't Exist!"));
  }
  const std::string backupPath = BackupName(listPath);
  ShowMessage(2, 6,
              Text(" Making Backup: ") + listName + Text(" --> ") + UpperText(Text(backupPath)));
  if (CopyFileBlocks(listPath.c_str(), backupPath.c_str()) != CopyDone) {
    RefuseRun(5, Text("Error Making Backup!"));
  }
}

}  // namespace descfix
