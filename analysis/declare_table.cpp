#include "analysis/declare_table.h"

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
// A declare made by ordinal (`Alias "#N"`) stores no function name: its
// function-name address is 0 and the 16-bit ordinal follows the two addresses.
constexpr std::int64_t kOrdinalAt = 8;

// The table is counted with a 16-bit signed index, so count − 1 must fit in it.
constexpr std::int32_t kMaxExternalCount = 32'768;
constexpr std::int32_t kMinExternalCount = -32'767;

// The ordinal of the declare record at `record`, or 0 when the record gives
// none or the file ends before it.
std::uint16_t OrdinalAt(ImageReader& file, std::int64_t record) {
  const std::int64_t at = record + kOrdinalAt;
  if (!ImageReader::IsValidOffset(at) || at + 2 > file.Size()) return 0;
  return file.ReadU16(at);
}

// Whether the name at `offset` can be read. Declares by ordinal were passed
// over before they were listed, so one whose library name cannot be read is
// still passed over rather than failing a load that succeeded before; only a
// read the system failed ends the walk.
bool NameReadable(ImageReader& file, std::int64_t offset) {
  if (!ImageReader::IsValidOffset(offset)) return false;
  try {
    file.CStringLength(offset);
    return true;
  } catch (const ImageReadError& error) {
    if (error.Reason().code == ReasonCode::ReadFailed) throw;
    return false;
  }
}

}  // namespace

void ReadDeclareTable(ImageReader& file, const ImageInfo& info, BlockVector<Declare>& declares, NamePool& names) {
  file.Reading("the VB header");
  const std::int64_t header = file.RequireValid(info.OffsetOfVa(info.vbHeaderVa));
  const std::int32_t projectInfoVA = file.ReadI32(header + kProjectInfoVAAt);
  file.Reading("the project information");
  const std::int64_t project = file.RequireValid(info.OffsetOfVa(projectInfoVA));
  const std::int64_t table = info.OffsetOfVa(file.ReadI32(project + kExternalTableVAAt));
  const std::int32_t count = file.ReadI32(project + kExternalCountAt);

  declares.clear();
  if (count > kMaxExternalCount || count < kMinExternalCount) {
    throw ImageReadError(ReasonCode::ExternalCountOutOfRange,
                         "the external table counts " + std::to_string(count) + " entries, outside -32767 to 32768");
  }
  names.Begin(file, count > 0 ? 2 * static_cast<std::size_t>(count) : 0);
  // Grown once, not by doubling: a table of tens of thousands of declares would
  // otherwise copy the list several times into memory the system must map anew.
  declares.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);

  for (std::int32_t i = 0; i < count; ++i) {
    file.Reading("the external table");
    const std::int64_t entry = table + kExternalEntryBytes * i;
    // A table cut off by the end of the file fails rather than reading as empty entries.
    if (entry >= file.Size()) {
      throw ImageReadError(ReasonCode::TableCutOff, "external table entry " + std::to_string(i) + " of " +
                                                        std::to_string(count) + " at offset " + std::to_string(entry) +
                                                        " lies past the end of the file (" +
                                                        std::to_string(file.Size()) + " bytes)");
    }
    const std::int32_t type = file.ReadI32(entry);
    const std::int32_t recordVA = file.ReadI32(entry + kEntryRecordVAAt);
    if (type != kDeclareEntryType) continue;

    file.Reading("a declare record");
    const std::int64_t record = info.OffsetOfVa(recordVA);
    const std::int32_t libNameVA = file.ReadI32(record);
    const std::int32_t funcNameVA = file.ReadI32(record + kFuncNameVAAt);
    if (funcNameVA == 0) {
      const std::uint16_t ordinal = OrdinalAt(file, record);
      file.Reading("a declared library name");
      if (ordinal == 0 || !NameReadable(file, info.OffsetOfVa(libNameVA))) continue;
      Declare& declared = declares.emplace_back();
      declared.function = names.OrdinalName(ordinal);
      declared.ordinal = ordinal;
      declared.library = names.LibraryName(info.OffsetOfVa(libNameVA));
      continue;
    }

    Declare& declared = declares.emplace_back();
    file.Reading("a declared function name");
    declared.function = names.Name(info.OffsetOfVa(funcNameVA));
    file.Reading("a declared library name");
    declared.library = names.LibraryName(info.OffsetOfVa(libNameVA));
  }
}

}  // namespace brasq
