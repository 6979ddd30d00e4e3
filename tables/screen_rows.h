// The table of the rows and columns where the run's screen shows what it says.
#pragma once

#include <cstdint>

namespace descfix {

// Where the run's screen puts what it says: every message starts at column 2 of its row.
inline constexpr std::uint8_t kMessageColumn = 2;
inline constexpr std::uint8_t kTitleRow = 3;
// The usage line, and a list or a run refused before a backup is made.
inline constexpr std::uint8_t kRefusalRow = 5;
inline constexpr std::uint8_t kBackupRow = 6;
inline constexpr std::uint8_t kFileRow = 8;
inline constexpr std::uint8_t kLineRow = 9;
// The count of lines read, after " Processing Line: " on its row.
inline constexpr std::uint8_t kCountColumn = 21;
// The closing notice, or what refuses a list once its lines are read.
inline constexpr std::uint8_t kNoticeRow = 11;

}  // namespace descfix
