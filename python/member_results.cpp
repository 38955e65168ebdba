#include "python/member_results.h"

#include "platform/utf8.h"

namespace brasq::python {

void MemberResults::Member(const archives::MemberName& name, std::span<const std::uint8_t> bytes) {
  results_.push_back({std::string(name.shown), std::string(name.stored), KeptResult(loader_.Load(bytes))});
}

void MemberResults::Unreadable(const archives::MemberName& name, LoadReason reason) {
  // The archive library's messages are its own text, not always UTF-8.
  reason.detail = Utf8FromBytes(reason.detail);
  results_.push_back(
      {std::string(name.shown), std::string(name.stored), KeptResult(LoadResult::NotLoaded(std::move(reason)))});
}

}  // namespace brasq::python
