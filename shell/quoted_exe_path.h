#pragma once
#include <optional>
#include <string>

#include "platform/registry.h"

namespace brasq {

// A double quote, the full path of the running program's file, a double quote.
// The path is read whole however long it is; when it cannot be read whole there
// is no result, so that no command ever names a cut path.
std::optional<std::u16string> QuotedExePath(RegistryService& registry);

}  // namespace brasq
