#include "cli/record_facts.h"

#include <unordered_set>

#include "scan/record.h"
#include "platform/ascii_case.h"
#include "record/name_spelling.h"

namespace brasq::cli {
namespace {

constexpr std::string_view kDllExtension = ".dll";

// The names of one record, each once, as the summary counts them: UTF-8, cut
// to the longest counted name. The names given must outlive it.
class DistinctNames {
 public:
  explicit DistinctNames(std::string& out) : out_(out) {}

  void Add(std::string_view stored) {
    const bool cut = stored.size() > kLongestCountedName;
    if (!(cut ? cut_ : whole_).insert(stored.substr(0, kLongestCountedName)).second) return;
    record::NameSpelling::Plain().Append(out_, stored.substr(0, kLongestCountedName));
    if (cut) out_ += scan::kCutShort;
    out_ += '\0';
  }

 private:
  std::string& out_;
  std::unordered_set<std::string_view> whole_;
  std::unordered_set<std::string_view> cut_;  // by their first bytes
};

// A library as the summary counts it: Windows finds "USER32.dll", "User32.dll"
// and "user32" alike.
std::string FoldedLibrary(std::string_view stored) {
  std::string folded(stored);
  LowerInPlace(folded.data(), folded.size());
  if (folded.ends_with(kDllExtension)) folded.resize(folded.size() - kDllExtension.size());
  return folded;
}

}  // namespace

void GatherDeclaredNames(std::span<const Declare> declares, RecordFacts& facts) {
  facts.functions.clear();
  facts.libraries.clear();
  // A function is looked up by its exact name (GetProcAddress tells case apart),
  // so functions are counted as stored; libraries are folded.
  DistinctNames functions(facts.functions);
  DistinctNames libraries(facts.libraries);
  // Libraries as stored, each folded once. Only their first bytes decide what
  // is counted (those kept, and whether ".dll" goes or the name is cut), and a
  // hostile table's names of 32 KB are not hashed whole.
  constexpr std::size_t kDecidingBytes = kLongestCountedName + kDllExtension.size() + 1;
  std::unordered_set<std::string_view> stored;
  std::unordered_set<std::string> folded;
  for (const Declare& declare : declares) {
    functions.Add(declare.function);
    const std::string_view library = declare.library.substr(0, kDecidingBytes);
    if (stored.insert(library).second) libraries.Add(*folded.insert(FoldedLibrary(library)).first);
  }
}

}  // namespace brasq::cli
