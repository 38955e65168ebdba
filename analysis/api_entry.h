#pragma once
#include <vector>

#include "analysis/name_text.h"

namespace brasq {

// One declared function.
struct APIEntry {
  // The stored library name, with ".dll" appended when it holds no ".".
  NameText LibName;
  // The function name as stored.
  NameText FuncName;

  friend bool operator==(const APIEntry&, const APIEntry&) = default;
};

using APIEntries = std::vector<APIEntry>;

}  // namespace brasq
