#include "parallel_chunks.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace graph3d {

int CoreCount() {
  static const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return cores;
}

namespace {

// A test may ask for more threads than there are cores; beyond this many the chunks wait.
constexpr std::size_t kMostHelpers = 63;

// Looks for work before a helper sleeps: about a tenth of a millisecond here.
constexpr int kLooksBeforeSleep = 4000;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

struct Pass {
  void (*Call)(void*, std::size_t);
  void* Context;
  std::size_t Chunks;
  std::size_t Next = 1;  // the next chunk to hand out
  std::size_t Done = 0;  // chunks after the first that are finished
};

class Helpers {
 public:
  void StartNow(std::size_t wanted) {
    std::unique_lock lock(mutex_);
    Start(wanted);
  }

  void Run(Pass& pass) {
    std::unique_lock lock(mutex_);
    Start(pass.Chunks - 1);
    passes_.push_back(&pass);
    queued_.store(passes_.size(), std::memory_order_relaxed);
    lock.unlock();
    wake_.notify_all();
    pass.Call(pass.Context, 0);
    lock.lock();
    // What no helper has taken yet, the caller takes itself.
    while (pass.Next < pass.Chunks)
      RunNext(lock, pass);
    finished_.wait(lock, [&] { return pass.Done == pass.Chunks - 1; });
  }

 private:
  // Up to `wanted` helpers, as many as can be started. Under the lock.
  void Start(std::size_t wanted) {
    wanted = std::min(wanted, kMostHelpers);
    try {
      while (threads_.size() < wanted)
        threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      // No more threads to be had: those running share the chunks.
    }
  }

  // The pass's next chunk; a pass with none left leaves the queue. Under the lock.
  std::size_t Take(Pass& pass) {
    const std::size_t chunk = pass.Next++;
    if (pass.Next == pass.Chunks) std::erase(passes_, &pass);
    queued_.store(passes_.size(), std::memory_order_relaxed);
    return chunk;
  }

  void Serve() {
    std::unique_lock lock(mutex_);
    while (true) {
      if (passes_.empty()) {
        // A frame's passes follow each other closely, and waking a sleeping thread takes
        // longer than a short pass: a helper looks for the next one a while before it sleeps.
        lock.unlock();
        for (int look = 0; look < kLooksBeforeSleep && queued_.load(std::memory_order_relaxed) == 0;
             ++look)
          Pause();
        lock.lock();
      }
      wake_.wait(lock, [&] { return !passes_.empty(); });
      RunNext(lock, *passes_.front());
    }
  }

  // Runs the pass's next chunk with the lock let go; held before and after.
  void RunNext(std::unique_lock<std::mutex>& lock, Pass& pass) {
    const std::size_t chunk = Take(pass);
    lock.unlock();
    pass.Call(pass.Context, chunk);
    lock.lock();
    // The pass belongs to its caller, which may leave as soon as this count is complete.
    if (++pass.Done == pass.Chunks - 1) finished_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<Pass*> passes_;            // passes with chunks not yet handed out
  std::atomic<std::size_t> queued_{0};  // passes_.size(), for a helper to look at unlocked
  std::vector<std::thread> threads_;
};

Helpers& TheHelpers() {
  // Never destroyed: the helpers wait for work until the program ends.
  static Helpers& helpers = *new Helpers;
  return helpers;
}

}  // namespace

void StartHelperThreads(int threads) {
  const int helpers = UsableThreads(threads) - 1;
  if (helpers > 0) TheHelpers().StartNow(static_cast<std::size_t>(helpers));
}

void RunChunks(std::size_t chunks, void (*call)(void*, std::size_t), void* context) {
  Helpers& helpers = TheHelpers();
  if (chunks <= 1) {
    if (chunks == 1) call(context, 0);
    return;
  }
  Pass pass{call, context, chunks};
  helpers.Run(pass);
}

}  // namespace graph3d
