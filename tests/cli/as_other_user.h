#pragma once
// Runs the command line as a user whom a folder's permissions keep out. Root
// reads every folder whatever its mode, so a test run as root makes that run in
// a child process that has become the user nobody, and gets its result back
// through a pipe. POSIX only.
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/run_command.h"

namespace brasq::cli::testing {
namespace as_other_user {

// What the child sends back: the exit status, then each text after its length.
inline void AppendText(std::string& message, const std::string& text) {
  const std::uint64_t size = text.size();
  message.append(reinterpret_cast<const char*>(&size), sizeof size);
  message += text;
}

inline bool TakeText(std::string_view& message, std::string& text) {
  std::uint64_t size = 0;
  if (message.size() < sizeof size) return false;
  std::memcpy(&size, message.data(), sizeof size);
  message.remove_prefix(sizeof size);
  if (message.size() < size) return false;
  text.assign(message.substr(0, size));
  message.remove_prefix(size);
  return true;
}

// The child's exit status when it could not become the user, or that user
// cannot reach the test's folder.
inline constexpr int kNoSuchUser = 3;

}  // namespace as_other_user

// The run of `args` (standard input empty) as a user other than root: this
// process itself when it is not root. Nothing when there is no such user to
// become here (no user nobody, or one kept out of the test's folder too).
// `args` should hold "-j 1": the thread sanitizer ends a child of a fork that
// starts threads.
inline std::optional<RunResult> RunAsOtherUser(const std::vector<std::string>& args) {
  if (::geteuid() != 0) return RunCommand(args);
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return std::nullopt;
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  int ends[2];
  if (::pipe(ends) != 0) return std::nullopt;
  // What the test process has buffered is written once, not once more by the child.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return std::nullopt;
  }
  if (child == 0) {
    // The child leaves by _exit alone: the test process's own clean-up, and
    // its buffered output, are the parent's.
    ::close(ends[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::access(".", R_OK | X_OK) != 0) {
      ::_exit(as_other_user::kNoSuchUser);
    }
    const RunResult result = RunCommand(args);
    std::string message(reinterpret_cast<const char*>(&result.exitCode), sizeof result.exitCode);
    as_other_user::AppendText(message, result.out);
    as_other_user::AppendText(message, result.err);
    for (std::size_t at = 0; at < message.size();) {
      const ssize_t wrote = ::write(ends[1], message.data() + at, message.size() - at);
      if (wrote <= 0) ::_exit(1);
      at += static_cast<std::size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string message;
  char buffer[4096];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (got > 0) message.append(buffer, static_cast<std::size_t>(got));
    if (got < 0 && errno != EINTR) break;
  }
  ::close(ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == as_other_user::kNoSuchUser) return std::nullopt;
  RunResult result{};
  std::string_view rest = message;
  const bool whole = WIFEXITED(status) && WEXITSTATUS(status) == 0 && rest.size() >= sizeof result.exitCode;
  if (whole) {
    std::memcpy(&result.exitCode, rest.data(), sizeof result.exitCode);
    rest.remove_prefix(sizeof result.exitCode);
  }
  if (!whole || !as_other_user::TakeText(rest, result.out) || !as_other_user::TakeText(rest, result.err)) {
    ADD_FAILURE() << "the run as another user did not finish (status " << status << ")";
  }
  // The child could not write to the folder of kept records, which is root's.
  KeepRecords(Args(args), result.out);
  return result;
}

}  // namespace brasq::cli::testing
