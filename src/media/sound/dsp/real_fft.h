#pragma once
// Real-input FFTs of any size in single or double precision: N reals to the N/2 + 1 bins from DC up, and back.
// Neither direction scales, so a forward then an inverse transform multiplies a signal by N. A `RealFft` is a
// shared handle on plans made once per size and precision for the whole process; copies are cheap and any
// number of threads may transform through the same handle at once.
//
// Arrays allocated with `FftAllocator` (as `FftVector`) take the vectorised plans; any other memory works too,
// through plans that assume nothing about alignment.

#include <complex>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace corvelin::dsp {

// Memory aligned for the widest vector unit the transforms use.
template <typename T>
struct FftAllocator {
  using value_type = T;
  static constexpr std::align_val_t alignment{64};

  FftAllocator() = default;
  template <typename U>
  FftAllocator(const FftAllocator<U>&) {}

  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), alignment)); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, alignment); }

  template <typename U>
  friend bool operator==(const FftAllocator&, const FftAllocator<U>&) {
    return true;
  }
};

template <typename T>
using FftVector = std::vector<T, FftAllocator<T>>;

template <typename T>
class RealFft {
 public:
  // The transforms of n points. An n of 0 stops the program: no caller asks for it.
  static RealFft create(std::size_t n);

  std::size_t size() const { return n_; }
  std::size_t bins() const { return n_ / 2 + 1; }

  // `samples` holds size() reals, `bins` bins() values; other lengths stop the program.
  void forward(std::span<const T> samples, std::span<std::complex<T>> bins) const;
  // `bins` is the transform's working memory and comes back changed. The imaginary parts of DC (and of the
  // Nyquist bin for an even size) are ignored.
  void inverse(std::span<std::complex<T>> bins, std::span<T> samples) const;

  struct Plans;

 private:
  RealFft(std::size_t n, std::shared_ptr<const Plans> plans) : n_(n), plans_(std::move(plans)) {}

  std::size_t n_;
  std::shared_ptr<const Plans> plans_;
};

extern template class RealFft<float>;
extern template class RealFft<double>;

}  // namespace corvelin::dsp
