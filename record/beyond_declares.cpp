/*
 * Writes a record's PE imports and project facts as JSON fragments and as the text format's lines,
 * each function appending to the caller's string. Names stored as bytes go through a NameSpelling
 * table: Json for JSON and Visible for the terminal. A component's strings are first turned into
 * UTF-8 by ComponentText, then escaped by AppendJsonString or made visible by VisibleUtf8. An
 * optional part that is empty becomes null in JSON and "?" in text. AppendJsonPeImports starts
 * with a comma so that it can follow an earlier key; the other JSON writers start with "{" or a
 * value.
 */
#include "record/beyond_declares.h"

#include "platform/utf8.h"
#include "record/json_text.h"
#include "record/name_spelling.h"
#include "record/visible_text.h"

namespace brasq::record {
namespace {

// A name stored as bytes, as a JSON string or null.
void AppendJsonName(std::string& out, const std::optional<std::string>& stored) {
  // A name that could not be read is the bare literal null, which a reader can tell apart from an
  // empty name, written as "".
  if (!stored) {
    out += "null";
    return;
  }
  // The quotes go in here because the Json spelling writes only the inside of a string.
  out += '"';
  NameSpelling::Json().Append(out, *stored);
  out += '"';
}

// Unlike names, which are spelled a byte at a time, component strings become UTF-8 as a whole
// first. AppendJsonString adds its own quotes.
void AppendJsonComponentText(std::string& out, const std::optional<std::string>& stored) {
  if (stored) {
    AppendJsonString(out, ComponentText(*stored));
  } else {
    out += "null";
  }
}

// Calls `append` with the held value, or writes null. The lambdas given capture `out` themselves,
// so `out` is used here only for the null case.
template <typename Value, typename Append>
void AppendOrNull(std::string& out, const std::optional<Value>& value, Append append) {
  if (value) {
    append(*value);
  } else {
    out += "null";
  }
}

// A name stored as bytes, for a terminal; "?" where it could not be read.
void AppendTextName(std::string& out, const std::optional<std::string>& stored) {
  // The "?" is not quoted, so a terminal reader can tell it apart from a name spelled "?".
  if (stored) {
    NameSpelling::Visible().Append(out, *stored);
  } else {
    out += '?';
  }
}

}  // namespace

// Every value other than Native is written as "p-code".
std::string_view CodeKindName(CodeKind code) { return code == CodeKind::Native ? "native" : "p-code"; }

std::string_view ObjectKindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Form:
      return "form";
    case ObjectKind::Module:
      return "module";
    case ObjectKind::Class:
      return "class";
    case ObjectKind::UserControl:
      return "usercontrol";
  }
  // Reached only for a value outside the four kinds; the empty view is then written by
  // AppendJsonString as "".
  return {};
}

// JSON and text both convert components through this one call, so the two formats show the same
// string.
std::string ComponentText(std::string_view stored) { return Utf8FromBytes(stored); }

void AppendJsonPeImport(std::string& out, const PeImport& imported) {
  out += "{\"library\":\"";
  NameSpelling::Json().Append(out, imported.library);
  out += "\",\"function\":\"";
  NameSpelling::Json().Append(out, imported.function);
  out += '"';
  // The ordinal follows "function" only when one is held; for example, ordinal 12 adds
  // ,"ordinal":12.
  if (imported.ordinal) out += ",\"ordinal\":" + std::to_string(*imported.ordinal);
  out += '}';
}

void AppendJsonPeImports(std::string& out, const PeImports& imports) {
  out += ",\"pe_imports\":[";
  // Commas go only between elements, so an empty list gives [].
  for (std::size_t i = 0; i < imports.imports.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonPeImport(out, imports.imports[i]);
  }
  out += ']';
  // The note key is left out entirely when no note is held.
  if (imports.note) {
    out += ",\"pe_imports_note\":";
    AppendJsonString(out, *imports.note);
  }
}

// Every key is written, null where the entry holds none, so a reader can rely on all three being
// present.
void AppendJsonComponent(std::string& out, const ProjectComponent& component) {
  out += "{\"file\":";
  AppendJsonComponentText(out, component.file);
  out += ",\"progid\":";
  AppendJsonComponentText(out, component.progid);
  out += ",\"clsid\":";
  AppendJsonComponentText(out, component.clsid);
  out += '}';
}

// The keys come in a fixed order and each is always written, null when its part could not be read.
void AppendJsonProject(std::string& out, const ProjectFacts& facts) {
  out += "{\"name\":";
  AppendJsonName(out, facts.name);
  out += ",\"description\":";
  AppendJsonName(out, facts.description);
  out += ",\"exe_name\":";
  AppendJsonName(out, facts.exeName);
  out += ",\"help_file\":";
  AppendJsonName(out, facts.helpFile);
  out += ",\"runtime\":";
  AppendJsonName(out, facts.runtime);
  out += ",\"runtime_build\":";
  AppendOrNull(out, facts.runtimeBuild, [&](std::uint16_t build) { out += std::to_string(build); });
  out += ",\"language_dll\":";
  AppendJsonName(out, facts.languageDll);
  out += ",\"code\":";
  AppendOrNull(out, facts.code, [&](CodeKind code) { AppendJsonString(out, CodeKindName(code)); });
  out += ",\"objects\":";
  // A list that could not be read gives null, while a list read as empty gives [].
  AppendOrNull(out, facts.objects, [&](const std::vector<ProjectObject>& objects) {
    out += '[';
    for (std::size_t i = 0; i < objects.size(); ++i) {
      // Each object after the first carries its separating comma in the same piece of text.
      out += i == 0 ? "{\"name\":" : ",{\"name\":";
      AppendJsonName(out, objects[i].name);
      out += ",\"kind\":";
      AppendOrNull(out, objects[i].kind, [&](ObjectKind kind) { AppendJsonString(out, ObjectKindName(kind)); });
      out += ",\"methods\":";
      AppendOrNull(out, objects[i].methods, [&](std::uint32_t methods) { out += std::to_string(methods); });
      out += '}';
    }
    out += ']';
  });
  out += ",\"components\":";
  AppendOrNull(out, facts.components, [&](const std::vector<ProjectComponent>& components) {
    out += '[';
    for (std::size_t i = 0; i < components.size(); ++i) {
      if (i > 0) out += ',';
      AppendJsonComponent(out, components[i]);
    }
    out += ']';
  });
  out += ",\"sub_main\":";
  // Written as the JSON literals true and false, not as strings.
  AppendOrNull(out, facts.subMain, [&](bool subMain) { out += subMain ? "true" : "false"; });
  out += '}';
}

// The first line is always written, with "?" for a missing name, code or runtime, for example
// "project: X (native, ?)". The objects and components lines appear only for lists that are held
// and not empty.
void AppendTextProject(std::string& out, const ProjectFacts& facts) {
  out += "project: ";
  AppendTextName(out, facts.name);
  out += " (";
  out += facts.code ? CodeKindName(*facts.code) : "?";
  out += ", ";
  AppendTextName(out, facts.runtime);
  out += ")\n";
  if (facts.objects && !facts.objects->empty()) {
    out += "objects: ";
    for (const ProjectObject& object : *facts.objects) {
      // Comparing addresses with the front element puts ", " only between items.
      if (&object != &facts.objects->front()) out += ", ";
      AppendTextName(out, object.name);
      out += " (";
      out += object.kind ? ObjectKindName(*object.kind) : "?";
      out += ')';
    }
    out += '\n';
  }
  if (facts.components && !facts.components->empty()) {
    out += "components: ";
    for (const ProjectComponent& component : *facts.components) {
      if (&component != &facts.components->front()) out += ", ";
      // A missing file shows as "?". The ProgID follows in parentheses only when held, and the
      // CLSID is not shown in text.
      out += component.file ? VisibleUtf8(ComponentText(*component.file)) : "?";
      if (component.progid) {
        out += " (";
        out += VisibleUtf8(ComponentText(*component.progid));
        out += ')';
      }
    }
    out += '\n';
  }
}

}  // namespace brasq::record
