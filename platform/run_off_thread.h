// SPDX-License-Identifier: GPL-3.0-or-later
// RunOffThread: QtConcurrent::run for the windows' long work, with the
// hand-over of what the work holds ordered through an atomic of the
// program's own as well as through Qt's thread pool.
//
// Qt's pool hands a task to an idle thread under locks built on futexes,
// which ThreadSanitizer cannot see (Qt is not instrumented), so it would
// take the work's first touch of what the caller had just made (a copier,
// its reference count) for a race. Here the work waits in a box the pool
// thread only opens after acquiring what the caller released once the box
// was filled, so the sanitizer sees the order that is really there.
#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

namespace off_thread {

template <class Work>
class Box {
public:
  explicit Box(Work work) : work_(std::move(work)) { filled_.store(true, std::memory_order_release); }
  // A task cancelled before it ran drops its box on the pool thread unopened.
  ~Box() { (void)filled_.load(std::memory_order_acquire); }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  Work& Open() {
    (void)filled_.load(std::memory_order_acquire);
    return work_;
  }

private:
  Work work_;
  std::atomic<bool> filled_{false};
};

// The QPromise<Result> a work's call operator takes.
template <class Work>
struct PromiseOf : PromiseOf<decltype(&Work::operator())> {};
template <class Work, class Promise>
struct PromiseOf<void (Work::*)(Promise&) const> {
  using type = Promise;
};
template <class Work, class Promise>
struct PromiseOf<void (Work::*)(Promise&)> {
  using type = Promise;
};

}  // namespace off_thread

// Runs work on pool (Qt's shared pool by default) and returns its future:
// work() with its result, or work(promise) for work that reports results
// or checks for a cancel through a QPromise<Result>&.
template <class Work>
auto RunOffThread(Work work, QThreadPool* pool = QThreadPool::globalInstance()) {
  // The task holds the box by a pointer that is only ever moved: nothing of
  // the box is touched on the pool thread before it is opened.
  auto box = std::make_unique<off_thread::Box<Work>>(std::move(work));
  if constexpr (std::is_invocable_v<Work&>) {
    return QtConcurrent::run(pool, [box = std::move(box)] { return box->Open()(); });
  } else {
    using Promise = typename off_thread::PromiseOf<Work>::type;
    return QtConcurrent::run(pool, [box = std::move(box)](Promise& promise) { box->Open()(promise); });
  }
}
