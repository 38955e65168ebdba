// The hand-over of records between the workers and the run's thread, driven by
// scripted loads: order, records too large to hold, a stop while a worker
// waits for its turn, and many runs with loads of random length, which is
// where a lost wake-up shows as a hang.
#include "cli/ordered_workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>

#include "tests/fixtures/test_build.h"

namespace brasq::cli {
namespace {

using namespace std::chrono_literals;

// The records as the output gets them, one line an event, checked to come on
// one thread at a time.
class EventSink final : public RecordSink {
 public:
  void Open(const PathOutcome& outcome) override { Log("open " + outcome.path + "\n"); }
  bool Spill(std::string& text) override {
    Log(text);
    text.clear();
    return !refuse_;
  }
  bool Close(const PathOutcome& outcome, std::string& text) override {
    Log(text + "close " + outcome.path + "\n");
    text.clear();
    return !refuse_;
  }
  const std::string& Text() const { return text_; }
  void RefuseMore() { refuse_ = true; }
  // What a flush hands on; checked, as a write is, to come on one thread at a time.
  std::string Flushed() {
    const std::unique_lock lock(busy_, std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock()) << "a flush came while a thread wrote";
    return text_;
  }

 private:
  void Log(const std::string& text) {
    // A second thread in here at the same time fails the lock at once.
    const std::unique_lock lock(busy_, std::try_to_lock);
    ASSERT_TRUE(lock.owns_lock()) << "two threads wrote at once";
    text_ += text;
  }

  std::mutex busy_;
  std::string text_;
  bool refuse_ = false;
};

std::string Name(const RunPath& path) { return std::string(path.path.begin(), path.path.end()); }
RunPath PathNamed(const std::string& name) { return RunPath(PathText(name.begin(), name.end())); }

// A path "NAME/RECORDS/BYTES" gives RECORDS records of BYTES bytes each, in
// pieces as a real load spills them.
bool ScriptedLoad(const RunPath& path, RecordOutput output) {
  const std::string name = Name(path);
  const std::size_t first = name.find('/');
  const std::size_t second = name.find('/', first + 1);
  const int records = std::stoi(name.substr(first + 1, second - first - 1));
  const std::size_t bytes = std::stoul(name.substr(second + 1));
  for (int r = 0; r < records; ++r) {
    const PathOutcome outcome{LoadStatus::Loaded, name + "#" + std::to_string(r), {}, {}, {}, {}};
    output.sink.Open(outcome);
    for (std::size_t written = 0; written < bytes; written += 4096) {
      output.text.append(std::min<std::size_t>(4096, bytes - written), 'x');
      if (output.text.size() >= output.spillAt && !output.sink.Spill(output.text)) return false;
    }
    output.text += '\n';
    if (!output.sink.Close(outcome, output.text)) return false;
  }
  return true;
}

std::string Expected(const std::string& name, int records, std::size_t bytes) {
  std::string text;
  for (int r = 0; r < records; ++r) {
    const std::string path = name + "#" + std::to_string(r);
    text += "open " + path + "\n" + std::string(bytes, 'x') + "\nclose " + path + "\n";
  }
  return text;
}

// A load's own time, spent on the processor: a sleep lasts a whole timer tick
// or more on some systems (Wine among them), whatever it asks for.
void SpinFor(std::chrono::microseconds length) {
  const auto end = std::chrono::steady_clock::now() + length;
  while (std::chrono::steady_clock::now() < end) {
  }
}

// Adds every path, as the run does, and waits until all are written.
void RunAll(OrderedWorkers& workers, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) workers.Add(PathNamed(path));
  workers.Finish();
}

void NoFlush() {}

OrderedWorkers::MakeLoadPath Scripted() {
  return [] { return OrderedWorkers::LoadPath(ScriptedLoad); };
}

TEST(OrderedWorkers, RecordsComeInInputOrderWhateverTheirSize) {
  // Records of no rows, small, and past what a job holds (written by its worker).
  const struct {
    int records;
    std::size_t bytes;
  } shapes[] = {{1, 10}, {0, 0}, {3, 200}, {1, 3 << 20}, {2, 700 * 1024}, {1, 0}};
  for (const unsigned count : {1u, 2u, 3u, 8u}) {
    SCOPED_TRACE(count);
    std::vector<std::string> paths;
    std::string expected;
    for (int i = 0; i < 24; ++i) {
      const auto& shape = shapes[i % std::size(shapes)];
      const std::string name = "p" + std::to_string(i);
      paths.push_back(name + "/" + std::to_string(shape.records) + "/" + std::to_string(shape.bytes));
      expected += Expected(paths.back(), shape.records, shape.bytes);
    }
    EventSink sink;
    std::atomic<bool> stop = false;
    {
      OrderedWorkers workers(count, Scripted(), sink, NoFlush, stop);
      RunAll(workers, paths);
    }
    EXPECT_TRUE(sink.Text() == expected) << "the records differ";
  }
}

TEST(OrderedWorkers, ManyRunsWithLoadsOfRandomLengthAllEnd) {
  // Each run has a time limit: a lost wake-up leaves a thread asleep for good.
  std::mt19937 random(20261214);
  const int runs = fixtures::StressRuns(300);
  for (int run = 0; run < runs; ++run) {
    const unsigned count = 2 + run % 7;
    std::vector<std::string> paths;
    std::vector<int> pauses;
    std::string expected;
    for (int i = 0; i < 12; ++i) {
      const int records = static_cast<int>(random() % 3);
      const std::size_t bytes = random() % 8 == 0 ? (1 << 20) + 100 : random() % 300;
      paths.push_back("r" + std::to_string(i) + "/" + std::to_string(records) + "/" + std::to_string(bytes));
      pauses.push_back(static_cast<int>(random() % 200));
      expected += Expected(paths.back(), records, bytes);
    }
    std::map<std::string, int> pauseOf;
    for (std::size_t i = 0; i < paths.size(); ++i) pauseOf[paths[i]] = pauses[i];
    EventSink sink;
    std::atomic<bool> stop = false;
    auto ended = std::async(std::launch::async, [&] {
      OrderedWorkers workers(
          count,
          [&] {
            return [&](const RunPath& path, RecordOutput output) {
              SpinFor(std::chrono::microseconds(pauseOf.at(Name(path))));
              return ScriptedLoad(path, output);
            };
          },
          sink, NoFlush, stop);
      RunAll(workers, paths);
    });
    ASSERT_EQ(ended.wait_for(30s), std::future_status::ready) << "run " << run << " hangs";
    ASSERT_TRUE(sink.Text() == expected) << "run " << run << ": the records differ";
  }
}

TEST(OrderedWorkers, ARecordDoneReachesTheReaderWhileALaterLoadGoesOn) {
  // The second load ends only once the first record was flushed: the run's
  // thread, waiting for the rest, hands what is written on within a moment.
  std::mutex mutex;
  std::condition_variable changed;
  bool firstFlushed = false;
  EventSink sink;
  std::atomic<bool> stop = false;
  auto ended = std::async(std::launch::async, [&] {
    OrderedWorkers workers(
        2,
        [&] {
          return [&](const RunPath& path, RecordOutput output) {
            if (Name(path).starts_with("second")) {
              std::unique_lock lock(mutex);
              changed.wait_for(lock, 20s, [&] { return firstFlushed; });
            }
            return ScriptedLoad(path, output);
          };
        },
        sink,
        [&] {
          const bool first = sink.Flushed().find("close first/1/10#0") != std::string::npos;
          const std::lock_guard lock(mutex);
          firstFlushed = firstFlushed || first;
          changed.notify_all();
        },
        stop);
    RunAll(workers, {"first/1/10", "second/1/10"});
  });
  ASSERT_EQ(ended.wait_for(30s), std::future_status::ready);
  const std::lock_guard lock(mutex);
  EXPECT_TRUE(firstFlushed) << "the first record was not flushed while the second path loaded";
  EXPECT_TRUE(sink.Text() == Expected("first/1/10", 1, 10) + Expected("second/1/10", 1, 10));
}

TEST(OrderedWorkers, AStopReachesAWorkerWaitingForItsTurn) {
  // The first path's load waits until released; the second grows past what a
  // job holds and asks for its turn, which cannot come before the first is written.
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  bool secondWaits = false;
  bool secondSpilled = true;
  EventSink sink;
  std::atomic<bool> stop = false;
  auto ended = std::async(std::launch::async, [&] {
    OrderedWorkers workers(
        2,
        [&] {
          return [&](const RunPath& path, RecordOutput output) {
            if (Name(path) == "first") {
              std::unique_lock lock(mutex);
              changed.wait(lock, [&] { return released; });
              return true;
            }
            output.sink.Open({LoadStatus::Loaded, "second", {}, {}, {}, {}});
            output.text.assign(output.spillAt, 'x');
            {
              const std::lock_guard lock(mutex);
              secondWaits = true;
            }
            changed.notify_all();
            const bool spilled = output.sink.Spill(output.text);
            const std::lock_guard lock(mutex);
            secondSpilled = spilled;
            return spilled;
          };
        },
        sink, NoFlush, stop);
    workers.Add(PathNamed("first"));
    workers.Add(PathNamed("second"));
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return secondWaits; });
      // The run ends here, as on a closed output: the output wants no more,
      // then the first load ends. The waiting worker must hear of the stop
      // and must not be given its turn.
      stop = true;
      released = true;
    }
    changed.notify_all();
  });
  ASSERT_EQ(ended.wait_for(30s), std::future_status::ready) << "the stop did not reach the waiting worker";
  const std::lock_guard lock(mutex);
  EXPECT_FALSE(secondSpilled);
  EXPECT_EQ(sink.Text().find("second"), std::string::npos);
}

TEST(OrderedWorkers, AWorkerOutOfMemoryIsThrownOnTheRunsThread) {
  EventSink sink;
  std::atomic<bool> stop = false;
  OrderedWorkers workers(
      2, [] { return [](const RunPath&, RecordOutput) -> bool { throw std::bad_alloc(); }; }, sink, NoFlush, stop);
  workers.Add(PathNamed("any"));
  EXPECT_THROW(workers.Finish(), std::bad_alloc);
}

TEST(OrderedWorkers, AnOutputThatRefusesMoreEndsTheRecordBeingWritten) {
  EventSink sink;
  sink.RefuseMore();
  std::atomic<bool> stop = false;
  {
    OrderedWorkers workers(2, Scripted(), sink, NoFlush, stop);
    RunAll(workers, {"a/1/10", "b/1/3145728", "c/1/10"});
  }
  // The large record's worker wrote its first piece, was refused, and stopped there.
  EXPECT_NE(sink.Text().find("open b/1/3145728#0\n"), std::string::npos);
  EXPECT_EQ(sink.Text().find("close b/1/3145728#0"), std::string::npos);
}

}  // namespace
}  // namespace brasq::cli
