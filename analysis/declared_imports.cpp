#include "analysis/declared_imports.h"

#include "analysis/image_read_error.h"
#include "analysis/name_pool.h"

namespace brasq {
namespace {

constexpr std::int64_t kProjectInfoVAAt = 0x30;     // in the VB header
constexpr std::int64_t kExternalTableVAAt = 0x234;  // in the project information
constexpr std::int64_t kExternalCountAt = 0x238;
constexpr std::int64_t kExternalEntryBytes = 8;
constexpr std::int64_t kEntryRecordVAAt = 4;
constexpr std::int32_t kDeclareEntryType = 7;
constexpr std::int64_t kFuncNameVAAt = 4;  // in a declare record

// The table is counted with a 16-bit signed index, so count − 1 must fit in it.
constexpr std::int32_t kMaxExternalCount = 32'768;
constexpr std::int32_t kMinExternalCount = -32'767;

}  // namespace

bool ReadDeclaredImports(ImageFile& file, const ImageInfo& info, APIEntries& list) {
  const std::int64_t header = ImageFile::RequireValid(info.OffsetOfVa(info.VBHeaderVA));
  const std::int64_t project = ImageFile::RequireValid(info.OffsetOfVa(file.ReadI32(header + kProjectInfoVAAt)));
  const std::int64_t table = info.OffsetOfVa(file.ReadI32(project + kExternalTableVAAt));
  const std::int32_t count = file.ReadI32(project + kExternalCountAt);

  list.clear();
  if (count > kMaxExternalCount || count < kMinExternalCount) return false;
  NamePool names(file, count > 0 ? 2 * static_cast<std::size_t>(count) : 0);

  for (std::int32_t i = 0; i < count; ++i) {
    const std::int64_t entry = table + kExternalEntryBytes * i;
    // A table cut off by the end of the file fails rather than reading as empty entries.
    if (entry >= file.Size()) throw ImageReadError("external table cut off");
    const std::int32_t type = file.ReadI32(entry);
    const std::int32_t recordVA = file.ReadI32(entry + kEntryRecordVAAt);
    if (type != kDeclareEntryType) continue;

    const std::int64_t record = info.OffsetOfVa(recordVA);
    const std::int32_t libNameVA = file.ReadI32(record);
    const std::int32_t funcNameVA = file.ReadI32(record + kFuncNameVAAt);
    if (funcNameVA == 0) continue;

    APIEntry declared;
    declared.FuncName = names.Name(info.OffsetOfVa(funcNameVA));
    declared.LibName = names.LibraryName(info.OffsetOfVa(libNameVA));
    list.push_back(std::move(declared));
  }
  return true;
}

}  // namespace brasq
