/*
 * Ends the process by one path, Finish, with or without a report on standard output. StopOnIoError
 * turns a pending error code into such an end, and returns to its caller only when that code is
 * zero.
 */
#include "filesafety/run_end.h"

#include "platform/io_error.h"
#include "platform/process.h"

namespace descfix {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(Text& text, std::uint16_t value) {
  // The highest four bits go first and leading zeros stay: 0x1F gives "001F".
  for (int shift = 12; shift >= 0; shift -= 4) {
    text.Append({&kHexDigits[(value >> shift) & 0xF], 1});
  }
}

[[noreturn]] void Finish(std::uint8_t status, const Text* report) {
  if (report != nullptr) {
    platform::WriteStandardOutput(report->View());
  }
  platform::ExitProcess(status);
}

}  // namespace

void EndRun(std::uint8_t status) {
  Finish(status, nullptr);
}

void EndRun(const ErrorStop& stop) {
  const Text report = ErrorReport(stop.code, stop.where);
  Finish(static_cast<std::uint8_t>(stop.code), &report);
}

void StopOnIoError(CodeLocation where) {
  const std::uint16_t code = platform::PendingIoError();
  if (code != 0) {
    EndRun(ErrorStop{code, where});
  }
}

Text ErrorReport(std::uint16_t code, CodeLocation where) {
  Text report("Runtime error ");
  // Three digits, padded with zeros, so that code 5 reads "005" and code 162 reads "162".
  const char digits[] = {static_cast<char>('0' + code / 100 % 10),
                         static_cast<char>('0' + code / 10 % 10),
                         static_cast<char>('0' + code % 10)};
  report.Append({digits, sizeof digits});
  report.Append(" at ");
  AppendHex(report, where.segment);
  report.Append(":");
  AppendHex(report, where.offset);
  report.Append(".\r\n");
  return report;
}

}  // namespace descfix
