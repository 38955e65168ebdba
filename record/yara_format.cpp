#include "record/record_format.h"
#include "record/yara_rule.h"

namespace brasq::record {
namespace {

// A rule a record, written once its rows are known; a path that did not load
// has none (its message goes to standard error), nor has an image without
// declares.
class YaraFormat final : public RecordFormat {
 public:
  bool ShowsHash() const override { return true; }
  bool OncePerDeclareHash() const override { return true; }
  void Head(std::string& /*out*/, const RecordView& /*record*/) const override {}
  void Row(std::string& /*out*/, const RecordView& /*record*/, std::size_t /*index*/) const override {}
  void Tail(std::string& out, const RecordView& record) const override {
    if (!record.result.IsLoaded() || record.hash.empty()) return;
    if (const std::optional<std::string> rule = YaraRule(record.hash, record.result.declares)) out += *rule;
  }
};

}  // namespace

std::unique_ptr<RecordFormat> MakeYaraFormat() { return std::make_unique<YaraFormat>(); }

}  // namespace brasq::record
