#pragma once
// What a rule set is matched against, and what it found in one image: the
// rules that fired, each with the rows that made it true.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/load_result.h"
#include "analysis/pe_imports.h"
#include "analysis/project_facts.h"
#include "capabilities/rule.h"

namespace brasq::capabilities {

// What one image says it uses: the functions it calls, declared or bound
// through a type library (its PE imports), for "api:" and "library:" leaves,
// and the ActiveX components it uses, for "component:" leaves. A rule asks
// what the program calls, not how it is bound. Its rows are numbered in that
// order: the declares, then the imports, then the components.
struct Calls {
  std::span<const Declare> declares;
  std::span<const PeImport> imports;
  std::span<const ProjectComponent> components;
};

enum class RowSource { Declare, PeImport, Component };

// Where row `row` of `calls` is: its source and its index there.
struct RowAt {
  RowSource source;
  std::size_t index;
};
inline RowAt RowOf(const Calls& calls, std::uint32_t row) {
  if (row < calls.declares.size()) return {RowSource::Declare, row};
  std::size_t index = row - calls.declares.size();
  if (index < calls.imports.size()) return {RowSource::PeImport, index};
  return {RowSource::Component, index - calls.imports.size()};
}

struct Capability {
  const Rule* rule = nullptr;  // owned by the rule set matched
  // Rows of the Calls matched (RowOf), in their order, each once; owned by
  // the matcher that found it.
  std::span<const std::uint32_t> rows;
};

// For each declare of an image, the capabilities it took part in: indexes
// into the list matched, in its order (by namespace, then rule).
class DeclareCapabilities {
 public:
  DeclareCapabilities(std::span<const Capability> capabilities, std::size_t declareCount);

  std::span<const std::uint32_t> Of(std::size_t declare) const {
    return std::span(items_).subspan(starts_[declare], starts_[declare + 1] - starts_[declare]);
  }

 private:
  std::vector<std::uint32_t> starts_;  // declareCount + 1 entries into items_
  std::vector<std::uint32_t> items_;
};

}  // namespace brasq::capabilities
