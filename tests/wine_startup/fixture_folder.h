/*
 * Declares a non-copyable owner of one temporary folder; each writer returns the full path of the
 * file it made.
 */
#pragma once
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/vb_image_builder.h"

namespace brasq::testing {

// A folder of fixture images that goes away with it.
class FixtureFolder {
 public:
  explicit FixtureFolder(const std::wstring& name);
  ~FixtureFolder();
  // Copying is deleted because each copy's destructor would remove the same folder.
  FixtureFolder(const FixtureFolder&) = delete;
  FixtureFolder& operator=(const FixtureFolder&) = delete;

  std::wstring WriteImage(const std::wstring& name, const std::vector<fixtures::Declare>& declares) const;
  std::wstring WriteOther(const std::wstring& name) const;
  const std::filesystem::path& Path() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace brasq::testing
