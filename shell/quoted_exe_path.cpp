#include "shell/quoted_exe_path.h"

#include <algorithm>

#include "platform/path_utf8.h"

namespace brasq {
namespace {

// MAX_PATH: the buffer that holds every ordinary path at the first try.
constexpr std::size_t kFirstBufferSize = 260;
// A buffer that holds the longest path Windows can name and its NUL.
constexpr std::size_t kLongestBuffer = kLongestWindowsPath + 1;

}  // namespace

std::optional<std::u16string> QuotedExePath(RegistryService& registry) {
  std::u16string buffer(kFirstBufferSize, u'\0');
  for (;;) {
    const std::size_t length = registry.ReadModuleFileName(buffer);
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return u"\"" + buffer + u"\"";
    }
    // The name filled the buffer and was cut: try again with a larger one.
    if (buffer.size() == kLongestBuffer) return std::nullopt;
    buffer.assign(std::min(buffer.size() * 2, kLongestBuffer), u'\0');
  }
}

}  // namespace brasq
