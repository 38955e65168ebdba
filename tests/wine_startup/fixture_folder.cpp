/*
 * Creates a temporary folder named from the caller's name plus the process id, writes generated VB
 * images or a non-image file into it, and deletes it with its contents on destruction.
 */
#include "tests/wine_startup/fixture_folder.h"

#include <fstream>

namespace brasq::testing {

FixtureFolder::FixtureFolder(const std::wstring& name)
    : folder_(std::filesystem::temp_directory_path() / (name + L"-" + std::to_wstring(::GetCurrentProcessId()))) {
  std::filesystem::create_directories(folder_);
}

FixtureFolder::~FixtureFolder() {
  std::error_code ignored;
  // The error_code overload of remove_all does not throw, so a failed removal never escapes the
  // destructor.
  std::filesystem::remove_all(folder_, ignored);
}

std::wstring FixtureFolder::WriteImage(const std::wstring& name, const std::vector<fixtures::Declare>& declares) const {
  fixtures::VBImageOptions options = fixtures::SampleProgramOptions();
  options.declares = declares;
  fixtures::BuildVBImage(options).WriteTo(folder_ / name);
  return (folder_ / name).native();
}

std::wstring FixtureFolder::WriteOther(const std::wstring& name) const {
  std::ofstream(folder_ / name, std::ios::binary) << "MZ, and nothing of a VB image";
  return (folder_ / name).native();
}

}  // namespace brasq::testing
