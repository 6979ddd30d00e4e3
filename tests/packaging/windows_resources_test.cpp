// What descfix.exe declares of itself to Windows: its version, as Explorer's Details tab reads
// it, and its manifest, which Windows reads before the program starts, through the system's own
// calls on the built program.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "testing/windows_program.h"

namespace descfix {
namespace {

using testing::BuiltProgramPath;
using testing::Wide;

TEST(WindowsResourcesTest, TheProgramCarriesItsVersion) {
  const std::wstring program = BuiltProgramPath();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  ASSERT_NE(size, 0u) << "no version resource: error " << GetLastError();
  std::vector<unsigned char> information(size);
  ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, information.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(information.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string version = DESCFIX_VERSION;
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, version);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  const struct {
    const wchar_t* name;
    std::wstring value;
  } strings[] = {{L"ProductName", L"descfix"},
                 {L"OriginalFilename", L"descfix.exe"},
                 {L"FileVersion", Wide(version)},
                 {L"ProductVersion", Wide(version)}};
  for (const auto& string : strings) {
    wchar_t* value = nullptr;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + string.name;
    ASSERT_TRUE(
        VerQueryValueW(information.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
        << "no value for its key";
    EXPECT_EQ(std::wstring(value), string.value);
  }
}

// The manifest that Windows reads at the start: long paths, every Windows from 7 on, and the
// UTF-8 code page; the program's headers declare Windows 7 as the one it needs.
TEST(WindowsResourcesTest, TheProgramCarriesItsManifestAndNeedsWindows7) {
  const HMODULE program =
      LoadLibraryExW(BuiltProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE);
  ASSERT_NE(program, nullptr) << "error " << GetLastError();
  const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr) << "no manifest";
  const HGLOBAL loaded = LoadResource(program, found);
  const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                             SizeofResource(program, found));
  for (const char* wanted :
       {"<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<",
        "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8<",
        "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
        "<requestedExecutionLevel level=\"asInvoker\""}) {
    EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
  }
  // The headers as the loader reads them: the image is mapped as data, and its DOS header leads
  // to them.
  const auto* base = reinterpret_cast<const unsigned char*>(reinterpret_cast<ULONG_PTR>(program) &
                                                            ~static_cast<ULONG_PTR>(0xFFFF));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  ASSERT_EQ(dos->e_magic, IMAGE_DOS_SIGNATURE);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  EXPECT_EQ(headers->OptionalHeader.MajorSubsystemVersion, 6);
  EXPECT_EQ(headers->OptionalHeader.MinorSubsystemVersion, 1);
  EXPECT_EQ(headers->OptionalHeader.MajorOperatingSystemVersion, 6);
  EXPECT_EQ(headers->OptionalHeader.MinorOperatingSystemVersion, 1);
  EXPECT_EQ(headers->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_CUI);
  FreeLibrary(program);
}

}  // namespace
}  // namespace descfix
