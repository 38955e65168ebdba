#include "analysis/project_facts.h"

#include <cstdio>
#include <functional>

#include "analysis/image_read_error.h"
#include "analysis/image_text.h"
#include "analysis/pe_imports.h"

namespace brasq {
namespace {

// The VB header, by its public layout.
constexpr std::int64_t kVbHeaderBytes = 0x68;
constexpr std::int64_t kRuntimeBuildAt = 0x04;
constexpr std::int64_t kLanguageDllAt = 0x06;
constexpr std::int64_t kLanguageDllBytes = 14;
constexpr std::int64_t kSubMainVaAt = 0x2C;
constexpr std::int64_t kProjectInfoVaAt = 0x30;
constexpr std::int64_t kComponentCountAt = 0x46;  // 16 bits
constexpr std::int64_t kComponentTableVaAt = 0x50;
// Offsets of the header's strings from the header's start.
constexpr std::int64_t kDescriptionAt = 0x58;
constexpr std::int64_t kExeNameAt = 0x5C;
constexpr std::int64_t kHelpFileAt = 0x60;
constexpr std::int64_t kProjectNameAt = 0x64;

// The project information.
constexpr std::int64_t kProjectInfoBytes = 0x23C;
constexpr std::int64_t kObjectTableVaAt = 0x04;
constexpr std::int64_t kNativeCodeVaAt = 0x20;  // 0 in a p-code project

// The object table and its array of public object descriptors.
constexpr std::int64_t kObjectTableBytes = 0x54;
constexpr std::int64_t kObjectCountAt = 0x2A;  // 16 bits
constexpr std::int64_t kObjectArrayVaAt = 0x30;
constexpr std::int64_t kObjectDescriptorBytes = 0x30;
constexpr std::int64_t kObjectNameVaAt = 0x18;
constexpr std::int64_t kMethodCountAt = 0x1C;
constexpr std::int64_t kObjectTypeAt = 0x28;

// The type flags of an object descriptor: a module has no optional object
// information; a form, a user control and a class have it, and each sets a
// flag of its own (0x18083 a form, 0x1DA003 a user control, 0x118003 a class).
constexpr std::uint32_t kHasOptionalInfo = 0x2;
constexpr std::uint32_t kFormFlag = 0x80;
constexpr std::uint32_t kUserControlFlag = 0x2000;
constexpr std::uint32_t kClassFlag = 0x100000;

// An entry of the external component table: its length, then offsets from
// the entry's start to the control's GUID, its file, its library (the ProgID's
// first part) and its name.
constexpr std::int64_t kComponentLengthAt = 0x00;
constexpr std::int64_t kComponentGuidAt = 0x1C;
constexpr std::int64_t kComponentGuidLengthAt = 0x20;
constexpr std::uint32_t kNoGuid = 0xFFFF'FFFF;
constexpr std::int64_t kComponentFileAt = 0x28;
constexpr std::int64_t kComponentSourceAt = 0x2C;
constexpr std::int64_t kComponentNameAt = 0x30;
constexpr std::int64_t kComponentMinBytes = 0x34;
constexpr std::int64_t kGuidBytes = 16;

// `read`'s value, or none when a read it makes is out of bounds.
template <typename T>
std::optional<T> Part(const std::function<std::optional<T>()>& read) {
  try {
    return read();
  } catch (const ImageReadError&) {
    return std::nullopt;
  }
}

// The offset of the structure of `bytes` bytes at `va`, or none when the file
// does not hold it whole.
std::optional<std::int64_t> StructureAt(ImageReader& file, const ImageInfo& info, std::uint32_t va, std::int64_t bytes) {
  if (va == 0) return std::nullopt;
  const std::int64_t offset = info.OffsetOfVa(va);
  if (!HoldsBytes(file, offset, bytes)) return std::nullopt;
  return offset;
}

std::optional<std::string> HeaderText(ImageReader& file, std::int64_t header, std::int64_t fieldAt) {
  const std::uint32_t fromHeader = file.ReadU32(header + fieldAt);
  if (fromHeader == 0) return std::nullopt;
  return TextAt(file, header + fromHeader, kMaxProjectText);
}

std::optional<std::string> LanguageDll(ImageReader& file, std::int64_t header) {
  std::string name;
  for (std::int64_t i = 0; i < kLanguageDllBytes; ++i) {
    const auto byte = static_cast<char>(file.ReadU8(header + kLanguageDllAt + i));
    if (byte == 0) return name;
    name += byte;
  }
  return std::nullopt;  // no zero inside the field
}

std::optional<ObjectKind> KindOf(std::uint32_t flags) {
  if ((flags & kHasOptionalInfo) == 0) return ObjectKind::Module;
  if (flags & kFormFlag) return ObjectKind::Form;
  if (flags & kUserControlFlag) return ObjectKind::UserControl;
  if (flags & kClassFlag) return ObjectKind::Class;
  return std::nullopt;
}

std::optional<std::vector<ProjectObject>> Objects(ImageReader& file, const ImageInfo& info, std::int64_t project) {
  const auto table = StructureAt(file, info, file.ReadU32(project + kObjectTableVaAt), kObjectTableBytes);
  if (!table) return std::nullopt;
  const std::uint32_t count = file.ReadU16(*table + kObjectCountAt);
  if (count > kMaxObjects) return std::nullopt;
  std::vector<ProjectObject> objects;
  if (count == 0) return objects;
  const auto array = StructureAt(file, info, file.ReadU32(*table + kObjectArrayVaAt), kObjectDescriptorBytes * count);
  if (!array) return std::nullopt;
  objects.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int64_t descriptor = *array + kObjectDescriptorBytes * i;
    ProjectObject& object = objects.emplace_back();
    const std::uint32_t nameVa = file.ReadU32(descriptor + kObjectNameVaAt);
    if (nameVa != 0) object.name = TextAt(file, info.OffsetOfVa(nameVa), kMaxProjectText);
    const std::uint32_t methods = file.ReadU32(descriptor + kMethodCountAt);
    if (methods <= kMaxMethods) object.methods = methods;
    object.kind = KindOf(file.ReadU32(descriptor + kObjectTypeAt));
  }
  return objects;
}

// A component's string: UTF-16 where its first unit's high byte is zero
// under a non-zero low byte, else the bytes stored.
std::optional<std::string> ComponentText(ImageReader& file, std::int64_t entry, std::int64_t fieldAt) {
  const std::uint32_t fromEntry = file.ReadU32(entry + fieldAt);
  if (fromEntry == 0) return std::nullopt;
  const std::int64_t at = entry + fromEntry;
  if (HoldsBytes(file, at, 2) && file.ReadU8(at) != 0 && file.ReadU8(at + 1) == 0) {
    return WideTextAt(file, at, kMaxProjectText);
  }
  return TextAt(file, at, kMaxProjectText);
}

std::string RegistryForm(ImageReader& file, std::int64_t guid) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", file.ReadU32(guid),
                unsigned{file.ReadU16(guid + 4)}, unsigned{file.ReadU16(guid + 6)}, unsigned{file.ReadU8(guid + 8)},
                unsigned{file.ReadU8(guid + 9)}, unsigned{file.ReadU8(guid + 10)}, unsigned{file.ReadU8(guid + 11)},
                unsigned{file.ReadU8(guid + 12)}, unsigned{file.ReadU8(guid + 13)}, unsigned{file.ReadU8(guid + 14)},
                unsigned{file.ReadU8(guid + 15)});
  return text;
}

std::optional<std::vector<ProjectComponent>> Components(ImageReader& file, const ImageInfo& info,
                                                         std::int64_t header) {
  const std::uint32_t count = file.ReadU16(header + kComponentCountAt);
  if (count > kMaxComponents) return std::nullopt;
  std::vector<ProjectComponent> components;
  if (count == 0) return components;
  auto entry = StructureAt(file, info, file.ReadU32(header + kComponentTableVaAt), kComponentMinBytes);
  if (!entry) return std::nullopt;
  components.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t length = file.ReadU32(*entry + kComponentLengthAt);
    if (!HoldsBytes(file, *entry, kComponentMinBytes) || length < kComponentMinBytes ||
        length > kMaxComponentEntryBytes) {
      return std::nullopt;
    }
    ProjectComponent& component = components.emplace_back();
    component.file = ComponentText(file, *entry, kComponentFileAt);
    const auto source = ComponentText(file, *entry, kComponentSourceAt);
    const auto name = ComponentText(file, *entry, kComponentNameAt);
    if (source && name) component.progid = *source + "." + *name;
    const std::int64_t guid = *entry + file.ReadU32(*entry + kComponentGuidAt);
    if (file.ReadU32(*entry + kComponentGuidLengthAt) != kNoGuid && HoldsBytes(file, guid, kGuidBytes)) {
      component.clsid = RegistryForm(file, guid);
    }
    *entry += length;
  }
  return components;
}

}  // namespace

ProjectFacts ReadProjectFacts(ImageReader& file, const ImageInfo& info) {
  ProjectFacts facts;
  facts.runtime = ImportedRuntime(file, info);
  const std::int64_t header = info.OffsetOfVa(info.vbHeaderVa);
  if (!HoldsBytes(file, header, kVbHeaderBytes)) return facts;

  facts.name = Part<std::string>([&] { return HeaderText(file, header, kProjectNameAt); });
  facts.description = Part<std::string>([&] { return HeaderText(file, header, kDescriptionAt); });
  facts.exeName = Part<std::string>([&] { return HeaderText(file, header, kExeNameAt); });
  facts.helpFile = Part<std::string>([&] { return HeaderText(file, header, kHelpFileAt); });
  facts.languageDll = Part<std::string>([&] { return LanguageDll(file, header); });
  facts.runtimeBuild = Part<std::uint16_t>([&] { return file.ReadU16(header + kRuntimeBuildAt); });
  facts.subMain = Part<bool>([&] { return file.ReadU32(header + kSubMainVaAt) != 0; });
  facts.components =
      Part<std::vector<ProjectComponent>>([&] { return Components(file, info, header); });

  const auto project = Part<std::int64_t>(
      [&] { return StructureAt(file, info, file.ReadU32(header + kProjectInfoVaAt), kProjectInfoBytes); });
  if (!project) return facts;
  facts.code = Part<CodeKind>(
      [&] { return file.ReadU32(*project + kNativeCodeVaAt) != 0 ? CodeKind::Native : CodeKind::PCode; });
  facts.objects = Part<std::vector<ProjectObject>>([&] { return Objects(file, info, *project); });
  return facts;
}

}  // namespace brasq
