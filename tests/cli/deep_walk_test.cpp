// --recursive through trees deeper than the longest path the system accepts
// (PATH_MAX): every file is loaded through its folder and reported under its
// full path, however long; a folder that cannot be opened, for want of
// permission or of descriptors, is told and the walk goes on.
#include <fcntl.h>
#include <sys/resource.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/cli/run_command.h"
#include "tests/fixtures/descriptor_tree.h"
#include "tests/fixtures/test_build.h"

namespace brasq::cli::testing {
namespace {

using fixtures::DescriptorTree;
using fixtures::EntryNames;

// The name of the chain's folder `level` deep: long, so a few dozen of them
// make a path longer than PATH_MAX.
std::string ChainName(int level) {
  std::string name = "level-" + std::to_string(100 + level).substr(1) + "-";
  return name + std::string(200 - name.size(), 'x');
}

// The names of the chain's folders down to `depth` deep, then `then` when given.
EntryNames Chain(int depth, const std::string& then = {}) {
  EntryNames names;
  for (int level = 1; level <= depth; ++level) names.push_back(ChainName(level));
  if (!then.empty()) names.push_back(then);
  return names;
}

// The path a walk of "deep" shows for the entry at `names`.
std::string Shown(const EntryNames& names) {
  std::string path = "deep";
  for (const std::string& name : names) path += "/" + name;
  return path;
}

// A tree "deep" holding a chain of folders `depth` deep, with a.exe before the
// chain and z.exe after it.
class DeepTree : public DescriptorTree {
 public:
  explicit DeepTree(int depth) : DescriptorTree("deep") {
    for (int level = 1; level <= depth; ++level) MakeFolder(Chain(level));
    Image({"a.exe"}, "Top");
    Image({"z.exe"}, "Last");
  }

  // Writes an image declaring `function` of k.dll.
  void Image(const EntryNames& names, const std::string& function) const {
    WriteFile(names, fixtures::BuildVbImage(Declaring({{"k", function}})).bytes);
  }
};

// A file's record in the text format: its heading and its one row.
std::string Record(const EntryNames& names, const std::string& function) {
  return "==> " + Shown(names) + " <==\n" + TextRow(function, "k.dll");
}

std::string Joined(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& record : records) text += (text.empty() ? "" : "\n") + record;
  return text;
}

class DeepWalkTest : public WorkDirTest {};

// Files before, inside and after the part of the tree past PATH_MAX, in walk
// order (byte order of names, depth first); a folder whose permissions keep
// this user out gives its line and the walk goes on past it.
TEST_F(DeepWalkTest, EveryFileOfATreeDeeperThanTheLongestPathIsReported) {
  const DeepTree tree(30);
  tree.Image(Chain(10, "before.exe"), "At10");  // before the folder "level-11-..." beside it
  tree.Image(Chain(10, "zz.exe"), "After10");
  tree.Image(Chain(24, "past.exe"), "At24");  // after the folder "level-25-..." beside it
  const EntryNames closed = Chain(26, "closed");
  tree.MakeFolder(closed);
  EntryNames hidden = closed;
  hidden.push_back("hidden.exe");
  tree.Image(hidden, "Hidden");
  tree.SetMode(closed, 0);
  tree.Image(Chain(30, "bottom.exe"), "Bottom");
  ASSERT_GT(Shown(Chain(24, "past.exe")).size(), static_cast<std::size_t>(PATH_MAX));

  std::string closedLine;
  std::vector<std::string> records = {Record({"a.exe"}, "Top"), Record(Chain(10, "before.exe"), "At10")};
  if (tree.CanRead(closed)) {
    records.push_back(Record(hidden, "Hidden"));  // root: permissions keep no one out
  } else {
    closedLine = FolderUnreadableLine(Shown(closed), std::errc::permission_denied);
  }
  records.insert(records.end(), {Record(Chain(30, "bottom.exe"), "Bottom"), Record(Chain(24, "past.exe"), "At24"),
                                 Record(Chain(10, "zz.exe"), "After10"), Record({"z.exe"}, "Last")});

  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const RunResult result = RunCommand({"-j", jobs, "-r", "deep"});
    EXPECT_EQ(result.out, Joined(records));
    EXPECT_EQ(result.err, closedLine);
    EXPECT_EQ(result.exitCode, closedLine.empty() ? 0 : 1);
  }
}

// Lowers the number of descriptors the process may hold, for its life.
class DescriptorLimit {
 public:
  // Leaves `free` descriptors to be opened beside those open now.
  explicit DescriptorLimit(int free) {
    ::getrlimit(RLIMIT_NOFILE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = 0;
    // A descriptor below the limit that is not open is one that may be opened.
    for (int unused = 0; unused < free; ++lowered.rlim_cur) {
      if (::fcntl(static_cast<int>(lowered.rlim_cur), F_GETFD) < 0) ++unused;
    }
    set_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &previous_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  bool Set() const { return set_; }

 private:
  rlimit previous_{};
  bool set_ = false;
};

// Each folder on the way down holds a descriptor: where the process may hold
// no more, that folder is told as one that cannot be read, and the walk goes
// on with what follows it.
TEST_F(DeepWalkTest, AFolderPastTheDescriptorsAProcessMayHoldIsToldAndTheWalkGoesOn) {
  if (fixtures::kAddressSanitizer) {
    // The sanitizers' runtime checks memory through a pipe of its own, which a
    // process out of descriptors cannot open: it then reports sound objects as bad.
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
  }
  constexpr int kDepth = 40;
  const DeepTree tree(kDepth);
  tree.Image(Chain(kDepth, "bottom.exe"), "Bottom");
  RunResult result;
  {
    const DescriptorLimit limit(8);
    ASSERT_TRUE(limit.Set());
    result = RunCommand({"-j", "1", "-r", "deep"});
  }
  EXPECT_EQ(result.out, Joined({Record({"a.exe"}, "Top"), Record({"z.exe"}, "Last")}));
  EXPECT_EQ(result.exitCode, 1);
  // One line, for one of the chain's folders, well above its bottom.
  bool toldForAFolderOfTheChain = false;
  for (int depth = 1; depth < kDepth / 2; ++depth) {
    toldForAFolderOfTheChain |= result.err == FolderUnreadableLine(Shown(Chain(depth)), std::errc::too_many_files_open);
  }
  EXPECT_TRUE(toldForAFolderOfTheChain) << result.err;
}

}  // namespace
}  // namespace brasq::cli::testing
