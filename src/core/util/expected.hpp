// A value or an error, passed up to the module boundary instead of throwing.
#pragma once
#include <utility>
#include <variant>

namespace tessar {

template <class E>
struct Unexpected {
  E error;
};

template <class E>
Unexpected<E> unexpected(E e) { return Unexpected<E>{std::move(e)}; }

// Keeps the value at variant index 0 and the error at index 1. Asking for the value of an error,
// or error() of a value, makes std::get throw std::bad_variant_access, so check ok() first.
template <class T, class E>
class Expected {
 public:
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Expected(Unexpected<E> e) : v_(std::in_place_index<1>, std::move(e.error)) {}
  // Takes an Unexpected of any type that E can be explicitly built from, and converts the error as
  // it is stored.
  template <class F>
  Expected(Unexpected<F> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  // Moves the value out of a temporary, so std::move(result).value() takes it without a copy.
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& operator*() & { return std::get<0>(v_); }
  const E& error() const { return std::get<1>(v_); }
  E& error() { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

}  // namespace tessar
