#pragma once

#include <functional>
#include <type_traits>
#include <utility>

// An action that may finish at once or later: it receives a `done` callback to call when
// it has completed. Built from either a plain `void()` callable (done right after it
// returns, also when it throws) or a `void(Done)` callable that completes later.
class AppAction {
 public:
  using Done = std::function<void()>;

  AppAction() = default;
  AppAction(std::nullptr_t) {}

  template <typename F,
            std::enable_if_t<std::is_invocable_v<F&> && !std::is_same_v<std::decay_t<F>, AppAction>, int> = 0>
  AppAction(F f)
      : fn_([f = std::move(f)](const Done& done) mutable {
          try {
            f();
          } catch (...) {
            done();
            throw;
          }
          done();
        }) {}

  template <typename F, std::enable_if_t<!std::is_invocable_v<F&> && std::is_invocable_v<F&, Done> &&
                                             !std::is_same_v<std::decay_t<F>, AppAction>,
                                         int> = 0>
  AppAction(F f) : fn_(std::move(f)) {}

  explicit operator bool() const { return static_cast<bool>(fn_); }

  void operator()(const Done& done) const { fn_(done); }
  void operator()() const {
    fn_([] {});
  }

 private:
  std::function<void(const Done&)> fn_;
};
