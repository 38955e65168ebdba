#pragma once
// How what an image says beyond its declares is spelled in the records: its
// PE imports and its project's facts, in the jsonl record and in the text
// format's lines. Names stored as bytes are spelled as declares' names are
// (record/name_spelling.h); a component's strings, stored as UTF-16 or as
// bytes, as UTF-8.
#include <string>
#include <string_view>

#include "analysis/pe_imports.h"
#include "analysis/project_facts.h"

namespace brasq::record {

// "native" or "p-code".
std::string_view CodeKindName(CodeKind code);
// "form", "module", "class" or "usercontrol".
std::string_view ObjectKindName(ObjectKind kind);
// A component's file or ProgID as UTF-8: that of UTF-16 strings, and bytes
// stored as bytes with U+FFFD where they are not UTF-8.
std::string ComponentText(std::string_view stored);

// {"library":...,"function":...}, with "ordinal" between them for an import by ordinal.
void AppendJsonPeImport(std::string& out, const PeImport& imported);
// ,"pe_imports":[...], then ,"pe_imports_note":"..." when the table was malformed.
void AppendJsonPeImports(std::string& out, const PeImports& imports);
// {"name",...,"sub_main"}: every part, null where it could not be read.
void AppendJsonProject(std::string& out, const ProjectFacts& facts);
// {"file","progid","clsid"}, null where the entry holds none.
void AppendJsonComponent(std::string& out, const ProjectComponent& component);

// The text format's lines of a project, each "KEY: VALUE\n": its name and
// code, its objects, its components.
void AppendTextProject(std::string& out, const ProjectFacts& facts);

}  // namespace brasq::record
