#pragma once
// Timed sequences: C++20 coroutines owned by a behaviour and resumed by the frame loop.
//
//   Task Blink::run() {
//     co_await wait(0.5f);          // scaled game time
//     co_await wait_real(1.0f);     // real time, runs on while paused
//     co_await next_frame();
//     co_await until([&] { return done; });
//     co_await other();             // a nested sequence, finished before this one goes on
//   }
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace prairie {

class AsyncLoad;

struct WaitCondition {
  enum Kind { kNone, kScaled, kReal, kNextFrame, kPredicate, kChild, kAsync } kind = kNone;
  double until_time = 0;          // kScaled, kReal
  uint64_t frame = 0;             // kNextFrame: resume on a later frame than this
  std::function<bool()> pred;     // kPredicate
  uint64_t child = 0;             // kChild: id of the nested sequence
  std::shared_ptr<AsyncLoad> op;  // kAsync
};

class Task {
 public:
  struct promise_type {
    WaitCondition wait;
    uint64_t id = 0;  // the engine's id of the running sequence
    std::exception_ptr error;
    Task get_return_object() {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using handle_type = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(handle_type h) : h_(h) {}
  Task(Task&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Task(const Task&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }
  handle_type release() {
    auto h = h_;
    h_ = {};
    return h;
  }
  explicit operator bool() const { return static_cast<bool>(h_); }

  // Awaiting a Task runs it as a nested sequence of the same owner.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<promise_type> parent);
  void await_resume() const noexcept {}

 private:
  handle_type h_;
};

// A running sequence, for stopping it. Zero is none.
struct SequenceHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

struct WaitAwaiter {
  WaitCondition cond;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Task::promise_type> h) {
    h.promise().wait = std::move(cond);
  }
  void await_resume() const noexcept {}
};

WaitAwaiter wait(float seconds);       // scaled game time; frozen while the scale is 0
WaitAwaiter wait_real(float seconds);  // unscaled real time
WaitAwaiter next_frame();
WaitAwaiter until(std::function<bool()> pred);
WaitAwaiter wait_for(std::shared_ptr<AsyncLoad> op);

}  // namespace prairie
