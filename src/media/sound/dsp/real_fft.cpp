#include "media/sound/dsp/real_fft.h"

#include <climits>
#include <map>
#include <mutex>

#include <fftw3.h>
#include <fmt/format.h>

#include "core/program_stop.h"

namespace corvelin::dsp {
namespace {

// FFTW's two precisions behind one spelling.
template <typename T>
struct Fftw;

template <>
struct Fftw<double> {
  using Plan = fftw_plan;
  using Complex = fftw_complex;
  static void* malloc(std::size_t bytes) { return fftw_malloc(bytes); }
  static void free(void* p) { fftw_free(p); }
  static Plan forward(int n, double* in, Complex* out, unsigned flags) {
    return fftw_plan_dft_r2c_1d(n, in, out, flags);
  }
  static Plan inverse(int n, Complex* in, double* out, unsigned flags) {
    return fftw_plan_dft_c2r_1d(n, in, out, flags);
  }
  static void run_forward(Plan p, double* in, Complex* out) { fftw_execute_dft_r2c(p, in, out); }
  static void run_inverse(Plan p, Complex* in, double* out) { fftw_execute_dft_c2r(p, in, out); }
  static int alignment_of(double* p) { return fftw_alignment_of(p); }
};

template <>
struct Fftw<float> {
  using Plan = fftwf_plan;
  using Complex = fftwf_complex;
  static void* malloc(std::size_t bytes) { return fftwf_malloc(bytes); }
  static void free(void* p) { fftwf_free(p); }
  static Plan forward(int n, float* in, Complex* out, unsigned flags) {
    return fftwf_plan_dft_r2c_1d(n, in, out, flags);
  }
  static Plan inverse(int n, Complex* in, float* out, unsigned flags) {
    return fftwf_plan_dft_c2r_1d(n, in, out, flags);
  }
  static void run_forward(Plan p, float* in, Complex* out) { fftwf_execute_dft_r2c(p, in, out); }
  static void run_inverse(Plan p, Complex* in, float* out) { fftwf_execute_dft_c2r(p, in, out); }
  static int alignment_of(float* p) { return fftwf_alignment_of(p); }
};

// FFTW's planner is not thread-safe, whatever the precision, so every plan is made under this one lock.
std::mutex& planner_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// Vectorised plans for arrays aligned as FFTW's own allocator aligns them, and plans for any memory. Executing
// a plan on new arrays is thread-safe in FFTW; plans live as long as the process.
template <typename T>
struct RealFft<T>::Plans {
  typename Fftw<T>::Plan aligned_forward;
  typename Fftw<T>::Plan aligned_inverse;
  typename Fftw<T>::Plan any_forward;
  typename Fftw<T>::Plan any_inverse;
};

template <typename T>
RealFft<T> RealFft<T>::create(std::size_t n) {
  using W = Fftw<T>;
  if (n == 0 || n > static_cast<std::size_t>(INT_MAX)) stop_program(fmt::format("no real FFT of {} points", n));
  std::lock_guard guard(planner_lock());
  // Never freed: handles given out earlier may still be in use on other threads when the process ends.
  static auto* made = new std::map<std::size_t, std::shared_ptr<const Plans>>;
  if (auto found = made->find(n); found != made->end()) return RealFft(n, found->second);

  const int size = static_cast<int>(n);
  T* samples = static_cast<T*>(W::malloc(sizeof(T) * n));
  auto* bins = static_cast<typename W::Complex*>(W::malloc(sizeof(typename W::Complex) * (n / 2 + 1)));
  if (!samples || !bins) stop_program(fmt::format("no memory to plan a real FFT of {} points", n));
  // Estimated, not measured, plans: the same plan (and so the same rounding) on every run.
  const unsigned forward_flags = FFTW_ESTIMATE | FFTW_PRESERVE_INPUT;
  const unsigned inverse_flags = FFTW_ESTIMATE | FFTW_DESTROY_INPUT;
  auto plans = std::make_shared<Plans>();
  plans->aligned_forward = W::forward(size, samples, bins, forward_flags);
  plans->aligned_inverse = W::inverse(size, bins, samples, inverse_flags);
  plans->any_forward = W::forward(size, samples, bins, forward_flags | FFTW_UNALIGNED);
  plans->any_inverse = W::inverse(size, bins, samples, inverse_flags | FFTW_UNALIGNED);
  W::free(samples);
  W::free(bins);
  if (!plans->aligned_forward || !plans->aligned_inverse || !plans->any_forward || !plans->any_inverse)
    stop_program(fmt::format("no real FFT of {} points", n));
  made->emplace(n, plans);
  return RealFft(n, std::move(plans));
}

template <typename T>
void RealFft<T>::forward(std::span<const T> samples, std::span<std::complex<T>> bins) const {
  using W = Fftw<T>;
  if (samples.size() != n_ || bins.size() != this->bins())
    stop_program(
        fmt::format("a forward FFT of {} points given {} samples and {} bins", n_, samples.size(), bins.size()));
  // The plan preserves its input, so the const samples are only read.
  T* in = const_cast<T*>(samples.data());
  auto* out = reinterpret_cast<typename W::Complex*>(bins.data());
  const bool aligned = W::alignment_of(in) == 0 && W::alignment_of(reinterpret_cast<T*>(out)) == 0;
  W::run_forward(aligned ? plans_->aligned_forward : plans_->any_forward, in, out);
}

template <typename T>
void RealFft<T>::inverse(std::span<std::complex<T>> bins, std::span<T> samples) const {
  using W = Fftw<T>;
  if (samples.size() != n_ || bins.size() != this->bins())
    stop_program(
        fmt::format("an inverse FFT of {} points given {} bins and {} samples", n_, bins.size(), samples.size()));
  auto* in = reinterpret_cast<typename W::Complex*>(bins.data());
  T* out = samples.data();
  const bool aligned = W::alignment_of(reinterpret_cast<T*>(in)) == 0 && W::alignment_of(out) == 0;
  W::run_inverse(aligned ? plans_->aligned_inverse : plans_->any_inverse, in, out);
}

template class RealFft<float>;
template class RealFft<double>;

}  // namespace corvelin::dsp
