#pragma once
// The command line's whole run (arguments to exit status, in this process) over
// the realistic batch with one worker and with two, what --jobs gains on this
// machine; with one worker and --capabilities, with the built-in rules and
// with 1,000 generated rule files more, and with those rules as one compiled
// rule file; with one worker and --hashes; over one
// image with the most declares beside one without any; and the declare hashes
// of the batch alone, the reading of the rule files (and of the compiled file)
// alone, and a read of every
// byte of the batch through the file digests alone.
#include <string_view>
#include <vector>

#include "platform/path_text.h"

namespace brasq::bench {

inline constexpr std::string_view kCliJobs1Name = "command_line/realistic_jobs_1";
inline constexpr std::string_view kCliJobs2Name = "command_line/realistic_jobs_2";
inline constexpr std::string_view kCliCapabilitiesName = "command_line/realistic_jobs_1_capabilities";
inline constexpr std::string_view kCliMoreRulesName = "command_line/realistic_jobs_1_capabilities_1000_more_rules";
// The same 1,000 rules as one compiled rule file.
inline constexpr std::string_view kCliMoreCompiledRulesName =
    "command_line/realistic_jobs_1_capabilities_1000_more_compiled_rules";
inline constexpr std::string_view kCliHashesName = "command_line/realistic_jobs_1_hashes";
inline constexpr std::string_view kCliManyDeclaresName = "command_line/32768_declares_jsonl";
inline constexpr std::string_view kCliNoDeclaresName = "command_line/no_declares_jsonl";
// What --rules over the generated rule files adds to a run before its first
// load: the files read, and compiled with the built-in rules.
inline constexpr std::string_view kReadRuleFilesName = "command_line/read_1000_rule_files";
// The same for the one compiled rule file of those rules.
inline constexpr std::string_view kReadCompiledRulesName = "command_line/read_1000_compiled_rules";
// The declare hash of every loaded image of the realistic batch, loads aside:
// the part of the command line's cost its jsonl output cannot do without.
inline constexpr std::string_view kDeclareHashName = "command_line/realistic_declare_hashes";
// Each file of the realistic batch opened, read whole and closed, every byte
// through MD5, SHA-1 and SHA-256 at once (the platform's FileDigester): what
// --hashes may add to a run at most, since the run reuses what its loads read.
inline constexpr std::string_view kReadAndHashName = "command_line/realistic_read_and_hash";

// The paths must outlive the run; `generatedRules` is a folder of rule files
// (WriteGeneratedRuleFiles) and `compiledRules` the compiled file of the same
// rules (WriteGeneratedCompiledRules), read by each run as --rules reads them.
void RegisterCliBenchmarks(const std::vector<PathText>& realistic, const PathText& manyDeclares,
                           const PathText& noDeclares, const PathText& generatedRules,
                           const PathText& compiledRules);

}  // namespace brasq::bench
