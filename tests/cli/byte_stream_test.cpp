// The system streams under the command line: a pipe whose reader has gone
// away must fail as std::errc::broken_pipe on every system, since that is what
// lets the run end quietly under `| head`; a pipe whose writer has finished
// reads as the end of the input.
#include "platform/byte_stream.h"

#include <gtest/gtest.h>

#include <csignal>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace brasq {
namespace {

#ifdef _WIN32
bool MakePipe(int fds[2]) { return ::_pipe(fds, 4096, _O_BINARY) == 0; }
int Dup(int fd) { return ::_dup(fd); }
int Dup2(int from, int to) { return ::_dup2(from, to); }
int Close(int fd) { return ::_close(fd); }
int WriteBytes(int fd, const char* bytes, unsigned count) { return ::_write(fd, bytes, count); }
#else
bool MakePipe(int fds[2]) { return ::pipe(fds) == 0; }
int Dup(int fd) { return ::dup(fd); }
int Dup2(int from, int to) { return ::dup2(from, to); }
int Close(int fd) { return ::close(fd); }
int WriteBytes(int fd, const char* bytes, unsigned count) { return static_cast<int>(::write(fd, bytes, count)); }
#endif

// Puts `fd` in place of one of the standard descriptors for the object's life.
class Redirected {
 public:
  Redirected(int fd, int standard) : standard_(standard), saved_(Dup(standard)) { Dup2(fd, standard); }
  ~Redirected() {
    Dup2(saved_, standard_);
    Close(saved_);
  }
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;

 private:
  int standard_;
  int saved_;
};

TEST(ByteStreamTest, WritingToAPipeWithoutReaderFailsAsABrokenPipe) {
  int fds[2];
  ASSERT_TRUE(MakePipe(fds));
  Close(fds[0]);
#ifdef SIGPIPE
  // The program is ended by SIGPIPE; this test only wants the error it stands for.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
#endif
  std::error_code error;
  {
    const Redirected output(fds[1], 1);
    error = StandardOutputWriter()->Write("lost");
  }
#ifdef SIGPIPE
  std::signal(SIGPIPE, previous);
#endif
  Close(fds[1]);
  EXPECT_EQ(error, std::errc::broken_pipe) << error.message();
}

TEST(ByteStreamTest, APipeWhoseWriterFinishedReadsToItsEnd) {
  int fds[2];
  ASSERT_TRUE(MakePipe(fds));
  ASSERT_EQ(WriteBytes(fds[1], "list\n", 5), 5);
  Close(fds[1]);
  ReadResult first, second;
  {
    const Redirected input(fds[0], 0);
    const std::unique_ptr<ByteReader> reader = StandardInputReader();
    char buffer[16];
    first = reader->Read(buffer);
    second = reader->Read(buffer);
  }
  Close(fds[0]);
  EXPECT_EQ(first.count, 5u);
  EXPECT_FALSE(first.error);
  EXPECT_EQ(second.count, 0u);
  EXPECT_FALSE(second.error);
}

}  // namespace
}  // namespace brasq
