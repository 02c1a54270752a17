// The passes a frame shares between threads: whoever runs a chunk, every chunk runs once with
// its own bounds, a pass started inside a chunk or by several threads at once finishes, and the
// helpers are there for the next pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

#include "parallel_chunks.h"

namespace graph3d {
namespace {

struct Seen {
  std::size_t Chunk, Begin, End;
};

// Each index of [0, count) is visited once, by a chunk whose bounds hold it; chunk 0 on the
// calling thread.
void ExpectEachIndexOnce(std::size_t count, int threads, std::size_t minChunk) {
  std::vector<std::atomic<int>> visits(count);
  const std::size_t chunks = ChunkCount(count, threads, minChunk);
  std::vector<Seen> seen(chunks, Seen{chunks, 0, 0});
  std::vector<std::atomic<int>> runs(chunks);
  std::thread::id firstChunkThread;
  ForEachChunk(count, threads, minChunk,
               [&](std::size_t chunk, std::size_t begin, std::size_t end) {
                 ASSERT_LT(chunk, chunks);
                 ++runs[chunk];
                 seen[chunk] = {chunk, begin, end};
                 if (chunk == 0) firstChunkThread = std::this_thread::get_id();
                 // Long enough that the helpers take chunks while the caller is busy with its own.
                 std::this_thread::sleep_for(std::chrono::microseconds(300));
                 for (std::size_t at = begin; at < end; ++at)
                   ++visits[at];
               });
  EXPECT_EQ(firstChunkThread, std::this_thread::get_id());
  for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
    EXPECT_EQ(runs[chunk], 1) << "chunk " << chunk;
    EXPECT_EQ(seen[chunk].Begin, count * chunk / chunks);
    EXPECT_EQ(seen[chunk].End, count * (chunk + 1) / chunks);
  }
  for (std::size_t at = 0; at < count; ++at)
    ASSERT_EQ(visits[at], 1) << "index " << at << " of " << count << ", " << threads << " threads";
}

TEST(ParallelChunks, EveryIndexOnceWhateverTheThreads) {
  struct Case {
    std::size_t Count;
    int Threads;
    std::size_t MinChunk;
  };
  const Case cases[] = {{0, 2, 1},     {1, 8, 1},     {7, 3, 1},     {1000, 1, 10},
                        {1000, 2, 10}, {1001, 8, 10}, {100, 100, 1}, {5000, 0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Count << " indices, " << c.Threads << " threads");
    // Twice: the second pass finds the helpers the first one started.
    ExpectEachIndexOnce(c.Count, c.Threads, c.MinChunk);
    ExpectEachIndexOnce(c.Count, c.Threads, c.MinChunk);
  }
}

TEST(ParallelChunks, PassesInsideChunksAndFromSeveralThreadsFinish) {
  constexpr std::size_t kOuter = 8;
  constexpr std::size_t kInner = 64;
  const auto nested = [&] {
    std::atomic<std::size_t> total{0};
    ForEachChunk(kOuter, 8, 1, [&](std::size_t, std::size_t begin, std::size_t end) {
      for (std::size_t outer = begin; outer < end; ++outer)
        ForEachChunk(kInner, 4, 1, [&](std::size_t, std::size_t first, std::size_t last) {
          total += last - first;
        });
    });
    return total.load();
  };
  std::vector<std::size_t> totals(4);
  std::vector<std::thread> callers;
  for (std::size_t caller = 0; caller < totals.size(); ++caller)
    callers.emplace_back([&, caller] { totals[caller] = nested(); });
  for (std::thread& caller : callers)
    caller.join();
  for (const std::size_t total : totals)
    EXPECT_EQ(total, kOuter * kInner);
}

}  // namespace
}  // namespace graph3d
