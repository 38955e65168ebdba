#include "tests/ui/fakes.h"

#include <fstream>
#include <random>

namespace brasq::testing {

FormBench::FormBench() {
  // CTest runs each test in its own process, often several at once.
  std::random_device random;
  folder_ = std::filesystem::temp_directory_path() /
            ("brasq-ui-" + std::to_string(random()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(folder_);
}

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
