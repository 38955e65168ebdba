// What a scan's records say beyond the declares, by the options: the PE
// imports with every loaded record, the project's facts only when asked for,
// and the components that rules naming one read either way; nothing of an
// earlier load left in a record that did not load.
#include "scan/scanner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capabilities/rule_set.h"
#include "scan/owned_record.h"
#include "tests/capabilities/rule_builders.h"
#include "tests/fixtures/vb_image_builder.h"

namespace brasq::scan {
namespace {

using capabilities::testing::Api;
using capabilities::testing::Component;
using capabilities::testing::MakeRule;

// A program that uses the Winsock control and calls SendMessageA through a
// type library, declaring Sleep.
std::vector<std::uint8_t> ClientImage() {
  fixtures::VbImageOptions options;
  options.declares = {{"kernel32", "Sleep"}};
  fixtures::StoredProject project;
  project.name = "Client";
  project.components = {{"MSWINSCK.OCX", "MSWinsockLib", "Winsock", {}}};
  options.project = project;
  options.imports = {"USER32.DLL", "MSVBVM60.DLL"};
  options.importedFunctions = {{{"SendMessageA"}}};
  return fixtures::BuildVbImage(options).bytes;
}

const PathText kName = std::filesystem::path("client.exe").native();

capabilities::RuleSet Rules() {
  auto compiled = capabilities::RuleSet::Compile(
      {MakeRule("winsock", Component("MSWINSCK.OCX")), MakeRule("send a message", Api("user32.SendMessageA"))});
  return std::move(std::get<capabilities::RuleSet>(compiled));
}

TEST(ScannerTest, RecordsHoldWhatTheOptionsAskBeyondTheDeclares) {
  const std::vector<std::uint8_t> image = ClientImage();
  const capabilities::RuleSet rules = Rules();
  struct Case {
    const char* what;
    bool project;
    bool withRules;
  };
  const Case cases[] = {
      {"default: the PE imports alone", false, false},
      {"--project: the facts too", true, false},
      {"rules naming a component: matched, the facts not shown", false, true},
      {"both", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanOptions options;
    options.project = c.project;
    if (c.withRules) options.rules = &rules;
    Scanner scanner(options);
    KeptRecords kept;
    ASSERT_TRUE(scanner.Scan({kName, std::span<const std::uint8_t>(image)}, kept));
    ASSERT_EQ(kept.records.size(), 1u);
    const Record record = kept.records[0].View();
    ASSERT_TRUE(record.result.IsLoaded());
    ASSERT_NE(record.beyond.imports, nullptr);
    EXPECT_EQ(record.beyond.imports->imports, (std::vector<PeImport>{{"USER32.DLL", "SendMessageA", {}}}));
    EXPECT_EQ(record.beyond.project != nullptr, c.project);
    if (record.beyond.project) {
      EXPECT_EQ(record.beyond.project->name, "Client");
    }
    if (!c.withRules) continue;
    // The match is of the record in hand (an OwnedRecord keeps no capabilities).
    struct Fired final : RecordVisitor {
      bool Visit(const Record& seen) override {
        for (const capabilities::Capability& capability : seen.capabilities.found) {
          names.push_back(capability.rule->name);
          for (const std::uint32_t row : capability.rows) {
            sources.push_back(capabilities::RowOf(seen.capabilities.matched, row).source);
          }
        }
        return true;
      }
      std::vector<std::string> names;
      std::vector<capabilities::RowSource> sources;
    } fired;
    ASSERT_TRUE(scanner.Scan({kName, std::span<const std::uint8_t>(image)}, fired));
    EXPECT_EQ(fired.names, (std::vector<std::string>{"send a message", "winsock"}));
    EXPECT_EQ(fired.sources,
              (std::vector<capabilities::RowSource>{capabilities::RowSource::PeImport, capabilities::RowSource::Component}));
  }
}

TEST(ScannerTest, ARecordThatDidNotLoadHoldsNothingOfTheLoadBefore) {
  const std::vector<std::uint8_t> image = ClientImage();
  const std::vector<std::uint8_t> notAnImage = {'M', 'Z', 0, 0};
  ScanOptions options;
  options.project = true;
  Scanner scanner(options);
  KeptRecords kept;
  ASSERT_TRUE(scanner.Scan({kName, std::span<const std::uint8_t>(image)}, kept));
  ASSERT_TRUE(scanner.Scan({kName, std::span<const std::uint8_t>(notAnImage)}, kept));
  ASSERT_TRUE(scanner.Scan({kName, std::span<const std::uint8_t>(image)}, kept));
  ASSERT_TRUE(scanner.Scan({kName, LoadReason{ReasonCode::NotFound, "cannot open the file"}}, kept));
  ASSERT_EQ(kept.records.size(), 4u);
  for (const std::size_t failed : {1u, 3u}) {
    SCOPED_TRACE(failed);
    const Record record = kept.records[failed].View();
    EXPECT_FALSE(record.result.IsLoaded());
    EXPECT_EQ(record.beyond.imports, nullptr);
    EXPECT_EQ(record.beyond.project, nullptr);
  }
  // The records kept own their facts: a later scan does not change them.
  ASSERT_NE(kept.records[0].View().beyond.project, nullptr);
  EXPECT_EQ(kept.records[0].View().beyond.project->name, "Client");
}

}  // namespace
}  // namespace brasq::scan
