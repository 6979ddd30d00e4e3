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
// Each point is written once, a row of the table below: its part's namespace and segment, its
// name and its offset. The points are both named and listed from those rows, and the list keeps
// two from sharing one code location.
namespace descfix::check_point {

#define DESCFIX_EVERY_CHECK_POINT(POINT)                              \
  /* 0001: the conversion run. */                                     \
  POINT(conversion, 0x0001, kAfterOpenList, 0x0010)                   \
  POINT(conversion, 0x0001, kAfterCreateTemporary, 0x0020)            \
  POINT(conversion, 0x0001, kAfterAtTextEnd, 0x0030)                  \
  POINT(conversion, 0x0001, kAfterReadLine, 0x0040)                   \
  POINT(conversion, 0x0001, kAfterWriteLine, 0x0050)                  \
  POINT(conversion, 0x0001, kAfterCloseList, 0x0060)                  \
  POINT(conversion, 0x0001, kAfterCloseTemporary, 0x0070)             \
  POINT(conversion, 0x0001, kAfterDeleteTemporary, 0x0080)            \
  POINT(conversion, 0x0001, kAfterLockList, 0x00B0)                   \
  POINT(conversion, 0x0001, kAfterLockTemporaryName, 0x00C0)          \
  POINT(conversion, 0x0001, kAfterGrowingTheSummary, 0x0120)          \
  POINT(conversion, 0x0001, kAfterLookAtLeftTemporary, 0x0130)        \
  POINT(conversion, 0x0001, kAfterRemoveMark, 0x0140)                 \
  POINT(conversion, 0x0001, kAfterReleaseLookAtTheLeftover, 0x0170)   \
  POINT(conversion, 0x0001, kAfterGrowingTheNames, 0x0180)            \
  POINT(conversion, 0x0001, kAfterLockForTheLeftover, 0x0190)         \
  POINT(conversion, 0x0001, kAfterCompareWithTheBackup, 0x01A0)       \
  POINT(conversion, 0x0001, kAfterClearLeftTemporary, 0x01B0)         \
  POINT(conversion, 0x0001, kAfterReadJournal, 0x01C0)                \
  POINT(conversion, 0x0001, kAfterSumTheList, 0x01D0)                 \
  POINT(conversion, 0x0001, kAfterReadRecordedBackup, 0x01E0)         \
  /* 0002: the copy of a whole file. */                               \
  POINT(copy, 0x0002, kAfterCloseOnRefusal, 0x0010)                   \
  POINT(copy, 0x0002, kAfterRead, 0x0020)                             \
  POINT(copy, 0x0002, kAfterWrite, 0x0030)                            \
  POINT(copy, 0x0002, kAfterSourceClose, 0x0040)                      \
  POINT(copy, 0x0002, kAfterDestinationClose, 0x0050)                 \
  POINT(copy, 0x0002, kAfterFlush, 0x0060)                            \
  POINT(copy, 0x0002, kAfterCopyWithinTheSystem, 0x0070)              \
  POINT(copy, 0x0002, kAfterReadToWatch, 0x0080)                      \
  /* 0003: the list's end, read past its text. */                     \
  POINT(list_end, 0x0003, kAfterReadPastTextEnd, 0x0020)              \
  /* 0004: the check. */                                              \
  POINT(check, 0x0004, kAfterOpenList, 0x0010)                        \
  POINT(check, 0x0004, kAfterAtTextEnd, 0x0020)                       \
  POINT(check, 0x0004, kAfterReadLine, 0x0030)                        \
  POINT(check, 0x0004, kAfterCloseList, 0x0040)                       \
  POINT(check, 0x0004, kAfterOpenForTheDiff, 0x0050)                  \
  POINT(check, 0x0004, kAfterReadForTheDiff, 0x0060)                  \
  POINT(check, 0x0004, kAfterCloseForTheDiff, 0x0070)                 \
  POINT(check, 0x0004, kAfterCloseOpenedList, 0x0080)                 \
  POINT(check, 0x0004, kAfterOpenListOnce, 0x0090)                    \
  POINT(check, 0x0004, kAfterReadRestOfLine, 0x00A0)                  \
  /* 0007: the survey of a list before anything is written for it. */ \
  POINT(survey, 0x0007, kAfterOpenForTheSurvey, 0x0010)               \
  POINT(survey, 0x0007, kAfterReadForTheSurvey, 0x0020)               \
  POINT(survey, 0x0007, kAfterCloseForTheSurvey, 0x0030)              \
  /* 0005: the backup and the files of the run. */                    \
  POINT(backup, 0x0005, kAfterListStatus, 0x0010)                     \
  POINT(backup, 0x0005, kAfterGrowingTheFiles, 0x0050)                \
  POINT(backup, 0x0005, kAfterKeyingTheLists, 0x0060)                 \
  /* 0006: the copy back over the list. */                            \
  POINT(copy_back, 0x0006, kAfterExtend, 0x0010)                      \
  POINT(copy_back, 0x0006, kAfterRewind, 0x0020)                      \
  POINT(copy_back, 0x0006, kAfterListClose, 0x0030)                   \
  POINT(copy_back, 0x0006, kAfterRewindBackup, 0x0040)                \
  POINT(copy_back, 0x0006, kAfterMovingAppended, 0x0060)              \
  POINT(copy_back, 0x0006, kAfterRestoredClose, 0x0080)               \
  POINT(copy_back, 0x0006, kAfterRewindToCompare, 0x0090)             \
  POINT(copy_back, 0x0006, kAfterReadToCompare, 0x00A0)               \
  POINT(copy_back, 0x0006, kAfterCloseCompared, 0x00B0)               \
  POINT(copy_back, 0x0006, kAfterCloseConvertedCopy, 0x00C0)          \
  POINT(copy_back, 0x0006, kAfterRewindListToRestore, 0x00D0)         \
  POINT(copy_back, 0x0006, kAfterSyncList, 0x00E0)

#define DESCFIX_NAME_CHECK_POINT(part, segment, name, offset) \
  namespace part {                                            \
  inline constexpr CodeLocation name{segment, offset};        \
  }
#define DESCFIX_LIST_CHECK_POINT(part, segment, name, offset) part::name,

DESCFIX_EVERY_CHECK_POINT(DESCFIX_NAME_CHECK_POINT)
inline constexpr std::array kEveryCheckPoint = {
    DESCFIX_EVERY_CHECK_POINT(DESCFIX_LIST_CHECK_POINT)};

#undef DESCFIX_EVERY_CHECK_POINT
#undef DESCFIX_NAME_CHECK_POINT
#undef DESCFIX_LIST_CHECK_POINT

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
