/*
 * Runs per-frame work on a pool of worker threads and hands each result back on the calling thread
 * in submission order. Submit wraps a work and delivery pair in a shared Item and appends it to
 * order_, which only the calling thread touches. An item with work also goes to queue_ under
 * mutex_; WorkerLoop takes it from there, runs it and marks it done, waking workDone_. The calling
 * thread delivers finished items from the head of order_ and waits in WaitForHead while too many
 * items or bytes are in flight. With one thread, or when no worker started, Submit runs and
 * delivers each item at once; PicturePool keeps released pictures for reuse.
 */
#include "output/frame_pipeline.h"

#include <chrono>
#include <utility>

namespace output {

// A setting of 0 or less asks for one thread per core; hardware_concurrency may report 0, which
// gives 1. For example, setting 0 on 8 cores gives 8.
int WorkerThreadsFor(int setting) {
  if (setting > 0) return setting;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

namespace {
// The pipeline and item whose work the current thread runs, for InputReleased.
thread_local FramePipeline* currentPipeline = nullptr;
// These are thread_local so that the static InputReleased finds the item its own worker runs; they
// are null outside work, so calls from anywhere else do nothing.
thread_local void* currentItem = nullptr;
}  // namespace

struct FramePipeline::Item {
  Work work;
  Deliver deliver;
  std::int64_t bytes = 0;
  bool heavy = false;
  // Written by the worker, read by the calling thread, both under the pipeline's mutex.
  bool done = false;
  std::exception_ptr error;
};

FramePipeline::FramePipeline(int threads, std::function<void()> letEventsRun, std::int64_t maxBytes)
    : threads_(threads < 1 ? 1 : threads), letEventsRun_(std::move(letEventsRun)), maxBytes_(maxBytes) {
  // No workers are started here, so Submit takes its inline path.
  if (threads_ <= 1) return;
  workers_.reserve(static_cast<std::size_t>(threads_));
  try {
    // If starting a thread throws partway, the threads already started do the work and threads_
    // keeps the asked count, which still sets the 2 x threads bound.
    for (int i = 0; i < threads_; ++i) workers_.emplace_back([this] { WorkerLoop(); });
  } catch (...) {
    // No thread could be started beyond these: the ones there are do the work.
    if (workers_.empty()) threads_ = 1;
  }
}

FramePipeline::~FramePipeline() {
  // Discard runs first so queued work never starts and running work has finished before closing_
  // lets the workers leave.
  Discard();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  workReady_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void FramePipeline::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    workReady_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    // Only closing_ can wake a worker to an empty queue, and then it exits.
    if (queue_.empty()) return;
    std::shared_ptr<Item> item = std::move(queue_.front());
    queue_.pop_front();
    // The mutex is released while work runs so that Submit and other workers are not held up.
    lock.unlock();
    std::exception_ptr error;
    currentPipeline = this;
    currentItem = item.get();
    try {
      item->work();
    } catch (...) {
      error = std::current_exception();
    }
    currentPipeline = nullptr;
    currentItem = nullptr;
    // Whatever the work held (its input frame) goes now, not when the item is delivered.
    item->work = nullptr;
    lock.lock();
    item->error = error;
    item->done = true;
    // The bytes may already be 0 when the work called InputReleased; zeroing them after
    // subtracting keeps them from being subtracted twice.
    bytesPending_ -= item->bytes;
    item->bytes = 0;
    workDone_.notify_all();
  }
}

void FramePipeline::Submit(Work work, Deliver deliver, std::int64_t bytes) {
  if (stopped_) return;
  if (threads_ <= 1 || workers_.empty()) {
    std::exception_ptr error;
    if (work) {
      try {
        work();
      } catch (...) {
        error = std::current_exception();
      }
      work = nullptr;
    }
    // On this path a delivery returning false stops every later Submit.
    if (!deliver(error)) stopped_ = true;
    return;
  }
  auto item = std::make_shared<Item>();
  item->deliver = std::move(deliver);
  item->heavy = static_cast<bool>(work);
  // An item without work holds no bytes and is never queued; it is done at once and is delivered
  // when it reaches the head.
  item->bytes = item->heavy ? bytes : 0;
  item->work = std::move(work);
  order_.push_back(item);
  if (item->heavy) {
    ++heavyInFlight_;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bytesPending_ += item->bytes;
      queue_.push_back(item);
    }
    workReady_.notify_one();
  } else {
    std::lock_guard<std::mutex> lock(mutex_);
    // done is written under the mutex because every reader takes it.
    item->done = true;
  }
  DeliverReady();
  // Each pass waits until the head finishes or room appears, then delivers. WaitForHead returns
  // false only when order_ is empty.
  while (!stopped_ && OverBounds()) {
    if (!WaitForHead(true)) break;
    DeliverReady();
  }
}

void FramePipeline::InputReleased() {
  if (currentPipeline != nullptr && currentItem != nullptr)
    currentPipeline->Release(*static_cast<Item*>(currentItem));
}

void FramePipeline::Release(Item& item) {
  std::lock_guard<std::mutex> lock(mutex_);
  bytesPending_ -= item.bytes;
  item.bytes = 0;
  workDone_.notify_all();
}

bool FramePipeline::OverBounds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return OverBoundsLocked();
}

bool FramePipeline::OverBoundsLocked() const {
  // With 4 threads, 8 undelivered items with work block Submit. The bytes bound blocks only while
  // more than one such item is in flight, so an oversized item on its own still runs.
  if (heavyInFlight_ >= 2 * threads_) return true;
  return bytesPending_ > maxBytes_ && heavyInFlight_ > 1;
}

bool FramePipeline::WaitForHead(bool orRoom) {
  if (order_.empty()) return false;
  const std::shared_ptr<Item> head = order_.front();
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait ends when the head is done, or when orRoom is set and the bounds have room.
  auto over = [&] { return !head->done && !(orRoom && !OverBoundsLocked()); };
  while (over()) {
    // The wait wakes every 10 ms so that letEventsRun_ can be called with the mutex released.
    workDone_.wait_for(lock, std::chrono::milliseconds(10));
    if (!over()) break;
    lock.unlock();
    if (letEventsRun_) letEventsRun_();
    lock.lock();
  }
  return true;
}

void FramePipeline::DeliverReady() {
  while (!stopped_ && !order_.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!order_.front()->done) return;
    }
    if (!DeliverHead()) return;
  }
}

bool FramePipeline::DeliverHead() {
  std::shared_ptr<Item> item = std::move(order_.front());
  order_.pop_front();
  if (item->heavy) --heavyInFlight_;
  Deliver deliver = std::move(item->deliver);
  const std::exception_ptr error = item->error;
  // The delivery and error were taken out first, so the item is released before the delivery runs.
  item.reset();
  if (deliver(error)) return true;
  // A delivery that returns false drops every undelivered item and stops the pipeline.
  Discard();
  return false;
}

void FramePipeline::Finish() {
  while (!stopped_ && !order_.empty()) {
    WaitForHead();
    DeliverReady();
  }
}

void FramePipeline::Discard() {
  stopped_ = true;
  std::unique_lock<std::mutex> lock(mutex_);
  for (const std::shared_ptr<Item>& item : queue_) {
    item->work = nullptr;
    item->done = true;
    bytesPending_ -= item->bytes;
  }
  queue_.clear();
  // What a worker is busy with still uses the item's data: wait for it.
  for (const std::shared_ptr<Item>& item : order_)
    workDone_.wait(lock, [&item] { return item->done; });
  lock.unlock();
  order_.clear();
  heavyInFlight_ = 0;
}

std::shared_ptr<platform::Picture> PicturePool::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  // When the pool is empty a new, empty picture is made.
  if (free_.empty()) return std::make_shared<platform::Picture>();
  std::shared_ptr<platform::Picture> picture = std::move(free_.back());
  free_.pop_back();
  return picture;
}

void PicturePool::Give(std::shared_ptr<platform::Picture> picture) {
  if (!picture) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // More than the frames a pipeline holds at once is never needed again.
  if (free_.size() < 64) free_.push_back(std::move(picture));
}

}  // namespace output
