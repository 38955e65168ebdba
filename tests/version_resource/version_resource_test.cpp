// Both programs carry the project version and the copyright in their version
// resource, as File Properties shows it: the fixed numbers and the strings.
#include <windows.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// "a.b.c[.d]" as the four 16-bit numbers of a Windows version; missing parts are 0.
std::array<std::uint16_t, 4> VersionNumbers(const std::string& version) {
  // Zero-initialised so that missing parts stay 0: "1.2.3" gives {1, 2, 3, 0}.
  std::array<std::uint16_t, 4> numbers{};
  std::istringstream parts(version);
  std::string part;
  // Stops after four parts and ignores any more; std::stoul throws on an empty or non-numeric
  // part, which fails the test.
  for (std::size_t i = 0; i < numbers.size() && std::getline(parts, part, '.'); ++i) {
    numbers[i] = static_cast<std::uint16_t>(std::stoul(part));
  }
  return numbers;
}

// Copies each char into one wchar_t, which matches UTF-16 only for 7-bit characters.
std::wstring Widened(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::wstring ProgramPath(const std::wstring& fileName) {
  std::wstring self(MAX_PATH, L'\0');
  // GetModuleFileNameW returns the count copied, without the terminator, so the resize trims the
  // padding; a failure returns 0 and leaves the string empty.
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return self.substr(0, self.find_last_of(L"\\/") + 1) + Widened(BRASQ_PROGRAMS_DIR) + L"\\" + fileName;
}

// The whole version resource of a file, as GetFileVersionInfoW returns it.
class VersionInfo {
 public:
  // A size of 0 means there is no readable resource; data_ then stays empty and Loaded reports
  // false.
  explicit VersionInfo(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    // Cleared on failure so that Loaded does not report a buffer that was never filled.
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, data_.data())) data_.clear();
  }

  bool Loaded() const { return !data_.empty(); }

  // The root block "\\" holds the fixed numbers; anything shorter than VS_FIXEDFILEINFO yields
  // null.
  const VS_FIXEDFILEINFO* Fixed() const {
    return static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\", sizeof(VS_FIXEDFILEINFO)));
  }

  // A string of the first language the resource lists, or nothing.
  std::optional<std::wstring> String(const wchar_t* name) const {
    // Matches one entry of the Translation array, a pair of WORDs; only the first entry is read.
    struct Translation {
      WORD language, codePage;
    };
    const auto* translation = static_cast<const Translation*>(Query(L"\\VarFileInfo\\Translation", sizeof(Translation)));
    if (translation == nullptr) return std::nullopt;
    wchar_t key[96];
    ::swprintf(key, 96, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage, name);
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data_.data(), key, &value, &length) || value == nullptr) return std::nullopt;
    // The length counts the terminating zero, when there is one.
    std::wstring text(static_cast<const wchar_t*>(value), length);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
  }

 private:
  // The pointer points into data_ and lives as long as this object; a block shorter than leastSize
  // yields null, so callers may dereference without checking the size.
  const void* Query(const wchar_t* block, std::size_t leastSize) const {
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data_.data(), block, &value, &length) || length < leastSize) return nullptr;
    return value;
  }

  std::vector<unsigned char> data_;
};

struct Program {
  const char* testName;
  const char* fileName;
  const wchar_t* internalName;
  // Makes gtest print a parameter as its file name in failure messages.
  friend void PrintTo(const Program& p, std::ostream* out) { *out << p.fileName; }
};

class VersionResource : public ::testing::TestWithParam<Program> {};

TEST_P(VersionResource, CarriesTheProjectVersion) {
  const Program& program = GetParam();
  const VersionInfo info(ProgramPath(Widened(program.fileName)));
  ASSERT_TRUE(info.Loaded()) << "no version resource in " << program.fileName;

  const VS_FIXEDFILEINFO* fixed = info.Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const std::array<std::uint16_t, 4> expected = VersionNumbers(BRASQ_EXPECTED_VERSION);
  const DWORD high = MAKELONG(expected[1], expected[0]);
  const DWORD low = MAKELONG(expected[3], expected[2]);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  // Both programs must be marked as applications.
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  const std::wstring version = Widened(BRASQ_EXPECTED_VERSION);
  EXPECT_EQ(info.String(L"FileVersion"), version);
  EXPECT_EQ(info.String(L"ProductVersion"), version);
  EXPECT_EQ(info.String(L"ProductName"), Widened(BRASQ_EXPECTED_PRODUCT));
  EXPECT_EQ(info.String(L"OriginalFilename"), Widened(program.fileName));
  EXPECT_EQ(info.String(L"InternalName"), program.internalName);
  EXPECT_EQ(info.String(L"LegalCopyright"), Widened(BRASQ_EXPECTED_COPYRIGHT) + L". Apache License 2.0.");
  const std::optional<std::wstring> description = info.String(L"FileDescription");
  ASSERT_TRUE(description.has_value());
  EXPECT_FALSE(description->empty());
}

// The test name comes from testName, e.g.
// BothPrograms/VersionResource.CarriesTheProjectVersion/Window.
INSTANTIATE_TEST_SUITE_P(BothPrograms, VersionResource,
                         ::testing::Values(Program{"Window", "Brasquellotherin.exe", L"Brasquellotherin"},
                                           Program{"CommandLine", "brasquellotherin-cli.exe", L"brasquellotherin-cli"}),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.testName); });

}  // namespace
