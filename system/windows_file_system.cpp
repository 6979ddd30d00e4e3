// The file system on the Win32 API, with the names in wide characters.
#include "system/windows_file_system.h"

#include <windows.h>

#include <aclapi.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "system/error_numbers.h"
#include "system/path_name.h"
#include "system/wide_names.h"

namespace descfix::system {
namespace {

using Creation = FileSystem::Creation;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// 100-nanosecond intervals from 1601 to 1970.
constexpr std::int64_t kEpochInFileTime = 116'444'736'000'000'000;

// Win32 handles fit in 32 bits, so that 32- and 64-bit programs can share them.
int HandleNumber(HANDLE handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

HANDLE HandleOf(int handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

int LastError() {
  return static_cast<int>(GetLastError());
}

int Refused(HANDLE handle, int error) {
  CloseHandle(handle);
  return error;
}

// The whole path a name stands for: its own, or the name behind the path that the directory open
// as its handle has now, which nothing renames while the handle is open.
int WholePath(const FileSystem::Name& name, PathName& whole) {
  if (name.directory == FileSystem::kWorkingDirectory) {
    whole = PathName(name.path);
    return 0;
  }
  std::array<wchar_t, PathName::kLimit> wide{};
  const DWORD length = GetFinalPathNameByHandleW(
      HandleOf(name.directory), wide.data(), static_cast<DWORD>(wide.size()), FILE_NAME_NORMALIZED);
  if (length == 0) {
    return LastError();
  }
  if (length >= wide.size()) {
    return ERROR_FILENAME_EXCED_RANGE;
  }
  // The system's own form, \\?\C:\... or \\?\UNC\server\..., as a Win32 path again, which the
  // calls that take a name make whole themselves.
  const wchar_t* win32 = wide.data();
  if (std::wcsncmp(win32, L"\\\\?\\UNC\\", 8) == 0) {
    win32 += 6;
    wide[6] = L'\\';
  } else if (std::wcsncmp(win32, L"\\\\?\\", 4) == 0) {
    win32 += 4;
  }
  std::array<char, PathName::kLimit + 1> narrow{};
  if (NarrowName(win32, narrow.data(), narrow.size()) == 0) {
    return ERROR_FILENAME_EXCED_RANGE;
  }
  whole = PathName(narrow.data());
  whole.Append("\\");
  whole.Append(name.path);
  return 0;
}

// A name in wide characters, by its whole path.
class WideNameOf {
 public:
  explicit WideNameOf(const FileSystem::Name& name)
      : error_(WholePath(name, whole_)), wide_(whole_.CString()) {}
  int Error() const { return error_ != 0 ? error_ : wide_.Error(); }
  const WideName& Wide() const { return wide_; }
  const PathName& Whole() const { return whole_; }

 private:
  PathName whole_{""};
  int error_;
  WideName wide_;
};

// Another program keeps others out of a file it holds for a moment as a rule, while it adds a
// line to a list: an open refused for the sharing of another's open file is made again for up to
// two seconds before that is the answer.
constexpr ULONGLONG kSharingWaitMilliseconds = 2000;
constexpr DWORD kSharingRetryMilliseconds = 50;

template <typename OpenCall>
HANDLE WaitingOutOtherPrograms(OpenCall open) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    const HANDLE file = open();
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION ||
        GetTickCount64() - start >= kSharingWaitMilliseconds) {
      return file;
    }
    Sleep(kSharingRetryMilliseconds);
  }
}

HANDLE OpenName(const WideName& name, DWORD access, DWORD disposition, DWORD flags,
                SECURITY_ATTRIBUTES* security = nullptr) {
  return WaitingOutOtherPrograms([&] {
    return CreateFileW(name.Get(), access, kShareAll, security, disposition,
                       flags | FILE_ATTRIBUTE_NORMAL, nullptr);
  });
}

// 0 unless another program holds the open file for writing, and may change it under the run,
// after the wait: then the sharing violation of an open that lets no one else write it.
int NoWriterElsewhere(HANDLE file) {
  const HANDLE probe = WaitingOutOtherPrograms(
      [&] { return ReOpenFile(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0); });
  if (probe == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  CloseHandle(probe);
  return 0;
}

// A file on a disk, not a device, a pipe or a console, and not a directory.
bool IsRegularFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
  return GetFileType(handle) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(handle, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Windows itself holds every account to the read-only mark; checked here as well, so that it holds
// under wine too, where a Unix administrator may write anything.
bool IsReadOnly(const BY_HANDLE_FILE_INFORMATION& information) {
  return (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// What may have been planted to lead a write elsewhere: a link, or a file with another name.
bool IsLinkOrHasOtherNames(const BY_HANDLE_FILE_INFORMATION& information) {
  return (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
         information.nNumberOfLinks != 1;
}

int EmptyFile(HANDLE handle) {
  const LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    return LastError();
  }
  return 0;
}

// The run's account, as its user and as the owner it gives what it makes (an administrator's
// files belong to the Administrators group), and a protected access list that lets only the
// user in: the Windows form of a file that only its owner may read and write.
class PrivateAccess {
 public:
  PrivateAccess() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      return;
    }
    DWORD size = 0;
    ACL* const acl = reinterpret_cast<ACL*>(acl_);
    ready_ = GetTokenInformation(token, TokenUser, user_, sizeof user_, &size) &&
             InitializeAcl(acl, sizeof acl_, ACL_REVISION) &&
             AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, User()) &&
             InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
             SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
             SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    CloseHandle(token);
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
  }

  bool Ready() const { return ready_; }
  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

 private:
  PSID User() { return reinterpret_cast<TOKEN_USER*>(user_)->User.Sid; }

  alignas(8) unsigned char user_[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
  alignas(8) unsigned char acl_[sizeof(ACL) +
                                2 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE)] = {};
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ready_ = false;
};

// The run's account as a file's owner names it: its user, or the owner it gives what it makes
// (an administrator's files belong to the Administrators group). Asked of the system once.
class RunsAccount {
 public:
  static const RunsAccount& Get() {
    static const RunsAccount account;
    return account;
  }

  bool Owns(HANDLE handle) const {
    PSID fileOwner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ready_ || GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &fileOwner,
                                   nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
      return false;
    }
    const bool owns = EqualSid(fileOwner, User()) || EqualSid(fileOwner, Owner());
    LocalFree(descriptor);
    return owns;
  }

 private:
  RunsAccount() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      return;
    }
    DWORD size = 0;
    ready_ = GetTokenInformation(token, TokenUser, user_, sizeof user_, &size) &&
             GetTokenInformation(token, TokenOwner, owner_, sizeof owner_, &size);
    CloseHandle(token);
  }

  PSID User() const { return reinterpret_cast<const TOKEN_USER*>(user_)->User.Sid; }
  PSID Owner() const { return reinterpret_cast<const TOKEN_OWNER*>(owner_)->Owner; }

  alignas(8) unsigned char user_[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
  alignas(8) unsigned char owner_[sizeof(TOKEN_OWNER) + SECURITY_MAX_SID_SIZE] = {};
  bool ready_ = false;
};

int NewFile(const WideName& name, PrivateAccess& access, int& handle) {
  // A link planted at the name is opened as itself, and refused, rather than followed.
  const HANDLE file = OpenName(name, GENERIC_READ | GENERIC_WRITE | DELETE, CREATE_NEW,
                               FILE_FLAG_OPEN_REPARSE_POINT, access.Attributes());
  if (file == INVALID_HANDLE_VALUE) {
    // CREATE_NEW gives ERROR_FILE_EXISTS for a name that is taken; the other code is taken alike.
    return GetLastError() == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : LastError();
  }
  // A device's name (NUL, COM1, CON.TXT...) opens the device, which is never the file meant.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return Refused(file, ERROR_ACCESS_DENIED);
  }
  handle = HandleNumber(file);
  return 0;
}

// A copy takes the hidden and system marks of the file it copies: a list that the board keeps out
// of a directory's listing has its backup kept out too.
int TakeHiddenAndSystemMarks(HANDLE from, HANDLE to) {
  constexpr DWORD kMarks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  BY_HANDLE_FILE_INFORMATION original{};
  BY_HANDLE_FILE_INFORMATION copy{};
  if (!GetFileInformationByHandle(from, &original) || !GetFileInformationByHandle(to, &copy)) {
    return LastError();
  }
  if ((original.dwFileAttributes & kMarks) == 0) {
    return 0;
  }
  // Times of 0 are left as they are.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes =
      (copy.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL) | (original.dwFileAttributes & kMarks);
  return SetFileInformationByHandle(to, FileBasicInfo, &basic, sizeof basic) ? 0 : LastError();
}

// An open file to be rewritten is checked before it is emptied, so that a refused one is left as
// it was.
int EmptiedForRewriting(HANDLE file, int& handle) {
  if (file == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!IsRegularFile(file, information) || IsReadOnly(information)) {
    return Refused(file, ERROR_ACCESS_DENIED);
  }
  if (const int emptied = EmptyFile(file); emptied != 0) {
    return Refused(file, emptied);
  }
  handle = HandleNumber(file);
  return 0;
}

// Through the handle, so that the file removed is the one the run made, whatever another has
// put at its name: under wine a name that is a link leads a delete by name to the link's target.
int RemoveThrough(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)
             ? 0
             : LastError();
}

// What a rename may replace: nothing, or a regular file with that one name that may be written.
int ReplaceableAt(const WideName& name) {
  const HANDLE file = OpenName(name, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(error);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool replaceable = IsRegularFile(file, information) && !IsReadOnly(information) &&
                           !IsLinkOrHasOtherNames(information);
  return Refused(file, replaceable ? 0 : ERROR_ACCESS_DENIED);
}

// The rename replaces what stands at the new name with POSIX semantics where Windows has them
// (Windows 10 1607 on): the old file's name goes at once even where another program holds it open
// and lets it be deleted, as a reader of the old backup does, which the older rename refuses as
// access denied. Elsewhere the older rename, which replaces only a file that no one holds open.
int RenameReplacing(HANDLE file, FILE_RENAME_INFO& rename, DWORD size) {
  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS and FILE_RENAME_FLAG_POSIX_SEMANTICS, which the headers
  // give only to a program that needs Windows 10 1607; the flags share the first member with
  // ReplaceIfExists, which they extend.
  constexpr DWORD kRenameFlags = 0x1 | 0x2;
  // FileRenameInfoEx, which they name under the same condition.
  constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  static_assert(offsetof(FILE_RENAME_INFO, RootDirectory) >= sizeof kRenameFlags);
  std::memcpy(&rename, &kRenameFlags, sizeof kRenameFlags);
  if (SetFileInformationByHandle(file, kRenameInfoEx, &rename, size)) {
    return 0;
  }
  const DWORD error = GetLastError();
  if (error != ERROR_INVALID_PARAMETER && error != ERROR_INVALID_FUNCTION &&
      error != ERROR_NOT_SUPPORTED && error != ERROR_CALL_NOT_IMPLEMENTED) {
    return static_cast<int>(error);
  }
  std::memset(&rename, 0, offsetof(FILE_RENAME_INFO, RootDirectory));
  rename.ReplaceIfExists = TRUE;
  return SetFileInformationByHandle(file, FileRenameInfo, &rename, size) ? 0 : LastError();
}

// No Windows name holds a wildcard: a name with one, a pattern that matched nothing, names a file,
// or a directory on the way, that the system cannot find, rather than a name of the wrong form.
// 0 for a name without one; the "?" of the long-path prefix "\\?\" is none.
int WildcardNotFound(const char* path) {
  std::string_view name(path);
  if (name.starts_with("\\\\?\\")) {
    name.remove_prefix(4);
  }
  const std::size_t wildcard = name.find_first_of("*?");
  if (wildcard == std::string_view::npos) {
    return 0;
  }
  return name.find_first_of("/\\", wildcard) == std::string_view::npos ? ERROR_FILE_NOT_FOUND
                                                                       : ERROR_PATH_NOT_FOUND;
}

FileSystem::Kind KindOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& information) {
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return FileSystem::Kind::kSymbolicLink;
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return FileSystem::Kind::kDirectory;
  }
  return GetFileType(handle) == FILE_TYPE_DISK ? FileSystem::Kind::kRegular
                                               : FileSystem::Kind::kOther;
}

// The volume's serial number and the file's id: its 128-bit id where the file system gives one
// (ReFS's do not fit the older 64-bit index), else the 64-bit index.
FileSystem::Identity IdentityOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& information) {
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    std::uint64_t halves[2];
    static_assert(sizeof halves == sizeof id.FileId.Identifier);
    std::memcpy(halves, id.FileId.Identifier, sizeof halves);
    return {id.VolumeSerialNumber, halves[0], halves[1]};
  }
  return {information.dwVolumeSerialNumber,
          (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow, 0};
}

std::int64_t Nanoseconds(FILETIME time) {
  const std::int64_t ticks =
      static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  return (ticks - kEpochInFileTime) * 100;
}

}  // namespace

WindowsFileSystem::HeldLock* WindowsFileSystem::LockSlot(int handle) {
  for (HeldLock& slot : locks_) {
    if (slot.handle == handle) {
      return &slot;
    }
  }
  return nullptr;
}

namespace {

// What refuses a name to open or look at, as a list's is: one with a wildcard is a pattern that
// matched nothing (WildcardNotFound). 0 for none.
int ErrorOfANameToFind(const FileSystem::Name& path, const WideNameOf& named) {
  if (const int notFound = WildcardNotFound(path.path); notFound != 0) {
    return notFound;
  }
  return named.Error();
}

}  // namespace

int WindowsFileSystem::Open(Name path, Access access, Links links, int& handle) {
  const WideNameOf named(path);
  if (const int error = ErrorOfANameToFind(path, named); error != 0) {
    return error;
  }
  const WideName& name = named.Wide();
  const HANDLE file = OpenName(
      name, access == Access::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING,
      FILE_FLAG_SEQUENTIAL_SCAN | (links == Links::kRefuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0));
  if (file == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (links == Links::kRefuse && GetFileInformationByHandle(file, &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return Refused(file, error_number::kLinkRefused);
  }
  if (!IsRegularFile(file, information) ||
      (access == Access::kReadWrite && IsReadOnly(information))) {
    return Refused(file, ERROR_ACCESS_DENIED);
  }
  handle = HandleNumber(file);
  return 0;
}

// Without FILE_SHARE_DELETE, so that nothing renames or removes the directory while it is open;
// Windows refuses to rename a directory above it too, while a handle within is open.
int WindowsFileSystem::OpenDirectory(Name path, int& directory) {
  const WideNameOf named(path);
  if (named.Error() != 0) {
    return named.Error();
  }
  const HANDLE held =
      CreateFileW(named.Wide().Get(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(held, &information)) {
    return Refused(held, LastError());
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return Refused(held, ERROR_DIRECTORY);
  }
  directory = HandleNumber(held);
  return 0;
}

// A new open of the same file through its handle, never its name: the sharing asked for is checked
// against every other open of it, as at a first open.
int WindowsFileSystem::Duplicate(int handle, Access access, int& copy) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (access == Access::kReadWrite &&
      (!GetFileInformationByHandle(HandleOf(handle), &information) || IsReadOnly(information))) {
    return ERROR_ACCESS_DENIED;
  }
  // Every sharing, so that the open files the run holds already, a file it made and may delete
  // among them, do not refuse it; a locked list's own handle still keeps others from renaming or
  // deleting it.
  const HANDLE file = ReOpenFile(
      HandleOf(handle), access == Access::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
      kShareAll, FILE_FLAG_SEQUENTIAL_SCAN);
  if (file == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  copy = HandleNumber(file);
  return 0;
}

// Others may go on reading the file, but a writer that holds it open makes this a sharing
// violation, and none may open it to write until the handle is closed.
int WindowsFileSystem::RewriteInPlace(int handle, int& rewritten) {
  return EmptiedForRewriting(
      ReOpenFile(HandleOf(handle), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, 0), rewritten);
}

int WindowsFileSystem::Create(Name path, const Creation& creation, int& handle) {
  const WideNameOf named(path);
  if (named.Error() != 0) {
    return named.Error();
  }
  const WideName& name = named.Wide();
  PrivateAccess access;
  if (!access.Ready()) {
    return LastError();
  }
  const int created = NewFile(name, access, handle);
  if (created == 0 && creation.kind == Creation::Kind::kCopyOf) {
    RemoveUnnamedCopy(copyInTheMaking_);
    copyInTheMaking_ = handle;
    const int marked =
        creation.accessListOf < 0
            ? 0
            : TakeHiddenAndSystemMarks(HandleOf(creation.accessListOf), HandleOf(handle));
    if (marked != 0) {
      Close(handle);
      return marked;
    }
  }
  // The temporary file's name taken is refused as a file there that may not be written. What
  // stands there is not removed to make it anew: under wine a link's target would go, by name
  // or through a handle, since wine shows a Unix link as the file it leads to.
  return created == ERROR_FILE_EXISTS && (creation.kind == Creation::Kind::kPrivate ||
                                          creation.kind == Creation::Kind::kReplacing)
             ? ERROR_ACCESS_DENIED
             : created;
}

int WindowsFileSystem::Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) {
  DWORD count = 0;
  const DWORD asked = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  if (!ReadFile(HandleOf(handle), buffer, asked, &count, nullptr)) {
    if (GetLastError() != ERROR_HANDLE_EOF) {
      return LastError();
    }
    count = 0;
  }
  delivered = count;
  return 0;
}

int WindowsFileSystem::Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) {
  DWORD count = 0;
  const DWORD offered = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  if (!WriteFile(HandleOf(handle), buffer, offered, &count, nullptr)) {
    return LastError();
  }
  taken = count;
  return 0;
}

// Every copy goes through the process: the system's own copy of a whole file, CopyFileEx, cannot
// go on from where a handle stands.
int WindowsFileSystem::CopyRange(int /*from*/, int /*to*/, std::uint64_t /*count*/,
                                 std::uint64_t& /*copied*/) {
  return error_number::kNotAvailable;
}

int WindowsFileSystem::Seek(int handle, std::uint64_t offset) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(HandleOf(handle), position, nullptr, FILE_BEGIN) ? 0 : LastError();
}

int WindowsFileSystem::Extend(int handle, std::uint64_t size) {
  LARGE_INTEGER current{};
  if (!GetFileSizeEx(HandleOf(handle), &current)) {
    return LastError();
  }
  if (static_cast<std::uint64_t>(current.QuadPart) >= size) {
    return 0;
  }
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return SetFileInformationByHandle(HandleOf(handle), FileEndOfFileInfo, &end, sizeof end)
             ? 0
             : LastError();
}

int WindowsFileSystem::Sync(int handle) {
  return FlushFileBuffers(HandleOf(handle)) ? 0 : LastError();
}

int WindowsFileSystem::SetModified(int handle, std::int64_t modified) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(modified / 100 + kEpochInFileTime);
  const FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  return SetFileTime(HandleOf(handle), nullptr, nullptr, &time) ? 0 : LastError();
}

// NTFS writes a new directory entry through its journal, which flushing the directory commits.
// Only a directory opened for writing can be flushed, and not every file system flushes one:
// where it is refused as such, the entry is as safe as that file system makes it.
int WindowsFileSystem::SyncDirectory(Name path) {
  const WideNameOf named(path);
  if (named.Error() != 0) {
    return named.Error();
  }
  const WideName name(DirectoryOf(named.Whole().View()).CString());
  if (name.Error() != 0) {
    return name.Error();
  }
  const HANDLE handle =
      OpenName(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_ACCESS_DENIED ? 0 : LastError();
  }
  int error = 0;
  if (!FlushFileBuffers(handle)) {
    error = LastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION ||
        error == ERROR_INVALID_PARAMETER) {
      error = 0;
    }
  }
  CloseHandle(handle);
  return error;
}

int WindowsFileSystem::Close(int handle) {
  if (HeldLock* const slot = LockSlot(handle); slot != nullptr) {
    ReleaseMutex(HandleOf(slot->mutex));
    if (slot->mutex != handle) {
      CloseHandle(HandleOf(slot->mutex));
    }
    *slot = HeldLock{};
  }
  RemoveUnnamedCopy(handle);
  return CloseHandle(HandleOf(handle)) ? 0 : LastError();
}

// A copy in the making that is closed, or left open when the process ends, before it has its
// name goes.
void WindowsFileSystem::RemoveUnnamedCopy(int handle) {
  if (copyInTheMaking_ != -1 && copyInTheMaking_ == handle) {
    RemoveThrough(HandleOf(handle));
    copyInTheMaking_ = -1;
  }
}

int WindowsFileSystem::Remove(Name /*path*/, int handle) {
  return RemoveThrough(HandleOf(handle));
}

// Through the handle, so that the name given is the file's that was written, whatever another
// has done to its old name.
int WindowsFileSystem::Rename(int handle, Name /*from*/, Name to) {
  const WideNameOf named(to);
  if (named.Error() != 0) {
    return named.Error();
  }
  const WideName& name = named.Wide();
  if (const int replaceable = ReplaceableAt(name); replaceable != 0) {
    return replaceable;
  }
  // The rename takes the system's own form of a whole path.
  constexpr std::size_t kRoom = PathName::kLimit + 8;
  alignas(FILE_RENAME_INFO) unsigned char
      storage[sizeof(FILE_RENAME_INFO) + kRoom * sizeof(wchar_t)] = {};
  FILE_RENAME_INFO* const rename = reinterpret_cast<FILE_RENAME_INFO*>(storage);
  constexpr wchar_t kPrefix[] = L"\\??\\";
  constexpr std::size_t kPrefixLength = sizeof kPrefix / sizeof(wchar_t) - 1;
  std::memcpy(rename->FileName, kPrefix, kPrefixLength * sizeof(wchar_t));
  const DWORD length = GetFullPathNameW(name.Get(), static_cast<DWORD>(kRoom - kPrefixLength),
                                        rename->FileName + kPrefixLength, nullptr);
  if (length == 0 || length >= kRoom - kPrefixLength) {
    return length == 0 ? LastError() : ERROR_FILENAME_EXCED_RANGE;
  }
  const std::size_t nameBytes = (kPrefixLength + length) * sizeof(wchar_t);
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  if (const int renamed = RenameReplacing(HandleOf(handle), *rename,
                                          static_cast<DWORD>(sizeof(FILE_RENAME_INFO) + nameBytes));
      renamed != 0) {
    return renamed;
  }
  if (handle == copyInTheMaking_) {
    copyInTheMaking_ = -1;
  }
  return 0;
}

// A file rewritten in place is opened without letting others write it (RewriteInPlace).
int WindowsFileSystem::KeepOutWriters(int /*handle*/) {
  return 0;
}

int WindowsFileSystem::WritersKeptOut(int /*handle*/) {
  return 0;
}

namespace {

int Describe(HANDLE handle, bool ownerReadable, FileSystem::Status& status) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    status = FileSystem::Status{};
    return 0;
  }
  if (!GetFileInformationByHandle(handle, &information)) {
    return LastError();
  }
  status.identity = IdentityOf(handle, information);
  status.kind = KindOf(handle, information);
  status.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  status.modified = Nanoseconds(information.ftLastWriteTime);
  status.permissions = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  status.owner = 0;
  status.group = 0;
  status.names = information.nNumberOfLinks;
  status.ofThisAccount = ownerReadable && RunsAccount::Get().Owns(handle);
  return 0;
}

}  // namespace

int WindowsFileSystem::Inspect(Name path, Links links, Status& status) {
  const WideNameOf named(path);
  if (const int error = ErrorOfANameToFind(path, named); error != 0) {
    return error;
  }
  const WideName& name = named.Wide();
  // Directories open only with backup semantics; asking for no access reads the attributes.
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (links == Links::kRefuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  // Reading the owner takes a right of its own, which a file of another's may withhold.
  HANDLE handle = OpenName(name, READ_CONTROL, OPEN_EXISTING, flags);
  const bool ownerReadable = handle != INVALID_HANDLE_VALUE;
  if (!ownerReadable && GetLastError() == ERROR_ACCESS_DENIED) {
    handle = OpenName(name, 0, OPEN_EXISTING, flags);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  return Refused(handle, Describe(handle, ownerReadable, status));
}

int WindowsFileSystem::InspectOpen(int handle, Status& status) {
  return Describe(HandleOf(handle), true, status);
}

// The directory that the path names it in: Windows follows a link to a file at the link's
// directory, where the backup is made too.
int WindowsFileSystem::InspectHolder(Name path, Links /*links*/, Status& status) {
  const WideNameOf named(path);
  if (named.Error() != 0) {
    return named.Error();
  }
  return Inspect(DirectoryOf(named.Whole().View()).CString(), Links::kFollow, status);
}

// A sparse file's allocated ranges are not asked for: every file is taken as data to its end.
int WindowsFileSystem::FindHole(int /*handle*/, std::uint64_t& /*offset*/) {
  return ERROR_CALL_NOT_IMPLEMENTED;
}

// What the account may take, its quota counted, as Windows tells the caller.
int WindowsFileSystem::RoomOn(Name directory, Room& room) {
  const WideNameOf named(directory);
  if (named.Error() != 0) {
    return named.Error();
  }
  const WideName& name = named.Wide();
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(name.Get(), &available, nullptr, nullptr)) {
    return LastError();
  }
  Status disk;
  if (const int error = Inspect(directory, Links::kFollow, disk); error != 0) {
    return error;
  }
  room = {available.QuadPart, disk.identity.device};
  return 0;
}

// One name for one file, whatever path leads to it, in every session of the machine.
int WindowsFileSystem::HoldMutexOf(const Identity& identity, int& mutex) {
  wchar_t lockName[80];
  std::swprintf(lockName, 80, L"Global\\descfix-%016llx-%016llx%016llx",
                static_cast<unsigned long long>(identity.device),
                static_cast<unsigned long long>(identity.inodeHigh),
                static_cast<unsigned long long>(identity.inode));
  const HANDLE held = CreateMutexW(nullptr, FALSE, lockName);
  if (held == nullptr) {
    return LastError();
  }
  const DWORD waited = WaitForSingleObject(held, 0);
  if (waited == WAIT_TIMEOUT) {
    return Refused(held, ERROR_LOCK_VIOLATION);
  }
  if (waited == WAIT_FAILED) {
    return Refused(held, LastError());
  }
  mutex = HandleNumber(held);
  return 0;
}

// The file is opened first and its lock is its identity's, so that the lock and the handle are
// of one file. A directory's lock is its mutex alone.
int WindowsFileSystem::Lock(Name path, Links links, int& handle) {
  HeldLock* const free = LockSlot(-1);
  if (free == nullptr) {
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  const WideNameOf named(path);
  if (named.Error() != 0) {
    return named.Error();
  }
  const WideName& name = named.Wide();
  const HANDLE file = WaitingOutOtherPrograms([&] {
    return CreateFileW(
        name.Get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (links == Links::kRefuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
        nullptr);
  });
  if (file == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  Status status;
  if (const int described = Describe(file, true, status); described != 0) {
    return Refused(file, described);
  }
  if (status.kind == Kind::kSymbolicLink) {
    return Refused(file, error_number::kLinkRefused);
  }
  int mutex = -1;
  if (const int held = HoldMutexOf(status.identity, mutex); held != 0) {
    return Refused(file, held);
  }
  // Looked for once the lock is held, so that another run that rewrites the list, keeping writers
  // out, is never taken for another program.
  if (status.kind == Kind::kRegular) {
    if (const int written = NoWriterElsewhere(file); written != 0) {
      ReleaseMutex(HandleOf(mutex));
      CloseHandle(HandleOf(mutex));
      return Refused(file, written);
    }
  }
  if (status.kind == Kind::kDirectory) {
    CloseHandle(file);
    *free = {mutex, mutex};
  } else {
    *free = {HandleNumber(file), mutex};
  }
  handle = free->handle;
  return 0;
}

// The lock of the file's identity, as Lock takes it, held with the handle.
int WindowsFileSystem::LockOpen(int handle) {
  HeldLock* const free = LockSlot(-1);
  if (free == nullptr) {
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  Status status;
  if (const int described = Describe(HandleOf(handle), true, status); described != 0) {
    return described;
  }
  int mutex = -1;
  if (const int held = HoldMutexOf(status.identity, mutex); held != 0) {
    return held;
  }
  *free = {handle, mutex};
  return 0;
}

// Windows finds a name in either case on every volume.
bool WindowsFileSystem::FoldsCase(Name) {
  return true;
}

// The right to add a file is asked of the directory's access list, and the volume tells whether
// it may be written at all.
int WindowsFileSystem::MayCreateIn(Name directory) {
  const WideNameOf named(directory);
  if (named.Error() != 0) {
    return named.Error();
  }
  const WideName& name = named.Wide();
  const HANDLE handle = CreateFileW(name.Get(), FILE_ADD_FILE, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  DWORD flags = 0;
  const bool told =
      GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
  return Refused(handle, told && (flags & FILE_READ_ONLY_VOLUME) != 0 ? ERROR_WRITE_PROTECT : 0);
}

// Every file is emptied when it is created: nothing of what it held before lies behind what has
// been written. The locks are given up here rather than left to go with the process: under wine
// the server frees a dead process's mutex only some moments after its parent has seen it end,
// and the next run, whose directory may have the same identity by then, would find it held.
void WindowsFileSystem::PrepareForExit() {
  RemoveUnnamedCopy(copyInTheMaking_);
  for (HeldLock& lock : locks_) {
    if (lock.mutex != -1) {
      ReleaseMutex(HandleOf(lock.mutex));
      CloseHandle(HandleOf(lock.mutex));
      lock = HeldLock{};
    }
  }
}

namespace {
WindowsFileSystem realFileSystem;
}  // namespace

template <>
constinit FileSystem* Slot<FileSystem>::installed = &realFileSystem;

}  // namespace descfix::system
