// Work over an index range split between threads, for a frame's per-point and per-row passes
// and the halves of a picture's compression, whose results do not depend on how the range is
// split.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace graph3d {

// Below these amounts a thread costs more than it saves: points to project, and points whose
// cells are rasterised, which take longer.
inline constexpr std::size_t kPointsPerThread = 8192;
inline constexpr std::size_t kCellPointsPerThread = 512;
// Pixels of a pass over the whole image.
inline constexpr std::size_t kPixelsPerThread = 65536;
// Pixels of the surface to colour, which takes longer per pixel.
inline constexpr std::size_t kPaintedPixelsPerThread = 16384;

// The fewest strips of cells worth a rasterising thread, in a grid of `points` points in
// `strips` strips.
inline std::size_t StripsPerThread(std::size_t points, std::size_t strips) {
  const std::size_t pointsPerStrip = points / std::max<std::size_t>(strips, 1) + 1;
  return kCellPointsPerThread / pointsPerStrip + 1;
}

// The cores, at least 1, asked of the system once: each asking reads a file, and a frame asks
// for every pass.
int CoreCount();

// The threads a pass may use: 0 asks for one per core.
inline int UsableThreads(int threads) {
  return threads > 0 ? threads : CoreCount();
}

// How many chunks ForEachChunk splits [0, count) into.
inline std::size_t ChunkCount(std::size_t count, int threads, std::size_t minChunk) {
  const std::size_t most = std::max<std::size_t>(1, count / std::max<std::size_t>(1, minChunk));
  return std::min(static_cast<std::size_t>(UsableThreads(threads)), most);
}

// Runs call(context, chunk) for every chunk in [0, chunks), chunk 0 on the calling thread, the
// others on whichever is free first of the caller and the helper threads, which are started once
// and then wait for the next pass: starting a thread costs as much as a small pass. Returns when
// every chunk is done. Without helpers (none could be started) the caller runs them all.
void RunChunks(std::size_t chunks, void (*call)(void*, std::size_t), void* context);
// Starts the helpers for up to `threads` threads (0: one per core) now, so that a thread's
// start-up runs beside whatever comes before the first pass instead of delaying it.
void StartHelperThreads(int threads = 0);

// Calls work(chunk, begin, end) for chunks of [0, count), numbered from 0, on up to `threads`
// threads (0: one per core), each chunk at least minChunk long unless there is only one; the
// calling thread takes chunk 0. Each chunk is `blocks` blocks spread over the range, block b
// going to chunk b % chunks, in increasing order. work must not throw.
template <class Work>
void ForEachChunkInBlocks(std::size_t count, int threads, std::size_t minChunk,
                          std::size_t blocksPerChunk, Work&& work) {
  const std::size_t chunks = ChunkCount(count, threads, minChunk);
  if (chunks <= 1) {
    work(std::size_t{0}, std::size_t{0}, count);
    return;
  }
  const std::size_t blocks = std::min(count, chunks * blocksPerChunk);
  auto run = [&](std::size_t chunk) {
    for (std::size_t block = chunk; block < blocks; block += chunks)
      work(chunk, count * block / blocks, count * (block + 1) / blocks);
  };
  RunChunks(
      chunks,
      [](void* context, std::size_t chunk) { (*static_cast<decltype(run)*>(context))(chunk); },
      &run);
}

// Consecutive chunks, one block each.
template <class Work>
void ForEachChunk(std::size_t count, int threads, std::size_t minChunk, Work&& work) {
  ForEachChunkInBlocks(count, threads, minChunk, 1, work);
}

// For work that varies along the range (a surface's strips cover unequal parts of the picture):
// the range in kSpreadBlocksPerChunk blocks per chunk, each chunk taking the next block left as
// soon as it is done with one, so that a chunk that meets little work takes more blocks. Which
// chunk gets a block is therefore a matter of timing; each chunk meets its blocks in increasing
// order. work may be called several times per chunk.
inline constexpr std::size_t kSpreadBlocksPerChunk = 8;
template <class Work>
void ForEachSpreadChunk(std::size_t count, int threads, std::size_t minChunk, Work&& work) {
  const std::size_t chunks = ChunkCount(count, threads, minChunk);
  if (chunks <= 1) {
    work(std::size_t{0}, std::size_t{0}, count);
    return;
  }
  const std::size_t blocks = std::min(count, chunks * kSpreadBlocksPerChunk);
  std::atomic<std::size_t> next{0};
  auto run = [&](std::size_t chunk) {
    for (std::size_t block = next.fetch_add(1, std::memory_order_relaxed); block < blocks;
         block = next.fetch_add(1, std::memory_order_relaxed))
      work(chunk, count * block / blocks, count * (block + 1) / blocks);
  };
  RunChunks(
      chunks,
      [](void* context, std::size_t chunk) { (*static_cast<decltype(run)*>(context))(chunk); },
      &run);
}

}  // namespace graph3d
