#pragma once
// A YARA rule to hunt for images that declare what one image declares: its
// declared function names (and, with the project's facts, its project's and
// objects' names) in a file shaped as a VB image, which the PE header, the VB
// header's signature and the runtime's name tell apart from other programs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scan/record.h"

namespace brasq::record {

// YARA refuses a rule of more than 10,000 strings, and a string of more than
// its lexer's 8,192 bytes.
inline constexpr std::size_t kMostRuleStrings = 10'000;
// The strings every rule has beside its names: the VB header's signature and
// the two runtimes' names.
inline constexpr std::size_t kAnchorStrings = 3;
// No function, project or object name of a real image is this long; a longer
// one is matched by its first bytes.
inline constexpr std::size_t kMostStringBytes = 256;
// A table of fewer distinct function names hunts for nothing of its own: it
// gets no rule.
inline constexpr std::size_t kFewestRuleFunctions = 2;
// What a file of rules starts with: the rules read the PE header with YARA's
// pe module.
inline constexpr std::string_view kYaraRulesHead = "import \"pe\"\n\n";

// How many of a rule's names a file must hold: all of them (the default), a
// count, or a share of them (rounded up). Either is at least one and at most
// all of the rule's names.
struct YaraMinimum {
  std::size_t count = 0;                     // when not 0, a count
  std::uint32_t billionths = 1'000'000'000;  // otherwise, a share in (0, 1], in billionths

  std::size_t Of(std::size_t names) const;
  friend bool operator==(const YaraMinimum&, const YaraMinimum&) = default;
};

// `--yara-min`'s text: a whole number from 1 ("3") or a share with a decimal
// point above 0 and up to 1 ("0.8", ".5", "1.0"); nothing for any other text.
std::optional<YaraMinimum> ReadYaraMinimum(std::string_view text);

// The rule's name for a loaded record of declares: `vb6_declares_DECLHASH`, and
// where its project's facts give names, `_` and the MD5 of those names as the
// rule holds them (lowered, one a line), since images of one declare hash may
// be different projects. Empty when the record gets no rule (see YaraRule).
std::string YaraRuleName(const scan::Record& record);

// The rule of a loaded record whose declares name at least
// kFewestRuleFunctions distinct functions, ending in a newline; for any other
// loaded record, a comment line naming its path and saying why it has none;
// nothing for a record that did not load.
//
// Its strings are the distinct function names (ASCII case folded as the
// declare hash folds it, so the rule finds every image of that hash; a declare
// by ordinal stores no name and gives none), then, with the project's facts,
// the project's and its objects' names; each `ascii nocase`, `wide` when it is
// printable ASCII (so that its UTF-16 form is its bytes), and `fullword` when
// it starts and ends with a letter or digit, so that `SendMessage` is not
// found inside `SendMessageTimeoutA`. Its condition: an MZ header whose
// e_lfanew points at "PE\0\0", the VB header's "VB5!", either runtime's name,
// for a program an entry point that pushes the address of "VB5!" (as a VB
// program's starts the runtime), and `minimum` of its names. The rule needs
// kYaraRulesHead before it. Its meta: the declare hash and set hash, with
// digests the file's MD5, SHA-1 and SHA-256, with capabilities the ATT&CK and
// MBC ids of the rules that fired.
std::string YaraRule(const scan::Record& record, const YaraMinimum& minimum = {});

}  // namespace brasq::record
