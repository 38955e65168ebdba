// Each record format over records made in memory: a table of records, each
// with the bytes every format writes for it, and the documents the formats
// keep for a run (the CSV header, the text format's headings, YARA's one rule
// a declare hash). The whole program's own behaviour (ordering, workers, exit
// status) is tested in tests/cli.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capabilities/rule.h"
#include "platform/code_page.h"
#include "platform/utf8.h"
#include "record/fixed_width_row.h"
#include "record/jsonl_record.h"
#include "record/record_format.h"
#include "record/yara_rule.h"
#include "tests/record/yara_anchors.h"

namespace brasq::record {
namespace {

constexpr std::string_view kHash = "0123456789abcdef0123456789abcdef";
constexpr std::string_view kSet = "fedcba9876543210fedcba9876543210";

const std::vector<Declare> kTwoDeclares = {{"MessageBoxA", "user32.dll"}, {"Sleep", "kernel32.dll"}};
const LoadResult kLoaded{LoadStatus::Loaded, std::nullopt, kTwoDeclares};
const LoadResult kNoDeclares{LoadStatus::Loaded, std::nullopt, {}};
const LoadResult kRejected = LoadResult::NotLoaded({ReasonCode::NoMz, "the file does not start with MZ"});
const std::vector<Declare> kOddNames = {{"Tab\tName,\"q\"", "\xB0\xA1lib.dll"}};
const LoadResult kOdd{LoadStatus::Loaded, std::nullopt, kOddNames};
// Its high bytes as the system's code page shows them, a character each
// (Windows-1252's "°¡" where the system has none).
const std::string kOddLibrary = Utf8FromUtf16(TextFromBytes("\xB0\xA1")) + "lib.dll";

const FileDigests kDigests{"md5hex", "sha1hex", "sha256hex"};

capabilities::Rule MessageRule() {
  capabilities::Rule rule;
  rule.name = "show a message";
  rule.space = "ui/message";
  rule.attack = {"Execution::Native API [T1106]"};
  rule.mbc = {"Process::Create Thread [C0038]",
              "Anti-Behavioral Analysis::Debugger Detection::IsDebuggerPresent [B0001.008]"};
  return rule;
}
const capabilities::Rule kRule = MessageRule();
// Its ATT&CK and MBC entries as the jsonl format writes them, each in its parts.
constexpr const char* kRuleIdsJson =
    "\"attack\":[{\"tactic\":\"Execution\",\"technique\":\"Native API\",\"subtechnique\":\"\",\"id\":\"T1106\"}],"
    "\"mbc\":[{\"objective\":\"Process\",\"behavior\":\"Create Thread\",\"method\":\"\",\"id\":\"C0038\"},"
    "{\"objective\":\"Anti-Behavioral Analysis\",\"behavior\":\"Debugger Detection\",\"method\":"
    "\"IsDebuggerPresent\",\"id\":\"B0001.008\"}]";
const std::vector<std::uint32_t> kFirstDeclare = {0};
const std::vector<capabilities::Capability> kFired = {{&kRule, kFirstDeclare}};
const capabilities::DeclareCapabilities kRows(kFired, kTwoDeclares.size());

const std::vector<std::string> kMemberParts = {"inner.7z", "x.exe"};

const PeImports kPeImports{{{"USER32.DLL", "SendMessageA", {}}, {"COMCTL32.DLL", "#17", 17}}, std::nullopt};
const PeImports kMalformedImports{{}, "import descriptor 0 at offset 9000 lies outside the file"};
ProjectFacts ClientProject() {
  ProjectFacts facts;
  facts.name = "Client";
  facts.exeName = "client";
  facts.runtime = "MSVBVM60.DLL";
  facts.runtimeBuild = 8964;
  facts.languageDll = "*";
  facts.code = CodeKind::PCode;
  facts.objects = {{"Form1", ObjectKind::Form, 3}, {"Module1", ObjectKind::Module, 0}, {}};
  facts.components = {{"MSWINSCK.OCX", "MSWinsockLib.Winsock", "{248DD896-BB45-11CF-9ABC-0080C7E7B78D}"}};
  facts.subMain = false;
  return facts;
}
const ProjectFacts kProject = ClientProject();
// A project none of whose parts could be read.
const ProjectFacts kDamagedProject{};

struct FormatCase {
  const char* name;
  scan::Record record;
  std::string jsonl;
  std::string csv;
  std::string text;
};

std::vector<FormatCase> Cases() {
  std::vector<FormatCase> cases;
  cases.push_back(
      {"LoadedWithRows",
       {"a.exe", {}, {}, kLoaded, {}, kHash, {}, {}, {}, kSet},
       "{\"path\":\"a.exe\",\"status\":\"ok\",\"declares\":[{\"function\":\"MessageBoxA\",\"library\":"
       "\"user32.dll\"},{\"function\":\"Sleep\",\"library\":\"kernel32.dll\"}],\"declhash\":\"" +
           std::string(kHash) + "\",\"declset\":\"" + std::string(kSet) + "\"}\n",
       "a.exe,MessageBoxA,user32.dll," + std::string(kHash) + "," + std::string(kSet) +
           ",ok,\r\na.exe,Sleep,kernel32.dll," + std::string(kHash) + "," + std::string(kSet) + ",ok,\r\n",
       "MessageBoxA" + std::string(39, ' ') + "user32.dll\nSleep" + std::string(45, ' ') + "kernel32.dll\n"});
  cases.push_back({"LoadedWithoutRows",
                   {"empty.exe", {}, {}, kNoDeclares, {}, "", {}, {}, {}, ""},
                   "{\"path\":\"empty.exe\",\"status\":\"ok\",\"declares\":[],\"declhash\":null,\"declset\":null}\n",
                   "empty.exe,,,,,ok,\r\n",
                   "(no declares)\n"});
  cases.push_back(
      {"Rejected",
       {"notes.txt", {}, {}, kRejected, "MESSAGE", std::nullopt, {}, {}, {}, {}},
       "{\"path\":\"notes.txt\",\"status\":\"rejected\",\"declares\":[],\"message\":\"MESSAGE\",\"reason\":{\"code\":"
       "\"no-mz\",\"detail\":\"the file does not start with MZ\"}}\n",
       "notes.txt,,,,,rejected,no-mz\r\n",
       ""});
  // A path that is not UTF-8 is shown with U+FFFD, its bytes beside it in base64.
  cases.push_back({"PathBytes",
                   {"\xEF\xBF\xBD.exe", "\xB0.exe", {}, kNoDeclares, {}, "", {}, {}, {}, ""},
                   "{\"path\":\"\xEF\xBF\xBD.exe\",\"path_bytes\":\"sC5leGU=\",\"status\":\"ok\",\"declares\":[],"
                   "\"declhash\":null,\"declset\":null}\n",
                   "\xEF\xBF\xBD.exe,,,,,ok,\r\n",
                   "(no declares)\n"});
  // Names that each format spells its own way: escaped in JSON and text, quoted in CSV.
  cases.push_back({"OddNames",
                   {"odd.exe", {}, {}, kOdd, {}, kHash, {}, {}, {}, kSet},
                   "{\"path\":\"odd.exe\",\"status\":\"ok\",\"declares\":[{\"function\":\"Tab\\tName,\\\"q\\\"\","
                   "\"library\":\"" +
                       kOddLibrary + "\"}],\"declhash\":\"" + std::string(kHash) + "\",\"declset\":\"" +
                       std::string(kSet) + "\"}\n",
                   "odd.exe,\"Tab\tName,\"\"q\"\"\"," + kOddLibrary + "," + std::string(kHash) + "," +
                       std::string(kSet) + ",ok,\r\n",
                   "Tab\\tName,\"q\"" + std::string(37, ' ') + kOddLibrary + "\n"});
  // A member of an archive: the archive and the member's names apart, in the
  // formats that carry them.
  cases.push_back({"Member",
                   {"z.zip!inner.7z!x.exe",
                    {},
                    {"z.zip", {"inner.7z!x.exe", {}, kMemberParts}, kMemberParts},
                    kNoDeclares,
                    {},
                    "",
                    {},
                    {},
                    {},
                    ""},
                   "{\"path\":\"z.zip!inner.7z!x.exe\",\"archive\":\"z.zip\",\"member\":[\"inner.7z\",\"x.exe\"],"
                   "\"status\":\"ok\",\"declares\":[],\"declhash\":null,\"declset\":null}\n",
                   "z.zip!inner.7z!x.exe,,,,,ok,\r\n",
                   "(no declares)\n"});
  // Digests asked for: read, and not read (null, empty columns).
  cases.push_back(
      {"DigestsRead",
       {"a.exe", {}, {}, kNoDeclares, {}, "", {true, &kDigests}, {}, {}, ""},
       "{\"path\":\"a.exe\",\"status\":\"ok\",\"declares\":[],\"declhash\":null,\"declset\":null,\"md5\":\"md5hex\","
       "\"sha1\":\"sha1hex\",\"sha256\":\"sha256hex\"}\n",
       "a.exe,,,,,ok,,md5hex,sha1hex,sha256hex\r\n",
       "sha256: sha256hex\n(no declares)\n"});
  cases.push_back({"DigestsNotRead",
                   {"gone.exe", {}, {}, kRejected, "MESSAGE", std::nullopt, {true, nullptr}, {}, {}, {}},
                   "{\"path\":\"gone.exe\",\"status\":\"rejected\",\"declares\":[],\"message\":\"MESSAGE\",\"reason\":"
                   "{\"code\":\"no-mz\",\"detail\":\"the file does not start with MZ\"},\"md5\":null,\"sha1\":null,"
                   "\"sha256\":null}\n",
                   "gone.exe,,,,,rejected,no-mz,,,\r\n",
                   ""});
  // Capabilities asked for: after the rows (text), last (jsonl), and a row's
  // rules in its last column (csv).
  cases.push_back({"Capabilities",
                   {"a.exe", {}, {}, kLoaded, {}, kHash, {}, {true, kFired, &kRows, {kTwoDeclares, {}, {}}}, {}, kSet},
                   "{\"path\":\"a.exe\",\"status\":\"ok\",\"declares\":[{\"function\":\"MessageBoxA\",\"library\":"
                   "\"user32.dll\"},{\"function\":\"Sleep\",\"library\":\"kernel32.dll\"}],\"declhash\":\"" +
                       std::string(kHash) + "\",\"declset\":\"" + std::string(kSet) +
                       "\",\"capabilities\":[{\"rule\":\"show a message\",\"namespace\":\"ui/message\"," +
                       std::string(kRuleIdsJson) +
                       ",\"declares\":[{\"function\":\"MessageBoxA\","
                       "\"library\":\"user32.dll\"}],\"pe_imports\":[],\"components\":[]}]}\n",
                   "a.exe,MessageBoxA,user32.dll," + std::string(kHash) + "," + std::string(kSet) +
                       ",ok,,show a message\r\na.exe,Sleep,"
                       "kernel32.dll," +
                       std::string(kHash) + "," + std::string(kSet) + ",ok,,\r\n",
                   "MessageBoxA" + std::string(39, ' ') + "user32.dll\nSleep" + std::string(45, ' ') +
                       "kernel32.dll\ncapability: show a message (ui/message) [T1106, C0038, B0001.008]\n"});
  // What the image says beyond its declares: its PE imports after the rows
  // (jsonl, text) and, asked for, its project (jsonl after the declare hash,
  // text before the rows, csv its name last).
  const std::string projectJson =
      "\"project\":{\"name\":\"Client\",\"description\":null,\"exe_name\":\"client\",\"help_file\":null,"
      "\"runtime\":\"MSVBVM60.DLL\",\"runtime_build\":8964,\"language_dll\":\"*\",\"code\":\"p-code\","
      "\"objects\":[{\"name\":\"Form1\",\"kind\":\"form\",\"methods\":3},{\"name\":\"Module1\",\"kind\":"
      "\"module\",\"methods\":0},{\"name\":null,\"kind\":null,\"methods\":null}],\"components\":[{\"file\":"
      "\"MSWINSCK.OCX\",\"progid\":\"MSWinsockLib.Winsock\",\"clsid\":\"{248DD896-BB45-11CF-9ABC-0080C7E7B78D}\"}],"
      "\"sub_main\":false}";
  cases.push_back(
      {"PeImportsAndProject",
       {"c.exe", {}, {}, kLoaded, {}, kHash, {}, {}, {&kPeImports, &kProject}, kSet},
       "{\"path\":\"c.exe\",\"status\":\"ok\",\"declares\":[{\"function\":\"MessageBoxA\",\"library\":"
       "\"user32.dll\"},{\"function\":\"Sleep\",\"library\":\"kernel32.dll\"}],\"pe_imports\":[{\"library\":"
       "\"USER32.DLL\",\"function\":\"SendMessageA\"},{\"library\":\"COMCTL32.DLL\",\"function\":\"#17\","
       "\"ordinal\":17}],\"declhash\":\"" +
           std::string(kHash) + "\",\"declset\":\"" + std::string(kSet) + "\"," + projectJson + "}\n",
       "c.exe,MessageBoxA,user32.dll," + std::string(kHash) + "," + std::string(kSet) +
           ",ok,,Client\r\nc.exe,Sleep,kernel32.dll," + std::string(kHash) + "," + std::string(kSet) +
           ",ok,,Client\r\n",
       "project: Client (p-code, MSVBVM60.DLL)\nobjects: Form1 (form), Module1 (module), ? (?)\n"
       "components: MSWINSCK.OCX (MSWinsockLib.Winsock)\nMessageBoxA" +
           std::string(39, ' ') + "user32.dll\nSleep" + std::string(45, ' ') +
           "kernel32.dll\npe imports:\nSendMessageA" + std::string(38, ' ') + "USER32.DLL\n#17" + std::string(47, ' ') +
           "COMCTL32.DLL\n"});
  // A malformed import table: no imports and its note; a project of damaged
  // parts: each null, and an empty csv column.
  cases.push_back({"MalformedImportsDamagedProject",
                   {"d.exe", {}, {}, kNoDeclares, {}, "", {}, {}, {&kMalformedImports, &kDamagedProject}, ""},
                   "{\"path\":\"d.exe\",\"status\":\"ok\",\"declares\":[],\"pe_imports\":[],\"pe_imports_note\":"
                   "\"import descriptor 0 at offset 9000 lies outside the "
                   "file\",\"declhash\":null,\"declset\":null,\"project\":{\"name\":null,"
                   "\"description\":null,\"exe_name\":null,\"help_file\":null,\"runtime\":null,\"runtime_build\":null,"
                   "\"language_dll\":null,\"code\":null,\"objects\":null,\"components\":null,\"sub_main\":null}}\n",
                   "d.exe,,,,,ok,,\r\n",
                   "project: ? (?, ?)\n(no declares)\npe imports: not read: import descriptor 0 at offset 9000 lies "
                   "outside the file\n"});
  // Capabilities over every source: each row in the list of its source.
  static const std::vector<std::uint32_t> kEverySource = {0, 2, 4};
  static const std::vector<capabilities::Capability> kFiredOnEvery = {{&kRule, kEverySource}};
  static const capabilities::DeclareCapabilities kEveryRows(kFiredOnEvery, kTwoDeclares.size());
  cases.push_back(
      {"CapabilitiesOfEverySource",
       {"e.exe",
        {},
        {},
        kLoaded,
        {},
        kHash,
        {},
        {true, kFiredOnEvery, &kEveryRows, {kTwoDeclares, kPeImports.imports, *kProject.components}},
        {&kPeImports, nullptr},
        kSet},
       "{\"path\":\"e.exe\",\"status\":\"ok\",\"declares\":[{\"function\":\"MessageBoxA\",\"library\":"
       "\"user32.dll\"},{\"function\":\"Sleep\",\"library\":\"kernel32.dll\"}],\"pe_imports\":[{\"library\":"
       "\"USER32.DLL\",\"function\":\"SendMessageA\"},{\"library\":\"COMCTL32.DLL\",\"function\":\"#17\","
       "\"ordinal\":17}],\"declhash\":\"" +
           std::string(kHash) + "\",\"declset\":\"" + std::string(kSet) +
           "\",\"capabilities\":[{\"rule\":\"show a message\",\"namespace\":\"ui/message\"," +
           std::string(kRuleIdsJson) +
           ",\"declares\":[{\"function\":\"MessageBoxA\","
           "\"library\":\"user32.dll\"}],\"pe_imports\":[{\"library\":\"USER32.DLL\",\"function\":\"SendMessageA\"}],"
           "\"components\":[{\"file\":\"MSWINSCK.OCX\",\"progid\":\"MSWinsockLib.Winsock\",\"clsid\":"
           "\"{248DD896-BB45-11CF-9ABC-0080C7E7B78D}\"}]}]}\n",
       "e.exe,MessageBoxA,user32.dll," + std::string(kHash) + "," + std::string(kSet) +
           ",ok,,show a message\r\ne.exe,Sleep,kernel32.dll," + std::string(kHash) + "," + std::string(kSet) +
           ",ok,,\r\n",
       "MessageBoxA" + std::string(39, ' ') + "user32.dll\nSleep" + std::string(45, ' ') +
           "kernel32.dll\npe imports:\nSendMessageA" + std::string(38, ' ') + "USER32.DLL\n#17" + std::string(47, ' ') +
           "COMCTL32.DLL\ncapability: show a message (ui/message) [T1106, C0038, B0001.008]\n"});
  // Rules that fired with no declare among their rows: one through a PE import
  // alone, one with no rows at all (a `not:`). csv names them on a row of the
  // file without a function, after its declares.
  static const capabilities::Rule kSocketRule = [] {
    capabilities::Rule rule;
    rule.name = "connect a socket";
    rule.space = "communication/socket";
    rule.mbc = {"Communication::Socket Communication::Connect [C0001.004]"};
    return rule;
  }();
  static const std::vector<std::uint32_t> kImportOnly = {2};
  static const std::vector<capabilities::Capability> kFiredWithoutDeclares = {{&kSocketRule, kImportOnly},
                                                                              {&kRule, {}}};
  static const capabilities::DeclareCapabilities kNoDeclareRows(kFiredWithoutDeclares, kTwoDeclares.size());
  cases.push_back(
      {"CapabilitiesWithoutADeclare",
       {"f.exe",
        {},
        {},
        kLoaded,
        {},
        kHash,
        {},
        {true, kFiredWithoutDeclares, &kNoDeclareRows, {kTwoDeclares, kPeImports.imports, {}}},
        {&kPeImports, nullptr},
        kSet},
       "{\"path\":\"f.exe\",\"status\":\"ok\",\"declares\":[{\"function\":\"MessageBoxA\",\"library\":"
       "\"user32.dll\"},{\"function\":\"Sleep\",\"library\":\"kernel32.dll\"}],\"pe_imports\":[{\"library\":"
       "\"USER32.DLL\",\"function\":\"SendMessageA\"},{\"library\":\"COMCTL32.DLL\",\"function\":\"#17\","
       "\"ordinal\":17}],\"declhash\":\"" +
           std::string(kHash) + "\",\"declset\":\"" + std::string(kSet) +
           "\",\"capabilities\":[{\"rule\":\"connect a socket\",\"namespace\":\"communication/socket\","
           "\"attack\":[],\"mbc\":[{\"objective\":\"Communication\",\"behavior\":\"Socket Communication\","
           "\"method\":\"Connect\",\"id\":\"C0001.004\"}],\"declares\":[],\"pe_imports\":[{\"library\":"
           "\"USER32.DLL\",\"function\":\"SendMessageA\"}],\"components\":[]},{\"rule\":\"show a message\","
           "\"namespace\":\"ui/message\"," +
           std::string(kRuleIdsJson) + ",\"declares\":[],\"pe_imports\":[],\"components\":[]}]}\n",
       "f.exe,MessageBoxA,user32.dll," + std::string(kHash) + "," + std::string(kSet) +
           ",ok,,\r\nf.exe,Sleep,kernel32.dll," + std::string(kHash) + "," + std::string(kSet) + ",ok,,\r\nf.exe,,," +
           std::string(kHash) + "," + std::string(kSet) + ",ok,,connect a socket;show a message\r\n",
       "MessageBoxA" + std::string(39, ' ') + "user32.dll\nSleep" + std::string(45, ' ') +
           "kernel32.dll\npe imports:\nSendMessageA" + std::string(38, ' ') + "USER32.DLL\n#17" + std::string(47, ' ') +
           "COMCTL32.DLL\ncapability: connect a socket (communication/socket) [C0001.004]\n"
           "capability: show a message (ui/message) [T1106, C0038, B0001.008]\n"});
  return cases;
}

// The rule of the two declares, named `name`, with `meta` after the hashes and
// `strings` after the function names.
std::string TwoDeclaresRule(const std::string& name, const std::string& meta, const std::string& strings) {
  return "rule vb6_declares_" + name +
         "\n{\n"
         "    meta:\n"
         "        declhash = \"" +
         std::string(kHash) +
         "\"\n"
         "        declset = \"" +
         std::string(kSet) + "\"\n" + meta +
         "    strings:\n"
         "        $n0 = \"MessageBoxA\" ascii wide nocase fullword\n"
         "        $n1 = \"Sleep\" ascii wide nocase fullword\n" +
         strings + kYaraAnchors + "all of ($n*)\n}\n";
}

// YARA, by case: a rule for a loaded image of two function names or more,
// its meta and strings as the record's fields give them; a comment for a
// loaded image of fewer; nothing for a file that did not load.
const std::map<std::string, std::string> kYara = {
    {"LoadedWithRows", TwoDeclaresRule(std::string(kHash), "", "")},
    {"LoadedWithoutRows", "// empty.exe: no rule: its declares name 0 functions, fewer than 2 to hunt with\n"},
    {"PathBytes", "// \xEF\xBF\xBD.exe: no rule: its declares name 0 functions, fewer than 2 to hunt with\n"},
    {"OddNames", "// odd.exe: no rule: its declares name 1 function, fewer than 2 to hunt with\n"},
    {"Member", "// z.zip!inner.7z!x.exe: no rule: its declares name 0 functions, fewer than 2 to hunt with\n"},
    {"DigestsRead", "// a.exe: no rule: its declares name 0 functions, fewer than 2 to hunt with\n"},
    {"Capabilities",
     TwoDeclaresRule(std::string(kHash), "        attack = \"T1106\"\n        mbc = \"B0001.008, C0038\"\n", "")},
    // The project's strings, lowered, one a line: "client\nform1\nmodule1\n".
    {"PeImportsAndProject", TwoDeclaresRule(std::string(kHash) + "_70d997ee21f31e9f617e180c0b01bc83", "",
                                            "        $n2 = \"Client\" ascii wide nocase fullword\n"
                                            "        $n3 = \"Form1\" ascii wide nocase fullword\n"
                                            "        $n4 = \"Module1\" ascii wide nocase fullword\n")},
    {"MalformedImportsDamagedProject", "// d.exe: no rule: its declares name 0 functions, fewer than 2 to hunt with\n"},
    {"CapabilitiesWithoutADeclare",
     TwoDeclaresRule(std::string(kHash), "        attack = \"T1106\"\n        mbc = \"B0001.008, C0001.004, C0038\"\n",
                     "")},
    {"CapabilitiesOfEverySource",
     TwoDeclaresRule(std::string(kHash), "        attack = \"T1106\"\n        mbc = \"B0001.008, C0038\"\n", "")},
};

// The whole text a format writes for a record, as the command line writes it.
std::string Written(const RecordFormat& format, const scan::Record& record) {
  std::string out;
  format.Head(out, record);
  for (std::size_t i = 0; i < record.result.declares.size(); ++i) format.Row(out, record, i);
  format.Tail(out, record);
  return out;
}

RecordFields FieldsOf(const scan::Record& record) {
  return {.capabilities = record.capabilities.asked,
          .digests = record.digests.asked,
          .project = record.beyond.project != nullptr};
}

TEST(RecordFormatsTest, EachFormatWritesEachRecordExactly) {
  for (const FormatCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const RecordFields fields = FieldsOf(c.record);
    EXPECT_EQ(Written(*MakeJsonlFormat(fields), c.record), c.jsonl);
    EXPECT_EQ(JsonlRecord(c.record), c.jsonl);
    EXPECT_EQ(Written(*MakeCsvFormat(fields), c.record), c.csv);
    EXPECT_EQ(Written(*MakeTextFormat(fields), c.record), c.text);
    const auto yara = kYara.find(c.name);
    EXPECT_EQ(Written(*MakeYaraFormat(), c.record), yara == kYara.end() ? "" : yara->second);
  }
}

// The rules a csv row took part in are joined by ";": a ";" or "\\" in a
// name is written after a "\\", so no name can pass for two or run into the next.
TEST(RecordFormatsTest, CsvJoinsRuleNamesSoThatEachNameIsToldApart) {
  capabilities::Rule joined = MessageRule();
  joined.name = "a;b\\c;";
  capabilities::Rule plain = MessageRule();
  plain.name = "plain";
  const std::vector<capabilities::Capability> fired = {{&joined, kFirstDeclare}, {&plain, kFirstDeclare}};
  const capabilities::DeclareCapabilities rows(fired, kTwoDeclares.size());
  const scan::Record record{"a.exe", {}, {}, kLoaded, {}, kHash, {}, {true, fired, &rows, {kTwoDeclares, {}, {}}},
                            {},      kSet};
  const std::string hashes = std::string(kHash) + "," + std::string(kSet);
  EXPECT_EQ(Written(*MakeCsvFormat({.capabilities = true}), record),
            "a.exe,MessageBoxA,user32.dll," + hashes + ",ok,,a\\;b\\\\c\\;;plain\r\na.exe,Sleep,kernel32.dll," + hashes +
                ",ok,,\r\n");
}

// The rows of the text format: a function padded to the width the window's
// copy has, or followed by one space when it is as wide or wider.
TEST(RecordFormatsTest, TextPadsFunctionNamesToTheirWidthOrOneSpace) {
  const std::string a(kFunctionFieldWidth - 1, 'A'), b(kFunctionFieldWidth, 'B'), c(kFunctionFieldWidth + 1, 'C');
  const std::vector<Declare> declares = {{a, "k.dll"}, {b, "k.dll"}, {c, "k.dll"}, {"", "Lib.DLL"}};
  const LoadResult result{LoadStatus::Loaded, std::nullopt, declares};
  EXPECT_EQ(Written(*MakeTextFormat(), {"widths.exe", {}, {}, result, {}, std::nullopt, {}, {}, {}, {}}),
            a + " k.dll\n" + b + " k.dll\n" + c + " k.dll\n" + std::string(kFunctionFieldWidth, ' ') + "Lib.DLL\n");
}

// Names may hold any byte but zero. Text, read on a terminal, shows control
// characters as escapes (padded by what is seen), so that no name can forge a
// row or drive the terminal; JSON escapes what JSON requires; CSV quotes.
TEST(RecordFormatsTest, EachFormatWritesHostileNamesItsOwnWay) {
  const std::string forgedRow = "Sleep\nFakeFunction" + std::string(38, ' ') + "evil.dll";
  const std::vector<Declare> declares = {{"say \"hi\" \\ now", "lib\"q.dll"},
                                         {"\x01\x02\x1f\x7f end", "k.dll"},
                                         {"\b\f\n\r\t", "k.dll"},
                                         {"a,b", "k.dll"},
                                         {"say \"hi\"", "k.dll"},
                                         {"two\nlines", "k.dll"},
                                         {"cr\rhere", "k.dll"},
                                         {"plain", "x,y.dll"},
                                         {forgedRow, "kernel32.dll"},
                                         {"\x1b[2J\x1b[HMessageBoxA", "user32\x1b]0;pwned\x07.dll"},
                                         {"not\\x1b an escape", "k.dll"}};
  const LoadResult result{LoadStatus::Loaded, std::nullopt, declares};
  const scan::Record record{"we,ird.exe", {}, {}, result, {}, kHash, {}, {}, {}, kSet};
  const auto textRow = [](const std::string& function, const std::string& library) {
    return function + std::string(function.size() < kFunctionFieldWidth ? kFunctionFieldWidth - function.size() : 1, ' ') +
           library + "\n";
  };
  EXPECT_EQ(Written(*MakeTextFormat(), record),
            textRow("say \"hi\" \\\\ now", "lib\"q.dll") + textRow("\\x01\\x02\\x1f\\x7f end", "k.dll") +
                textRow("\\x08\\x0c\\n\\r\\t", "k.dll") + textRow("a,b", "k.dll") + textRow("say \"hi\"", "k.dll") +
                textRow("two\\nlines", "k.dll") + textRow("cr\\rhere", "k.dll") + textRow("plain", "x,y.dll") +
                textRow("Sleep\\nFakeFunction" + std::string(38, ' ') + "evil.dll", "kernel32.dll") +
                textRow("\\x1b[2J\\x1b[HMessageBoxA", "user32\\x1b]0;pwned\\x07.dll") +
                textRow("not\\\\x1b an escape", "k.dll"));
  const std::string hash(kHash);
  EXPECT_EQ(Written(*MakeJsonlFormat(), record),
            "{\"path\":\"we,ird.exe\",\"status\":\"ok\",\"declares\":["
            "{\"function\":\"say \\\"hi\\\" \\\\ now\",\"library\":\"lib\\\"q.dll\"},"
            "{\"function\":\"\\u0001\\u0002\\u001f\x7f end\",\"library\":\"k.dll\"},"
            "{\"function\":\"\\b\\f\\n\\r\\t\",\"library\":\"k.dll\"},"
            "{\"function\":\"a,b\",\"library\":\"k.dll\"},"
            "{\"function\":\"say \\\"hi\\\"\",\"library\":\"k.dll\"},"
            "{\"function\":\"two\\nlines\",\"library\":\"k.dll\"},"
            "{\"function\":\"cr\\rhere\",\"library\":\"k.dll\"},"
            "{\"function\":\"plain\",\"library\":\"x,y.dll\"},"
            "{\"function\":\"Sleep\\nFakeFunction" +
                std::string(38, ' ') +
                "evil.dll\",\"library\":\"kernel32.dll\"},"
                "{\"function\":\"\\u001b[2J\\u001b[HMessageBoxA\",\"library\":\"user32\\u001b]0;pwned\\u0007.dll\"},"
                "{\"function\":\"not\\\\x1b an escape\",\"library\":\"k.dll\"}],\"declhash\":\"" +
                hash + "\",\"declset\":\"" + std::string(kSet) + "\"}\n");
  EXPECT_EQ(Written(*MakeCsvFormat(), record),
            "\"we,ird.exe\",\"say \"\"hi\"\" \\ now\",\"lib\"\"q.dll\"," + hash + "," + std::string(kSet) +
                ",ok,\r\n"
                "\"we,ird.exe\",\x01\x02\x1f\x7f end,k.dll," +
                hash + "," + std::string(kSet) +
                ",ok,\r\n"
                "\"we,ird.exe\",\"\b\f\n\r\t\",k.dll," +
                hash + "," + std::string(kSet) +
                ",ok,\r\n"
                "\"we,ird.exe\",\"a,b\",k.dll," +
                hash + "," + std::string(kSet) +
                ",ok,\r\n"
                "\"we,ird.exe\",\"say \"\"hi\"\"\",k.dll," +
                hash + "," + std::string(kSet) +
                ",ok,\r\n"
                "\"we,ird.exe\",\"two\nlines\",k.dll," +
                hash + "," + std::string(kSet) +
                ",ok,\r\n"
                "\"we,ird.exe\",\"cr\rhere\",k.dll," +
                hash + "," + std::string(kSet) +
                ",ok,\r\n"
                "\"we,ird.exe\",plain,\"x,y.dll\"," +
                hash + "," + std::string(kSet) +
                ",ok,\r\n"
                "\"we,ird.exe\",\"" +
                forgedRow + "\",kernel32.dll," + hash + "," + std::string(kSet) +
                ",ok,\r\n"
                "\"we,ird.exe\",\x1b[2J\x1b[HMessageBoxA,user32\x1b]0;pwned\x07.dll," +
                hash + "," + std::string(kSet) +
                ",ok,\r\n"
                "\"we,ird.exe\",not\\x1b an escape,k.dll," +
                hash + "," + std::string(kSet) + ",ok,\r\n");
}

// The records' rows are written a piece at a time, but the declare hash only
// by the formats that show it.
TEST(RecordFormatsTest, TheFormatsThatShowTheDeclareHashAskForIt) {
  EXPECT_TRUE(MakeJsonlFormat()->ShowsHash());
  EXPECT_TRUE(MakeCsvFormat()->ShowsHash());
  EXPECT_TRUE(MakeYaraFormat()->ShowsHash());
  EXPECT_FALSE(MakeTextFormat()->ShowsHash());
}

// What a document writes before each record, for records of these statuses,
// paths and hashes in turn; "-" marks a record left out.
std::string Document(const RecordFormat& format, bool headings,
                     const std::vector<RecordStart>& records) {
  const std::unique_ptr<DocumentWriter> document = format.NewDocument(headings);
  std::string out;
  document->Begin(out);
  for (const RecordStart& start : records) {
    if (!document->Before(out, start)) out += "-";
    out += "|";
  }
  return out;
}

TEST(RecordFormatsTest, EachDocumentPutsItsOwnTextBetweenRecords) {
  const std::vector<RecordStart> run = {{LoadStatus::Loaded, "a.exe", kHash},
                                        {LoadStatus::Error, "gone.exe", ""},
                                        {LoadStatus::Loaded, "b\x1b.exe", kHash},
                                        {LoadStatus::Loaded, "c.exe", ""}};
  // A section a loaded file, a blank line between sections; headings only
  // when the run shows them, their control characters escaped.
  EXPECT_EQ(Document(*MakeTextFormat(), false, run), "||\n|\n|");
  EXPECT_EQ(Document(*MakeTextFormat(), true, run),
            "==> a.exe <==\n||\n==> b\\x1b.exe <==\n|\n==> c.exe <==\n|");
  EXPECT_EQ(Document(*MakeJsonlFormat(), true, run), "||||");
  // The header once, with the columns of the fields asked for.
  EXPECT_EQ(Document(*MakeCsvFormat(), true, run), "path,function,library,declhash,declset,status,reason\r\n||||");
  EXPECT_EQ(Document(*MakeCsvFormat({.capabilities = true, .digests = true}), false, {}),
            "path,function,library,declhash,declset,status,reason,md5,sha1,sha256,capabilities\r\n");
  // The rules' imports first; YARA refuses two rules of one name: a name
  // already written is left out.
  EXPECT_EQ(Document(*MakeYaraFormat(), true, run), std::string(kYaraRulesHead) + "||-||");
  // Each run's document starts afresh.
  EXPECT_EQ(Document(*MakeYaraFormat(), true, run), std::string(kYaraRulesHead) + "||-||");
}

}  // namespace
}  // namespace brasq::record
