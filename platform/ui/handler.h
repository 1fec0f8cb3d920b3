// handler<Sig>: an event member of a control (OnClick, OnKeyDown ...), used as the class library
// uses its events: assigned a callable or null, tested, called. It holds one pointer: a control
// carries a dozen events, nearly all of them unset, and a window with thousands of frames makes
// tens of thousands of controls; a set handler keeps its callable in a block of its own.
//
// Thread: the host's UI thread.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace ui {

template <class Sig>
class handler;

template <class R, class... Args>
class handler<R(Args...)> {
 public:
  using function_type = std::function<R(Args...)>;

  handler() = default;
  handler(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): as an event takes null
  // Any callable a std::function of the signature takes; an empty one leaves the handler unset.
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, handler> &&
                                              std::is_constructible_v<function_type, F>>>
  handler(F&& f) {  // NOLINT(google-explicit-constructor)
    function_type fn(std::forward<F>(f));
    if (fn) fn_ = std::make_unique<function_type>(std::move(fn));
  }
  handler(const handler& other)
      : fn_(other.fn_ != nullptr ? std::make_unique<function_type>(*other.fn_) : nullptr) {}
  handler(handler&&) noexcept = default;
  handler& operator=(const handler& other) {
    if (this != &other) handler(other).swap(*this);
    return *this;
  }
  handler& operator=(handler&&) noexcept = default;
  handler& operator=(std::nullptr_t) {
    fn_.reset();
    return *this;
  }

  explicit operator bool() const { return fn_ != nullptr; }
  // REQUIRES: the handler is set.
  R operator()(Args... args) const { return (*fn_)(std::forward<Args>(args)...); }

  void swap(handler& other) noexcept { fn_.swap(other.fn_); }

 private:
  std::unique_ptr<function_type> fn_;
};

}  // namespace ui
