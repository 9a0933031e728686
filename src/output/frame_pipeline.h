// An ordered worker pool for the per-frame work of a conversion. The calling thread decodes
// frames in order and hands each frame's work (colour conversion, resizing, effect, colour
// reduction) to the pool; the results come back on the calling thread strictly in the order
// the frames were handed in, so everything the run shows or writes happens in the same order
// as in a run on one thread.
//
//   FramePipeline pipeline(threads, [&] { events.LetEventsRun(); });
//   for (each frame) {
//     auto job = std::make_shared<Job>(...);          // owned by both lambdas
//     pipeline.Submit([job] { job->Work(); },         // on a worker
//                     [job](std::exception_ptr error) { return Deliver(*job, error); });  // in order
//     if (pipeline.Stopped()) break;                  // a delivery asked to end the run
//   }
//   pipeline.Finish();                                // delivers the rest
//
// With one thread every item runs and is delivered inside Submit, exactly as a plain loop.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/picture.h"

namespace output {

// The worker threads a thread setting asks for: 0 (or less) means one per core, anything
// else is taken as it is (1: everything on the calling thread).
int WorkerThreadsFor(int setting);

class FramePipeline {
 public:
  // Work on one item; may throw, the exception goes to the item's delivery.
  using Work = std::function<void()>;
  // Runs on the calling thread in submission order with what the work threw (null when it
  // finished); returns false to end the run: later items are then never delivered.
  using Deliver = std::function<bool(std::exception_ptr)>;

  // The memory the frames handed in but not yet worked on may hold by default: two full-size
  // 1080p frames, so that while a worker resizes one the decoding thread can hand in the next
  // (with less, a run that keeps every frame waits on the workers; with more, the frames
  // only wait longer).
  static constexpr std::int64_t kDefaultMaxBytes = 16LL * 1024 * 1024;

  // threads <= 1 runs everything on the calling thread. letEventsRun is called on the calling
  // thread while it waits for a worker (at least every 10 ms), so that windows stay alive and a
  // stop is heard. At most 2 x threads items with work are in flight, and no more than
  // maxBytes of their input (an item over it alone still goes).
  FramePipeline(int threads, std::function<void()> letEventsRun, std::int64_t maxBytes = kDefaultMaxBytes);
  // Drops what was not delivered (queued work never runs) and waits for every worker to end.
  ~FramePipeline();
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  int Threads() const { return threads_; }

  // Hands in one item: work (may be empty) runs on a worker, deliver on the calling thread
  // after every earlier item's. bytes is the memory the item's input holds until its work is
  // done; Submit waits (delivering what is ready) while the bounds are reached. Does nothing
  // once Stopped().
  void Submit(Work work, Deliver deliver, std::int64_t bytes = 0);
  // Delivers, without waiting, the finished items at the head of the queue.
  void DeliverReady();
  // Waits for and delivers every item handed in (stops early as a delivery asks).
  void Finish();
  // Drops every item not yet delivered; queued work never runs, running work is waited for.
  void Discard();
  // A delivery returned false (or Discard was called): nothing more is delivered.
  bool Stopped() const { return stopped_; }

  // Called from an item's work once the input its bytes counted is given back (a frame
  // resized, with more work on the result to come), so that the calling thread may hand in
  // more meanwhile. Does nothing outside a worker's work.
  static void InputReleased();

 private:
  struct Item;
  void WorkerLoop();
  void Release(Item& item);
  // Waits until the head item's work is done, or with orRoom until the bounds let another
  // item in (letting events run meanwhile); false when there is no item.
  bool WaitForHead(bool orRoom = false);
  bool OverBounds() const;
  bool OverBoundsLocked() const;  // with mutex_ held
  // Delivers one finished head item; false when the delivery ended the run.
  bool DeliverHead();

  int threads_;
  std::function<void()> letEventsRun_;
  std::int64_t maxBytes_;
  bool stopped_ = false;

  // Items in submission order, owned by the calling thread (workers see only their own).
  std::deque<std::shared_ptr<Item>> order_;
  int heavyInFlight_ = 0;  // items with work handed in and not yet delivered

  mutable std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable workDone_;
  std::deque<std::shared_ptr<Item>> queue_;  // work not yet taken by a worker
  std::int64_t bytesPending_ = 0;            // input held by items whose work is not done
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

// Full-size frames handed from the decoding thread to the workers and back, so that their
// memory is allocated once per run rather than once per frame. Safe to use from any thread.
class PicturePool {
 public:
  // A picture to copy a frame into: one given back earlier (same memory), or a new empty one.
  std::shared_ptr<platform::Picture> Take();
  // Takes a picture back for later frames (null is ignored); keeps at most a few.
  void Give(std::shared_ptr<platform::Picture> picture);

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<platform::Picture>> free_;
};

}  // namespace output
