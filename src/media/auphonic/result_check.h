#pragma once
// Whether the clean-up service's result can stand in for the voice that was sent. A result that kept the
// waveform must match it to within one sample; a rebuilt voice is lined up by its speech outline instead. Either
// answers the report the job record keeps, or one sentence saying why the result can't be used.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/io_error.h"
#include "core/result.h"
#include "media/auphonic/auphonic_job.h"
#include "media/auphonic/auphonic_preset.h"

namespace corvelin::auphonic {

// The loudness outline of a WAV file's mono mix. The last, partial bin and second are kept, averaged over the
// samples they hold.
struct Envelope {
  std::vector<float> per_bin;     // mean |x| per bin of max(1, rate / 1000) samples: one a millisecond at 48 kHz
  std::vector<float> per_second;  // root mean square per run of `rate` samples
  std::uint64_t frames = 0;

  friend bool operator==(const Envelope&, const Envelope&) = default;
};

Result<Envelope, IoError> envelope(const std::filesystem::path& path);

// The waveform check for a result that kept the sent waveform: up to six of the loudest seconds compared over
// ±48 samples. The report's windows are lags in samples.
Result<AlignReport, std::string> check_aligned(const std::filesystem::path& upload,
                                               const std::filesystem::path& result);

// The speech line-up for a rebuilt voice: millisecond envelopes compared in 3-second windows over ±60 bins. The
// report's windows are lags in bins; a positive lag means the result's speech is late, and the shift moves it
// earlier by the median lag.
Result<AlignReport, std::string> align_resynthesised(const std::filesystem::path& upload,
                                                     const std::filesystem::path& result);

// The check the preset calls for.
Result<AlignReport, std::string> check(AuphonicPreset preset, const std::filesystem::path& upload,
                                       const std::filesystem::path& result);

}  // namespace corvelin::auphonic
