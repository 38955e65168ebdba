/*
 * Renders rule faults as messages and quotes text for them.
 */
#include "capabilities/rule.h"

namespace brasq::capabilities {

std::string RuleError::Message() const {
  std::string message = file;
  if (line > 0) message += ":" + std::to_string(line);
  return message + ": " + what;
}

std::string Quoted(std::string_view text) {
  if (text.size() <= kMostQuotedBytes) return "'" + std::string(text) + "'";
  // Steps back over UTF-8 continuation bytes (top bits 10), so the cut lands where a character
  // starts.
  std::size_t cut = kMostQuotedBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "'" + std::string(text.substr(0, cut)) + "...'";
}

}  // namespace brasq::capabilities
