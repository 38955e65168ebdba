/*
 * Copies every string, name list and optional value of a Record into its own members, so the copy
 * outlives the scan that produced the record. On request it builds a Record again whose fields
 * point into those members. The load result is held in a shared OwnedResult, and its view is taken
 * once, at construction.
 */
#include "scan/owned_record.h"

namespace brasq::scan {

// view_ is initialised from result_ after result_ is made, which works because view_ is declared
// after result_ and members are built in declaration order.
OwnedRecord::OwnedRecord(const Record& record)
    : path_(record.path),
      pathBytes_(record.pathBytes),
      archive_(record.member.archive),
      memberShown_(record.member.name.shown),
      memberStored_(record.member.name.stored),
      memberNames_(record.member.name.parts.begin(), record.member.name.parts.end()),
      memberParts_(record.member.parts.begin(), record.member.parts.end()),
      result_(std::make_shared<const OwnedResult>(record.result)),
      view_(result_->View()),
      message_(record.message),
      declareHash_(record.declareHash ? std::optional<std::string>(*record.declareHash) : std::nullopt),
      declareSet_(record.declareSet ? std::optional<std::string>(*record.declareSet) : std::nullopt),
      digestsAsked_(record.digests.asked),
      digests_(record.digests.read ? std::optional(*record.digests.read) : std::nullopt),
      imports_(record.beyond.imports ? std::optional(*record.beyond.imports) : std::nullopt),
      project_(record.beyond.project ? std::optional(*record.beyond.project) : std::nullopt) {}

Record OwnedRecord::View() const {
  // Each optional becomes a pointer into this object's own copy, or null when the copy is empty.
  // The member and the capabilities start as empty braces.
  Record record{path_,
                pathBytes_,
                {},
                view_,
                message_,
                declareHash_,
                {digestsAsked_, digests_ ? &*digests_ : nullptr},
                {},
                {imports_ ? &*imports_ : nullptr, project_ ? &*project_ : nullptr},
                declareSet_};
  // The member is filled only when memberParts_ is non-empty; otherwise it keeps the default from
  // the braces above.
  if (IsMember()) record.member = {archive_, {memberShown_, memberStored_, memberNames_}, memberParts_};
  return record;
}

}  // namespace brasq::scan
