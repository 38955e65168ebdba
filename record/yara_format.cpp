#include <string>
#include <unordered_set>

#include "record/record_format.h"
#include "record/yara_rule.h"

namespace brasq::record {
namespace {

// The rules' imports first; and since YARA refuses two rules of one name, a
// record whose rule an earlier record had is left out.
class OncePerRuleName final : public DocumentWriter {
 public:
  void Begin(std::string& out) override { out += kYaraRulesHead; }
  bool Before(std::string& /*out*/, const RecordStart& start) override {
    return start.key.empty() || written_.insert(std::string(start.key)).second;
  }

 private:
  std::unordered_set<std::string> written_;
};

// A rule a record, written once its rows are known; a path that did not load
// has none (its message goes to standard error), and a loaded image with too
// few names to hunt with a comment saying so.
class YaraFormat final : public RecordFormat {
 public:
  explicit YaraFormat(const YaraMinimum& minimum) : minimum_(minimum) {}

  bool ShowsHash() const override { return true; }
  std::unique_ptr<DocumentWriter> NewDocument(bool /*headings*/) const override {
    return std::make_unique<OncePerRuleName>();
  }
  std::string Key(const scan::Record& record) const override { return YaraRuleName(record); }
  void Head(std::string& /*out*/, const scan::Record& /*record*/) const override {}
  void Row(std::string& /*out*/, const scan::Record& /*record*/, std::size_t /*index*/) const override {}
  void Tail(std::string& out, const scan::Record& record) const override { out += YaraRule(record, minimum_); }

 private:
  YaraMinimum minimum_;
};

}  // namespace

std::unique_ptr<RecordFormat> MakeYaraFormat(const YaraMinimum& minimum) {
  return std::make_unique<YaraFormat>(minimum);
}

}  // namespace brasq::record
