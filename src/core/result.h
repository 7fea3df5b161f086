/*
 * Holds a success or a failure in one object and carries it through a chain of calls. Returning a
 * plain value picks the success side, returning the wrapper made by unexpected() picks the failure
 * side, and has_value() tells them apart. value() and error() may be called only on the matching
 * side. and_then, transform and transform_error test the state, call the function for one side and
 * carry the other side's content across untouched. Results without a value have their own
 * specialization, which keeps an error and a flag in place of a variant.
 */
#pragma once
// Failures are values: Result<T, E> carries either a T or an E, with the surface of std::expected
// (which libstdc++ 12 offers only to g++). TRY(expr) unwraps a Result or returns its error.

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace corvelin {

template <class E>
struct Unexpected {
  E error;
};

// The decayed type makes the wrapper own its error: an lvalue string is copied in, an rvalue is
// moved, and a string literal becomes a const char* from which a Result with a std::string error
// can still be built.
template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& e) {
  return {std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  // Success is chosen by index, not by type, so this works even when T and E are the same type.
  Result()
    requires std::is_default_constructible_v<T>
      : v_(std::in_place_index<0>) {}
  // Implicit, so a function can simply return its value. The constraints keep this template from
  // competing with the copy and move constructors when the argument is itself a Result.
  template <class U = T>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Result> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::in_place_t>)
  Result(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}
  // G need not be E; it is enough that E can be constructed from it, which lets an error pass
  // between functions whose error types differ but convert.
  template <class G>
    requires std::is_constructible_v<E, G&&>
  Result(Unexpected<G>&& u) : v_(std::in_place_index<1>, std::move(u.error)) {}
  template <class G>
    requires std::is_constructible_v<E, const G&>
  Result(const Unexpected<G>& u) : v_(std::in_place_index<1>, u.error) {}

  bool has_value() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  T& value() & {
    assert(has_value());
    // Callers must test has_value() first: the assert is gone under NDEBUG, and get_if yields null
    // when the other side is held.
    return *std::get_if<0>(&v_);
  }
  const T& value() const& {
    assert(has_value());
    return *std::get_if<0>(&v_);
  }
  // The reference points into this Result, so it must be used or moved from before a temporary
  // Result dies at the end of the full expression.
  T&& value() && {
    assert(has_value());
    return std::move(*std::get_if<0>(&v_));
  }
  E& error() & {
    assert(!has_value());
    return *std::get_if<1>(&v_);
  }
  const E& error() const& {
    assert(!has_value());
    return *std::get_if<1>(&v_);
  }
  E&& error() && {
    assert(!has_value());
    return std::move(*std::get_if<1>(&v_));
  }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  template <class U>
  T value_or(U&& fallback) const& {
    // The fallback is an ordinary argument, so the caller evaluates it even on success. This
    // overload copies the value; the rvalue one moves it out.
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }
  template <class U>
  T value_or(U&& fallback) && {
    return has_value() ? std::move(*this).value() : static_cast<T>(std::forward<U>(fallback));
  }

  // f(T) -> Result<U, E>
  template <class F>
  auto and_then(F&& f) && {
    using R = std::remove_cvref_t<std::invoke_result_t<F, T&&>>;
    if (has_value()) return std::forward<F>(f)(std::move(*this).value());
    // f is not called on failure. Its return type must be a Result whose error can be built from
    // E, since the error is rewrapped in that type.
    return R(unexpected(std::move(*this).error()));
  }
  template <class F>
  auto and_then(F&& f) const& {
    using R = std::remove_cvref_t<std::invoke_result_t<F, const T&>>;
    if (has_value()) return std::forward<F>(f)(value());
    return R(unexpected(error()));
  }
  // f(T) -> U
  template <class F>
  auto transform(F&& f) && {
    using U = std::remove_cvref_t<std::invoke_result_t<F, T&&>>;
    // Whatever f returns is wrapped as the new value, so a function that itself returns a Result
    // belongs in and_then; here it would give a nested Result.
    if (has_value()) return Result<U, E>(std::forward<F>(f)(std::move(*this).value()));
    return Result<U, E>(unexpected(std::move(*this).error()));
  }
  // f(E) -> G
  template <class F>
  auto transform_error(F&& f) && {
    using G = std::remove_cvref_t<std::invoke_result_t<F, E&&>>;
    if (has_value()) return Result<T, G>(std::move(*this).value());
    return Result<T, G>(unexpected(std::forward<F>(f)(std::move(*this).error())));
  }
  template <class F>
  auto transform_error(F&& f) const& {
    using G = std::remove_cvref_t<std::invoke_result_t<F, const E&>>;
    if (has_value()) return Result<T, G>(value());
    return Result<T, G>(unexpected(std::forward<F>(f)(error())));
  }

  // Compares the held side first, then its content: with T and E both std::string, a value "e" and
  // an error "e" are unequal.
  friend bool operator==(const Result& a, const Result& b) = default;

 private:
  // Index 0 is the value and index 1 the error; the constructors and accessors all rely on this
  // order.
  std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <class G>
    requires std::is_constructible_v<E, G&&>
  Result(Unexpected<G>&& u) : error_(std::move(u.error)), failed_(true) {}
  template <class G>
    requires std::is_constructible_v<E, const G&>
  Result(const Unexpected<G>& u) : error_(u.error), failed_(true) {}

  bool has_value() const noexcept { return !failed_; }
  explicit operator bool() const noexcept { return has_value(); }
  void value() const { assert(has_value()); }
  void operator*() const { assert(has_value()); }
  E& error() & {
    assert(failed_);
    return error_;
  }
  const E& error() const& {
    assert(failed_);
    return error_;
  }
  E&& error() && {
    assert(failed_);
    return std::move(error_);
  }

  template <class F>
  auto and_then(F&& f) && {
    using R = std::remove_cvref_t<std::invoke_result_t<F>>;
    if (has_value()) return std::forward<F>(f)();
    return R(unexpected(std::move(error_)));
  }
  template <class F>
  auto transform_error(F&& f) && {
    using G = std::remove_cvref_t<std::invoke_result_t<F, E&&>>;
    // There is no value to carry over, so success becomes a fresh, default-made Result of the new
    // error type.
    if (has_value()) return Result<void, G>();
    return Result<void, G>(unexpected(std::forward<F>(f)(std::move(error_))));
  }

  friend bool operator==(const Result& a, const Result& b) = default;

 private:
  // Present on success too, so E must be default-constructible. The equality operator compares it
  // along with the flag.
  E error_{};
  bool failed_ = false;
};

}  // namespace corvelin

// TRY(expr): evaluates a Result; on failure returns its error from the enclosing function (which must
// return a Result with a compatible error type); on success yields the value (nothing for Result<void>).
#define TRY(...)                                                                                                   \
  ({                                                                                                               \
    auto&& corvelin_try_result_ = (__VA_ARGS__);                                                                   \
    if (!corvelin_try_result_.has_value()) return ::corvelin::unexpected(std::move(corvelin_try_result_).error()); \
    std::move(corvelin_try_result_).value();                                                                       \
  })
