#pragma once
// A result's declares as the window's texts, widened through the ANSI code
// page. The result's names are views into its loader's storage, which the next
// load reuses, while the window keeps its rows until a later load succeeds: so
// the texts are made here, once for each stored run of bytes, however many
// names point into it.
#include <span>
#include <vector>

#include "analysis/load_result.h"
#include "ui/name_text.h"

namespace brasq {

struct ShownDeclare {
  NameText function;
  NameText library;
};

std::vector<ShownDeclare> ShownDeclares(std::span<const Declare> declares);

}  // namespace brasq
