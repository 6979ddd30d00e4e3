#include "testing/scratch_directory.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace descfix::testing {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
  return fs::exists(fs::symlink_status(path));
}

namespace {

// A death test on Windows runs its test again in a new process, up to the statement that is to
// end it, where Linux forks. That process must work in the scratch directories of the test that
// started it, which it learns from the environment: each directory of a test is named there by
// the test's name and its place among them.
std::string InheritedName() {
  static std::string currentTest;
  static int made = 0;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name =
      test == nullptr ? "" : std::string(test->test_suite_name()) + "." + test->name();
  if (name != currentTest) {
    currentTest = name;
    made = 0;
  }
  std::string variable = "DESCFIX_SCRATCH_" + name + "_" + std::to_string(made++);
  for (char& c : variable) {
    c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return variable;
}

void SetEnvironment(const std::string& variable, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(variable.c_str(), value.c_str());
#else
  if (value.empty()) {
    unsetenv(variable.c_str());
  } else {
    setenv(variable.c_str(), value.c_str(), 1);
  }
#endif
}

}  // namespace

ScratchDirectory::ScratchDirectory() : inheritedName_(InheritedName()) {
  if (const char* inherited = std::getenv(inheritedName_.c_str()); inherited != nullptr) {
    root_ = inherited;
    owned_ = false;
    return;
  }
  MakeRoot();
  SetEnvironment(inheritedName_, root_);
}

// A name that no other test process picks: made only when it is not there yet.
void ScratchDirectory::MakeRoot() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, "descfix-test-%016llx",
                  static_cast<unsigned long long>(random()));
    const fs::path path = fs::temp_directory_path() / name;
    std::error_code error;
    if (fs::create_directory(path, error)) {
      fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
      root_ = path.generic_string();
      return;
    }
  }
  std::fputs("cannot make a scratch directory\n", stderr);
  std::abort();
}

ScratchDirectory::~ScratchDirectory() {
  if (!owned_) {
    return;
  }
  SetEnvironment(inheritedName_, "");
  std::error_code ignored;
  // Tests take permissions away; give them back so that everything can be removed.
  for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(root_, ignored);
}

}  // namespace descfix::testing
