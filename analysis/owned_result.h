#pragma once
// A load's result that owns the bytes of its names, so that it outlives the
// loader's next load: for a front end that hands results on, to another thread
// or to a caller in another language.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "analysis/load_result.h"

namespace brasq {

class OwnedResult {
 public:
  // Copies what `result` points to. The names of a load are views into runs of
  // stored bytes that overlap (each is a suffix of its run), so each stretch
  // of storage they cover is copied once, not once a name: a hostile table
  // whose 32,768 entries point into the same 32 KB costs 32 KB here, as it
  // does in the loader.
  explicit OwnedResult(const LoadResult& result);
  OwnedResult(OwnedResult&&) = default;
  OwnedResult& operator=(OwnedResult&&) = default;

  LoadStatus Status() const { return status_; }
  const std::optional<LoadReason>& Reason() const { return reason_; }
  // Views into this object's own bytes, valid as long as it lives.
  std::span<const Declare> Declares() const { return declares_; }
  // The result again as the loader gave it, its views into this object.
  LoadResult View() const { return {status_, reason_, declares_}; }
  // The name bytes held.
  std::size_t NameBytes() const { return nameBytes_; }

 private:
  LoadStatus status_;
  std::optional<LoadReason> reason_;
  std::unique_ptr<char[]> names_;
  std::size_t nameBytes_ = 0;
  std::vector<Declare> declares_;
};

}  // namespace brasq
