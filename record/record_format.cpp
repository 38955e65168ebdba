/*
 * Maps a load status to its name in the records; any value outside the three gives "error".
 */
#include "record/record_format.h"

namespace brasq::record {

std::string_view StatusName(LoadStatus status) {
  switch (status) {
    case LoadStatus::Loaded: return "ok";
    case LoadStatus::Rejected: return "rejected";
    case LoadStatus::Error: return "error";
  }
  return "error";
}

}  // namespace brasq::record
