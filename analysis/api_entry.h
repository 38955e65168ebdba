#pragma once
#include <string>
#include <vector>

namespace brasq {

// One declared function.
struct APIEntry {
  // The stored library name, with ".dll" appended when it holds no ".".
  std::u16string LibName;
  // The function name as stored.
  std::u16string FuncName;

  friend bool operator==(const APIEntry&, const APIEntry&) = default;
};

using APIEntries = std::vector<APIEntry>;

}  // namespace brasq
