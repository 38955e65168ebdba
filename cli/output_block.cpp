/*
 * Gathers appended bytes in one block, reserved once, and hands them to the sink in a single
 * write; after the first failed write, nothing more is written.
 */
#include "cli/output_block.h"

namespace brasq::cli {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

OutputBlock::OutputBlock(ByteWriter& sink) : sink_(sink) { pending_.reserve(kBlockBytes); }

void OutputBlock::Write(std::string_view bytes) {
  if (!error_ && !bytes.empty()) error_ = sink_.Write(bytes);
}

void OutputBlock::Append(std::string_view bytes) {
  if (error_) return;
  if (pending_.size() + bytes.size() <= kBlockBytes) {
    pending_ += bytes;
    return;
  }
  // A piece that does not fit first empties the block, so bytes reach the sink in the order they
  // were appended.
  Flush();
  if (bytes.size() >= kBlockBytes) {
    Write(bytes);
  } else {
    pending_ += bytes;
  }
}

void OutputBlock::Flush() {
  Write(pending_);
  pending_.clear();
}

}  // namespace brasq::cli
