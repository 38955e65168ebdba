#include "tests/ui/fakes.h"

#include <chrono>
#include <fstream>

namespace brasq::testing {

std::filesystem::path FreshFolder(const std::string& prefix) {
  // CTest runs each test in its own process, often several at once: a folder
  // counts as ours only when this process created it.
  const auto base = std::filesystem::temp_directory_path();
  auto serial = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (;; ++serial) {
    auto folder = base / (prefix + std::to_string(serial));
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

FormBench::FormBench() : folder_(FreshFolder("brasq-ui-")) {}

FormBench::~FormBench() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

PathText FormBench::WriteImage(const std::string& name, const std::vector<fixtures::Declare>& declares) {
  fixtures::VBImageOptions options = fixtures::SampleProgramOptions();
  options.declares = declares;
  const auto path = folder_ / name;
  fixtures::BuildVBImage(options).WriteTo(path);
  return path.native();
}

PathText FormBench::WriteOther(const std::string& name) {
  const auto path = folder_ / name;
  std::ofstream(path, std::ios::binary) << "MZ but nothing of a VB image";
  return path.native();
}

std::vector<std::pair<std::u16string, std::u16string>> FormBench::Rows() const {
  std::vector<std::pair<std::u16string, std::u16string>> rows;
  for (std::size_t i = 1; i <= form.LV1().Count(); ++i) rows.emplace_back(form.LV1().Text(i), form.LV1().SubItem(i));
  return rows;
}

std::u16string U16(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

}  // namespace brasq::testing
