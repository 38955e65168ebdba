#include "ui/shown_declares.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/code_page.h"

namespace brasq {

std::vector<ShownDeclare> ShownDeclares(std::span<const Declare> declares) {
  // Names that end at the same byte of storage are suffixes of one stored run:
  // each such end is widened once, from the earliest name that ends there.
  struct Run {
    const char* start;
    std::size_t at = 0;  // where its text begins in the shared text
  };
  std::unordered_map<const char*, Run> runs;
  runs.reserve(2 * declares.size());
  const auto note = [&runs](std::string_view name) {
    const char* end = name.data() + name.size();
    const auto [it, added] = runs.try_emplace(end, Run{name.data()});
    if (!added) it->second.start = std::min(it->second.start, name.data());
  };
  for (const Declare& declare : declares) {
    note(declare.function);
    note(declare.library);
  }

  auto text = std::make_shared<std::u16string>();
  for (auto& [end, run] : runs) {
    run.at = text->size();
    AppendTextFromBytes(*text, std::string_view(run.start, static_cast<std::size_t>(end - run.start)));
  }
  const std::shared_ptr<const std::u16string> shared = std::move(text);
  const auto shown = [&](std::string_view name) {
    const Run& run = runs.at(name.data() + name.size());
    return NameText(shared, run.at + static_cast<std::size_t>(name.data() - run.start), name.size());
  };
  std::vector<ShownDeclare> rows;
  rows.reserve(declares.size());
  for (const Declare& declare : declares) rows.push_back({shown(declare.function), shown(declare.library)});
  return rows;
}

}  // namespace brasq
