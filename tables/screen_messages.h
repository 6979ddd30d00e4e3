// The table of every text the run's screen shows.
#pragma once

#include <string_view>

namespace descfix {

// Every text the run's screen shows, as it shows it (its spelling included); a list's name or a
// count goes where a message is cut in two.
inline constexpr std::string_view kTitleText =
    "DESCFIX - Rewrites File list to properly wrap under ProBoard(tm)";
// The usage line, for a command line that names no list.
inline constexpr std::string_view kUsageLine = "Usage: DESCFIX <filename>";
inline constexpr std::string_view kMakingBackup = " Making Backup: ";
inline constexpr std::string_view kBackupArrow = " --> ";
inline constexpr std::string_view kProcessingFile = " Processing File: ";
inline constexpr std::string_view kProcessingLine = " Processing Line: ";
inline constexpr std::string_view kFinished = " Finished: ";
inline constexpr std::string_view kChecked = " Checked: ";
inline constexpr std::string_view kLineRead = " line read, ";
inline constexpr std::string_view kLinesRead = " lines read, ";
inline constexpr std::string_view kRewritten = " rewritten.";
inline constexpr std::string_view kLeftAsItWas = " rewritten.. list left as it was.";
inline constexpr std::string_view kWouldBeRewritten = " would be rewritten.";

// What refuses a list, or the run, after the name it is about where it names one.
inline constexpr std::string_view kDoesNotExist = " Dosen't Exist!";
inline constexpr std::string_view kNotARegularFile = " is not a regular file!";
inline constexpr std::string_view kCannotBeLookedAt = " cannot be looked at.. list not changed!";
inline constexpr std::string_view kInUseByAnotherRun = " is in use by another run!";
inline constexpr std::string_view kInUseByAnotherProgram = " is in use by another program!";
inline constexpr std::string_view kIsTheTemporaryFile = " is the temporary file!";
inline constexpr std::string_view kIsItsOwnBackup = " would be its own backup.. list not changed!";
inline constexpr std::string_view kCannotBeMadeHere = " cannot be made in the current directory!";
inline constexpr std::string_view kIsReadOnly = " is read-only.. list not changed!";
inline constexpr std::string_view kLeftByAnUnfinishedRun =
    " is left by an unfinished run, which a conversion finishes first!";
inline constexpr std::string_view kErrorMakingBackup = "Error Making Backup!";
inline constexpr std::string_view kChangedDuringTheRun =
    " changed during the run.. list not rewritten!";
inline constexpr std::string_view kChangedAfterItWasWritten =
    " changed during the run.. check the list and its .BAK!";
inline constexpr std::string_view kCopyBackNotRestored =
    "Error Copying TempFile.. Restore .BAK file!";
inline constexpr std::string_view kCopyBackRestored =
    "Error Copying TempFile.. list restored from .BAK file!";
inline constexpr std::string_view kCopyBackNotWritten =
    "Error Copying TempFile.. list not changed!";
// What an unfinished run left beside a list: " A is completed from its backup B.", or the list,
// its backup or the journal changed since.
inline constexpr std::string_view kCompletedFromItsBackup = " is completed from its backup ";
inline constexpr std::string_view kChangedAfterAnUnfinishedRun =
    " changed since an unfinished run.. see its .BAK and journal!";
inline constexpr std::string_view kEndOfNotice = ".";
inline constexpr std::string_view kUnixLineEnds = " has Unix line ends.. list not changed!";
inline constexpr std::string_view kTextAfterTheEndMark =
    " has text after its end-of-file mark.. list not changed!";
inline constexpr std::string_view kHasAHole =
    " is not a text list: it has a hole.. list not changed!";
inline constexpr std::string_view kThroughALinkOfAnother =
    " is reached through another account's link.. list not changed!";
inline constexpr std::string_view kOtherNamesOfAnother =
    " is hard-linked, not its directory owner's.. list not changed!";
inline constexpr std::string_view kNeedsMoreRoom =
    " needs more room than its disk has.. list not changed!";
// Two lists that would harm each other: "A and B are one file!", "B is the backup of A!",
// "A and B would share the backup X!".
inline constexpr std::string_view kAnd = " and ";
inline constexpr std::string_view kAreOneFile = " are one file!";
inline constexpr std::string_view kIsTheBackupOf = " is the backup of ";
inline constexpr std::string_view kWouldShareTheBackup = " would share the backup ";
inline constexpr std::string_view kEndOfMessage = "!";

}  // namespace descfix
