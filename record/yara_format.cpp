#include <string>
#include <unordered_set>

#include "record/record_format.h"
#include "record/yara_rule.h"

namespace brasq::record {
namespace {

// YARA refuses two rules of one name: a record whose declare hash an earlier
// record had is left out.
class OncePerDeclareHash final : public DocumentWriter {
 public:
  bool Before(std::string& /*out*/, const RecordStart& start) override {
    return start.declareHash.empty() || written_.insert(std::string(start.declareHash)).second;
  }

 private:
  std::unordered_set<std::string> written_;  // 32 bytes each
};

// A rule a record, written once its rows are known; a path that did not load
// has none (its message goes to standard error), nor has an image without
// declares.
class YaraFormat final : public RecordFormat {
 public:
  bool ShowsHash() const override { return true; }
  std::unique_ptr<DocumentWriter> NewDocument(bool /*headings*/) const override {
    return std::make_unique<OncePerDeclareHash>();
  }
  void Head(std::string& /*out*/, const scan::Record& /*record*/) const override {}
  void Row(std::string& /*out*/, const scan::Record& /*record*/, std::size_t /*index*/) const override {}
  void Tail(std::string& out, const scan::Record& record) const override {
    if (!record.result.IsLoaded() || record.declareHash.value_or("").empty()) return;
    if (const std::optional<std::string> rule = YaraRule(record.declareHash.value_or(""), record.result.declares)) out += *rule;
  }
};

}  // namespace

std::unique_ptr<RecordFormat> MakeYaraFormat() { return std::make_unique<YaraFormat>(); }

}  // namespace brasq::record
