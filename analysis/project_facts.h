#pragma once
// What a VB5/VB6 image says of its own project beyond the declare table: its
// names, the runtime it was built for, p-code or native code, its objects and
// the ActiveX controls it uses. Read from the VB header, the project
// information, the object table and the external component table. Every part
// is read on its own: a damaged structure leaves its part empty (none) and
// never fails a load.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/image_reader.h"
#include "analysis/validation.h"

namespace brasq {

enum class CodeKind { Native, PCode };

// The kinds the object descriptors' type flags tell apart.
enum class ObjectKind { Form, Module, Class, UserControl };

struct ProjectObject {
  std::optional<std::string> name;      // the bytes stored, as declares' names are
  std::optional<ObjectKind> kind;       // none when the flags match no known kind
  std::optional<std::uint32_t> methods;  // none when the count passes kMaxMethods

  friend bool operator==(const ProjectObject&, const ProjectObject&) = default;
};

// An ActiveX control from the external component table.
struct ProjectComponent {
  std::optional<std::string> file;    // "MSWINSCK.OCX"
  std::optional<std::string> progid;  // "MSWinsockLib.Winsock": its library and its name
  std::optional<std::string> clsid;   // in registry form, "{248DD896-BB45-11CF-9ABC-0080C7E7B78D}"

  friend bool operator==(const ProjectComponent&, const ProjectComponent&) = default;
};

struct ProjectFacts {
  // The VB header's strings, the bytes stored.
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> exeName;
  std::optional<std::string> helpFile;
  std::optional<std::string> runtime;  // the VB runtime imported, as stored: MSVBVM60.DLL or MSVBVM50.DLL
  std::optional<std::uint16_t> runtimeBuild;
  std::optional<std::string> languageDll;  // as stored; "*" where the project uses none
  std::optional<CodeKind> code;
  std::optional<std::vector<ProjectObject>> objects;
  std::optional<std::vector<ProjectComponent>> components;  // empty for a project without any
  std::optional<bool> subMain;  // whether the program starts in Sub Main

  friend bool operator==(const ProjectFacts&, const ProjectFacts&) = default;
};

// Bounds of what is read; a count past one leaves its part empty.
inline constexpr std::size_t kMaxProjectText = 4096;  // bytes of a string before its zero
inline constexpr std::uint32_t kMaxObjects = 8192;
inline constexpr std::uint32_t kMaxMethods = 65'535;
inline constexpr std::uint32_t kMaxComponents = 1024;
inline constexpr std::uint32_t kMaxComponentEntryBytes = 64 * 1024;

// The facts of an accepted image. Only reads the file; never throws.
ProjectFacts ReadProjectFacts(ImageReader& file, const ImageInfo& info);

}  // namespace brasq
