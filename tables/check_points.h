// The table of the run's check points: the code locations that its run-time error reports name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace descfix {

// Where a check is made, shown in the run-time error report: each check point has its own.
struct CodeLocation {
  std::uint16_t segment;
  std::uint16_t offset;
  friend constexpr bool operator==(const CodeLocation&, const CodeLocation&) = default;
};

}  // namespace descfix

// Every check point of the run: where it looks for a failed file operation, as the run-time
// error report names it, a segment for each part of the run and an offset for each check in it.
// Each point is its own: the table of them all below keeps two from sharing one.
namespace descfix::check_point {

// 0001: the conversion run.
namespace conversion {
inline constexpr CodeLocation kAfterOpenList{0x0001, 0x0010};
inline constexpr CodeLocation kAfterCreateTemporary{0x0001, 0x0020};
inline constexpr CodeLocation kAfterAtTextEnd{0x0001, 0x0030};
inline constexpr CodeLocation kAfterReadLine{0x0001, 0x0040};
inline constexpr CodeLocation kAfterWriteLine{0x0001, 0x0050};
inline constexpr CodeLocation kAfterCloseList{0x0001, 0x0060};
inline constexpr CodeLocation kAfterCloseTemporary{0x0001, 0x0070};
inline constexpr CodeLocation kAfterDeleteTemporary{0x0001, 0x0080};
inline constexpr CodeLocation kAfterLockList{0x0001, 0x00B0};
inline constexpr CodeLocation kAfterLockTemporaryName{0x0001, 0x00C0};
inline constexpr CodeLocation kAfterReleaseListLock{0x0001, 0x00D0};
inline constexpr CodeLocation kAfterReleaseTemporaryNameLock{0x0001, 0x00E0};
inline constexpr CodeLocation kAfterSyncTemporary{0x0001, 0x00F0};
inline constexpr CodeLocation kAfterSyncTemporaryRemoval{0x0001, 0x0100};
inline constexpr CodeLocation kAfterCloseRemovedTemporary{0x0001, 0x0110};
inline constexpr CodeLocation kAfterGrowingTheSummary{0x0001, 0x0120};
inline constexpr CodeLocation kAfterLookAtLeftTemporary{0x0001, 0x0130};
inline constexpr CodeLocation kAfterRemoveMark{0x0001, 0x0140};
inline constexpr CodeLocation kAfterCloseMark{0x0001, 0x0150};
inline constexpr CodeLocation kAfterSyncMarkRemoval{0x0001, 0x0160};
inline constexpr CodeLocation kAfterReleaseLookAtTheLeftover{0x0001, 0x0170};
inline constexpr CodeLocation kAfterGrowingTheNames{0x0001, 0x0180};
inline constexpr CodeLocation kAfterLockForTheLeftover{0x0001, 0x0190};
}  // namespace conversion

// 0002: the copy of a whole file.
namespace copy {
inline constexpr CodeLocation kAfterCloseOnRefusal{0x0002, 0x0010};
inline constexpr CodeLocation kAfterRead{0x0002, 0x0020};
inline constexpr CodeLocation kAfterWrite{0x0002, 0x0030};
inline constexpr CodeLocation kAfterSourceClose{0x0002, 0x0040};
inline constexpr CodeLocation kAfterDestinationClose{0x0002, 0x0050};
inline constexpr CodeLocation kAfterFlush{0x0002, 0x0060};
}  // namespace copy

// 0003: the list's end, read past its text.
namespace list_end {
inline constexpr CodeLocation kAfterReadPastTextEnd{0x0003, 0x0020};
}  // namespace list_end

// 0004: the check.
namespace check {
inline constexpr CodeLocation kAfterOpenList{0x0004, 0x0010};
inline constexpr CodeLocation kAfterAtTextEnd{0x0004, 0x0020};
inline constexpr CodeLocation kAfterReadLine{0x0004, 0x0030};
inline constexpr CodeLocation kAfterCloseList{0x0004, 0x0040};
inline constexpr CodeLocation kAfterOpenForTheDiff{0x0004, 0x0050};
inline constexpr CodeLocation kAfterReadForTheDiff{0x0004, 0x0060};
inline constexpr CodeLocation kAfterCloseForTheDiff{0x0004, 0x0070};
inline constexpr CodeLocation kAfterCloseOpenedList{0x0004, 0x0080};
inline constexpr CodeLocation kAfterOpenListOnce{0x0004, 0x0090};
inline constexpr CodeLocation kAfterReadRestOfLine{0x0004, 0x00A0};
}  // namespace check

// 0007: the survey of a list before anything is written for it.
namespace survey {
inline constexpr CodeLocation kAfterOpenForTheSurvey{0x0007, 0x0010};
inline constexpr CodeLocation kAfterReadForTheSurvey{0x0007, 0x0020};
inline constexpr CodeLocation kAfterCloseForTheSurvey{0x0007, 0x0030};
}  // namespace survey

// 0005: the backup and the files of the run.
namespace backup {
inline constexpr CodeLocation kAfterListStatus{0x0005, 0x0010};
inline constexpr CodeLocation kAfterGrowingTheFiles{0x0005, 0x0050};
inline constexpr CodeLocation kAfterKeyingTheLists{0x0005, 0x0060};
}  // namespace backup

// 0006: the copy back over the list.
namespace copy_back {
inline constexpr CodeLocation kAfterExtend{0x0006, 0x0010};
inline constexpr CodeLocation kAfterRewind{0x0006, 0x0020};
inline constexpr CodeLocation kAfterListClose{0x0006, 0x0030};
inline constexpr CodeLocation kAfterRewindBackup{0x0006, 0x0040};
inline constexpr CodeLocation kAfterMovingAppended{0x0006, 0x0060};
inline constexpr CodeLocation kAfterRewindBackupToRestore{0x0006, 0x0070};
inline constexpr CodeLocation kAfterRestoredClose{0x0006, 0x0080};
inline constexpr CodeLocation kAfterRewindToCompare{0x0006, 0x0090};
inline constexpr CodeLocation kAfterReadToCompare{0x0006, 0x00A0};
inline constexpr CodeLocation kAfterCloseCompared{0x0006, 0x00B0};
inline constexpr CodeLocation kAfterCloseConvertedCopy{0x0006, 0x00C0};
inline constexpr CodeLocation kAfterRewindListToRestore{0x0006, 0x00D0};
}  // namespace copy_back

inline constexpr std::array kEveryCheckPoint = {
    conversion::kAfterOpenList,
    conversion::kAfterCreateTemporary,
    conversion::kAfterAtTextEnd,
    conversion::kAfterReadLine,
    conversion::kAfterWriteLine,
    conversion::kAfterCloseList,
    conversion::kAfterCloseTemporary,
    conversion::kAfterDeleteTemporary,
    conversion::kAfterLockList,
    conversion::kAfterLockTemporaryName,
    conversion::kAfterReleaseListLock,
    conversion::kAfterReleaseTemporaryNameLock,
    conversion::kAfterSyncTemporary,
    conversion::kAfterSyncTemporaryRemoval,
    conversion::kAfterCloseRemovedTemporary,
    conversion::kAfterGrowingTheSummary,
    conversion::kAfterLookAtLeftTemporary,
    conversion::kAfterRemoveMark,
    conversion::kAfterCloseMark,
    conversion::kAfterSyncMarkRemoval,
    conversion::kAfterReleaseLookAtTheLeftover,
    conversion::kAfterGrowingTheNames,
    conversion::kAfterLockForTheLeftover,
    copy::kAfterCloseOnRefusal,
    copy::kAfterRead,
    copy::kAfterWrite,
    copy::kAfterSourceClose,
    copy::kAfterDestinationClose,
    copy::kAfterFlush,
    list_end::kAfterReadPastTextEnd,
    check::kAfterOpenList,
    check::kAfterAtTextEnd,
    check::kAfterReadLine,
    check::kAfterCloseList,
    check::kAfterOpenForTheDiff,
    check::kAfterReadForTheDiff,
    check::kAfterCloseForTheDiff,
    check::kAfterCloseOpenedList,
    check::kAfterOpenListOnce,
    check::kAfterReadRestOfLine,
    backup::kAfterListStatus,
    backup::kAfterGrowingTheFiles,
    backup::kAfterKeyingTheLists,
    copy_back::kAfterExtend,
    copy_back::kAfterRewind,
    copy_back::kAfterListClose,
    copy_back::kAfterRewindBackup,
    copy_back::kAfterMovingAppended,
    copy_back::kAfterRewindBackupToRestore,
    copy_back::kAfterRestoredClose,
    copy_back::kAfterRewindToCompare,
    copy_back::kAfterReadToCompare,
    copy_back::kAfterCloseCompared,
    copy_back::kAfterCloseConvertedCopy,
    copy_back::kAfterRewindListToRestore,
    survey::kAfterOpenForTheSurvey,
    survey::kAfterReadForTheSurvey,
    survey::kAfterCloseForTheSurvey,
};

constexpr bool AllApart(const decltype(kEveryCheckPoint)& points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      if (points[i] == points[j]) {
        return false;
      }
    }
  }
  return true;
}
static_assert(AllApart(kEveryCheckPoint), "two check points share a code location");

}  // namespace descfix::check_point
