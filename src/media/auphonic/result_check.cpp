/*
 * Decides whether the voice that came back can be used with the one sent, and how far it has to be
 * moved. check picks the way by preset: one compares waveforms sample by sample, the other
 * compares loudness outlines in steps of about a millisecond. Both refuse a changed sample rate or
 * a length too far off, use envelope to find stretches with sound in the upload, run best_lag on
 * each and judge the lags together. Refusals are returned as sentences for a person, and a report
 * is filled only once every test has passed.
 */
#include "media/auphonic/result_check.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "core/numeric/saturating.h"
#include "media/auphonic/wav/wav_reader.h"

namespace corvelin::auphonic {

namespace fs = std::filesystem;

namespace {

// A read never asks for more samples than this at once, whatever the rate or channel count claim.
constexpr std::uint64_t kBlockSamples = std::uint64_t{1} << 20;

// Compared with the RMS level of the loudest second; at or below this the whole file counts as
// silent.
constexpr double kSilent = 0.00001;
constexpr double kLoudShare = 0.03;  // of the loudest second: what counts as sound, or as speech
constexpr std::size_t kMostSeconds = 6;
// In samples each way: 1 ms at 48 kHz.
constexpr std::int64_t kWaveformLags = 48;
// In samples: a tenth of a second at 48 kHz.
constexpr std::size_t kShortestSecond = 4800;
constexpr double kWaveformMedian = 0.5;

// The bin counts and lags below are in envelope bins. At 48 kHz a bin is 1 ms, so a window is 3 s,
// the shortest usable one just over 0.5 s, and the search reaches 60 ms each way.
constexpr std::size_t kWindowBins = 3000;
constexpr std::size_t kLeastWindowBins = 500;
constexpr std::size_t kLeastSpeechBins = 1500;
constexpr std::int64_t kSpeechLags = 60;
constexpr double kWindowCorrelation = 0.3;
constexpr double kMostDriftMs = 20;

// IEEE total order, a strict weak order even when a value is not a number.
template <class F>
bool ordered_before(F a, F b) {
  return std::strong_order(a, b) == std::strong_ordering::less;
}

// The element at index n/2 of the values in total order.
double upper_median(std::vector<double> values) {
  std::sort(values.begin(), values.end(), ordered_before<double>);
  // The values must not be empty; both callers return before that. An even count takes the upper
  // of the middle two: {0.2, 0.9} gives 0.9.
  return values[values.size() / 2];
}

// The largest value, NaNs passed over; 0 for none.
float largest(const std::vector<float>& values) {
  float best = 0;
  for (const float v : values)
    if (v > best) best = v;
  return best;
}

// b - a as a signed count, and its size.
std::int64_t difference(std::uint64_t b, std::uint64_t a) {
  // Two unsigned 64-bit counts can differ by more than a signed one holds, so the subtraction is
  // done in 128 bits and clamped.
  return saturating_narrow(static_cast<__int128>(b) - static_cast<__int128>(a));
}
std::uint64_t magnitude(std::uint64_t b, std::uint64_t a) { return b > a ? b - a : a - b; }

// A positive lag means the returned voice comes later: a click at a[100] and s[103] gives 3. The
// unit is that of the input, samples or bins.
struct Lag {
  std::int64_t lag = 0;
  double correlation = 0;
};

// The lag k in lo..hi whose normalised correlation of a[j] with s[j + k] is highest, over the j below both
// lengths with j + k inside s. Only a strictly higher value replaces the best, so the lowest of equal lags wins
// (and a first correlation that is not a number stays).
Lag best_lag(std::span<const double> a, std::span<const double> s, std::int64_t lo, std::int64_t hi) {
  const auto n = static_cast<std::int64_t>(std::min(a.size(), s.size()));
  const auto s_size = static_cast<std::int64_t>(s.size());
  Lag best{lo, 0};
  for (std::int64_t k = lo; k <= hi; ++k) {
    // These bounds keep j + k inside s. With 10 values on both sides, k = 3 pairs j 0 to 6 and k =
    // -3 pairs j 3 to 9.
    const std::int64_t first = std::max<std::int64_t>(0, -k);
    const std::int64_t end = std::min(n, s_size - k);
    double cross = 0;
    double aa = 0;
    double ss = 0;
    for (std::int64_t j = first; j < end; ++j) {
      const double x = a[static_cast<std::size_t>(j)];
      const double y = s[static_cast<std::size_t>(j + k)];
      cross += x * y;
      aa += x * x;
      ss += y * y;
    }
    // Silence or an empty overlap on either side counts as no match; the division would otherwise
    // be 0 / 0.
    const double correlation = aa == 0 || ss == 0 ? 0 : cross / std::sqrt(aa * ss);
    // The first lag is taken whatever its value, so that a range of purely negative correlations
    // doesn't report the starting 0.
    if (k == lo || correlation > best.correlation) best = Lag{k, correlation};
  }
  return best;
}

std::vector<double> widened(const std::vector<float>& values) { return {values.begin(), values.end()}; }

const char* longer_or_shorter(std::int64_t d) { return d > 0 ? "longer" : "shorter"; }

}  // namespace

// Reads the file once in blocks and builds two outlines side by side: the mean absolute level per
// bin, which follows speech closely, and the RMS per second, which tells where there is sound.
Result<Envelope, IoError> envelope(const fs::path& path) {
  WavReader reader = TRY(WavReader::open(path));
  const std::uint64_t rate = reader.sample_rate();
  // 48000 Hz gives 48 samples per bin; rates below 2000 Hz fall back to one sample, so a bin is
  // never empty.
  const std::uint64_t bin = rate / 1000 < 2 ? 1 : rate / 1000;
  // A rate of 0 claims nothing about seconds; each sample then stands for one so that nothing divides by 0.
  const std::uint64_t second = std::max<std::uint64_t>(rate, 1);
  // At most 1000 bins and at least one frame per read. At 48 kHz stereo the sample limit allows
  // 524288 frames, so the 48000 of the bins decides.
  const std::uint64_t block = std::clamp<std::uint64_t>(kBlockSamples / reader.channels(), 1, bin * 1000);

  Envelope out;
  out.frames = reader.frames();
  out.per_bin.reserve(static_cast<std::size_t>(out.frames / bin + 1));
  out.per_second.reserve(static_cast<std::size_t>(out.frames / second + 1));
  double bin_sum = 0;
  double second_sum = 0;
  std::uint64_t in_bin = 0;
  std::uint64_t in_second = 0;
  while (true) {
    const std::vector<float> mono = TRY(reader.read_mono(block));
    // An empty block is the end of the file; a failed read has already left through TRY.
    if (mono.empty()) break;
    // Bins and seconds have boundaries of their own, so each gets its own tight pass over the block.
    for (std::size_t i = 0; i < mono.size();) {
      const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(mono.size() - i, bin - in_bin));
      for (std::size_t t = i; t < i + take; ++t) bin_sum += std::fabs(static_cast<double>(mono[t]));
      i += take;
      in_bin += take;
      if (in_bin == bin) {
        out.per_bin.push_back(static_cast<float>(bin_sum / static_cast<double>(bin)));
        bin_sum = 0;
        in_bin = 0;
      }
    }
    for (std::size_t i = 0; i < mono.size();) {
      // Takes up to the end of the second or of the block, whichever is nearer, and the sum
      // carries over between blocks. At 44100 Hz mono a block is 44000 frames, so the first second
      // is completed by 100 frames of the next block.
      const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(mono.size() - i, second - in_second));
      for (std::size_t t = i; t < i + take; ++t) {
        const auto x = static_cast<double>(mono[t]);
        second_sum += x * x;
      }
      i += take;
      in_second += take;
      if (in_second == second) {
        out.per_second.push_back(static_cast<float>(std::sqrt(second_sum / static_cast<double>(second))));
        second_sum = 0;
        in_second = 0;
      }
    }
  }
  // A last part bin or second is divided by its own count, so a short tail isn't made to look
  // quieter than it is.
  if (in_bin > 0) out.per_bin.push_back(static_cast<float>(bin_sum / static_cast<double>(in_bin)));
  if (in_second > 0)
    out.per_second.push_back(static_cast<float>(std::sqrt(second_sum / static_cast<double>(in_second))));
  return out;
}

// The sample rates and lengths come first because they need no audio. Then up to six of the
// loudest seconds are compared at the same position in both files, and the median correlation is
// judged before the lags, since a lag means little where the waveforms don't match.
Result<AlignReport, std::string> check_aligned(const fs::path& upload, const fs::path& result) {
  auto opened_upload = WavReader::open(upload);
  if (!opened_upload) return unexpected(std::move(opened_upload.error().message));
  auto opened_result = WavReader::open(result);
  if (!opened_result) return unexpected(std::move(opened_result.error().message));
  WavReader& sent = *opened_upload;
  WavReader& back = *opened_result;
  const std::uint64_t rate = sent.sample_rate();
  if (back.sample_rate() != rate)
    return unexpected(fmt::format("Auphonic sent it back at {} Hz, not the {} Hz sent", back.sample_rate(), rate));
  const std::int64_t d = difference(back.frames(), sent.frames());
  // One sample more or less is accepted; d keeps the sign for the message and the report.
  if (magnitude(back.frames(), sent.frames()) > 1)
    return unexpected(fmt::format("Auphonic's result is {} samples {} than what was sent, so it isn't in sync",
                                  magnitude(back.frames(), sent.frames()), longer_or_shorter(d)));

  auto outline = envelope(upload);
  if (!outline) return unexpected(std::move(outline.error().message));
  const std::vector<float>& seconds = outline->per_second;
  const float loudest = largest(seconds);
  if (seconds.empty() || loudest <= kSilent)
    return unexpected(std::string("the file is silent, so there's nothing to check the result against"));

  // With a loudest second of 0.2, seconds above 0.006 are candidates.
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < seconds.size(); ++i)
    if (seconds[i] > kLoudShare * loudest) candidates.push_back(i);
  // The swapped arguments sort from loud to quiet, and the stable sort keeps the earlier of two
  // equal seconds ahead.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&seconds](std::size_t a, std::size_t b) { return ordered_before(seconds[b], seconds[a]); });
  if (candidates.size() > kMostSeconds) candidates.resize(kMostSeconds);
  // Back to file order, so the report lists its windows by time.
  std::sort(candidates.begin(), candidates.end());

  std::vector<double> lags;
  std::vector<double> correlations;
  for (const std::size_t i : candidates) {
    // i is below the count of seconds, so i × rate is within the file's frames.
    const std::uint64_t frame = std::uint64_t{i} * rate;
    // Both readers are placed anew for each second: the candidates may skip seconds, and the
    // result is read 48 samples past each one.
    auto moved = sent.seek_frame(frame);
    if (!moved) return unexpected(std::move(moved.error().message));
    moved = back.seek_frame(frame);
    if (!moved) return unexpected(std::move(moved.error().message));
    auto a = sent.read_mono(rate);
    if (!a) return unexpected(std::move(a.error().message));
    // The extra samples let positive lags still compare the full second.
    auto s = back.read_mono(rate + kWaveformLags);
    if (!s) return unexpected(std::move(s.error().message));
    // The last second of a file may be cut short; too few samples would make the correlation a
    // matter of chance.
    if (a->size() < kShortestSecond) continue;
    const Lag best = best_lag(widened(*a), widened(*s), -kWaveformLags, kWaveformLags);
    lags.push_back(static_cast<double>(best.lag));
    correlations.push_back(best.correlation);
  }
  if (lags.empty()) return unexpected(std::string("too little sound to check the result against"));

  const double median = upper_median(correlations);
  double worst = 0;
  // The largest lag counts, not the median, so a single window can refuse the result: lags of 0, 1
  // and -1 pass, 0, 2 and 0 don't.
  for (const double lag : lags) worst = std::max(worst, std::fabs(lag));
  // A correlation that is not a number is no match either.
  if (!(median >= kWaveformMedian))
    return unexpected(
        fmt::format("Auphonic's result doesn't match the original's waveform (correlation {:.2f}): it "
                    "looks re-synthesised, so use Studio Voice, which lines it up by the speech",
                    median));
  if (worst > 1)
    return unexpected(
        fmt::format("Auphonic's result is {} samples out of sync in places, so it can't be mixed "
                    "with the original",
                    static_cast<std::int64_t>(worst)));

  AlignReport report;
  report.correlation = median;
  report.method = "aligned";
  report.windows = std::move(lags);
  // Lags of one sample are tolerated, not corrected. One sample at 48 kHz gives a residual of
  // about 0.02 ms.
  report.shift_samples = 0;
  report.worst_residual_ms = worst * 1000 / static_cast<double>(rate);
  report.length_difference = d;
  return report;
}

// A rebuilt voice has a different waveform, so this compares how loudness rises and falls. A
// constant delay is fine and becomes the shift; what is refused is a delay that changes along the
// file.
Result<AlignReport, std::string> align_resynthesised(const fs::path& upload, const fs::path& result) {
  auto sent = envelope(upload);
  if (!sent) return unexpected(std::move(sent.error().message));
  auto back = envelope(result);
  if (!back) return unexpected(std::move(back.error().message));
  std::uint32_t rate = 0;
  std::uint32_t rate_back = 0;
  {
    // The envelopes don't carry the rate, so each file is opened again just for that, and the
    // scope closes it at once.
    auto opened = WavReader::open(upload);
    if (!opened) return unexpected(std::move(opened.error().message));
    rate = opened->sample_rate();
  }
  {
    auto opened = WavReader::open(result);
    if (!opened) return unexpected(std::move(opened.error().message));
    rate_back = opened->sample_rate();
  }
  if (rate_back != rate)
    return unexpected(fmt::format("Auphonic sent it back at {} Hz, not the {} Hz sent", rate_back, rate));
  const std::int64_t d = difference(back->frames, sent->frames);
  const std::uint64_t off = magnitude(back->frames, sent->frames);
  // A tenth of a second is accepted: 4800 frames at 48 kHz.
  if (off > rate / 10)
    return unexpected(fmt::format("Auphonic's result is {:.2f} s {} than what was sent",
                                  static_cast<double>(off) / static_cast<double>(rate), longer_or_shorter(d)));

  const std::vector<float>& seconds = sent->per_second;
  const double loudest = largest(seconds);
  if (seconds.empty() || loudest <= kSilent)
    return unexpected(std::string("the file is silent, so there's no speech to line the result up by"));
  const std::string no_speech = "couldn't find speech in it to line Auphonic's result up by";
  const std::vector<float>& a_bins = sent->per_bin;
  const std::vector<float>& b_bins = back->per_bin;
  if (a_bins.size() < kLeastSpeechBins) return unexpected(no_speech);

  const std::size_t n = std::min(a_bins.size(), b_bins.size());
  std::vector<double> lags;
  std::size_t failed = 0;
  std::vector<double> a;
  std::vector<double> q;
  for (std::size_t s = 0;; s += kWindowBins) {
    const std::size_t end = std::min(n, s + kWindowBins);
    // Also ends the loop when the result runs out before the upload does.
    if (end <= s + kLeastWindowBins) break;
    const std::size_t first_second = s / 1000;
    // A thousand bins count as one second, and at least one second is looked at: bins 3000 to 4700
    // look at second 3 alone.
    const std::size_t last_second = std::min(std::max(end / 1000, first_second + 1), seconds.size());
    bool speech = false;
    for (std::size_t i = first_second; i < last_second; ++i) speech = speech || seconds[i] > kLoudShare * loudest;
    if (speech) {
      const std::size_t length = end - s;
      // The bins are never negative, so without taking off the mean two unrelated outlines would
      // still correlate strongly.
      double mean_a = 0;
      double mean_b = 0;
      for (std::size_t j = 0; j < length; ++j) {
        mean_a += a_bins[s + j];
        mean_b += b_bins[s + j];
      }
      mean_a /= static_cast<double>(length);
      mean_b /= static_cast<double>(length);
      a.resize(length);
      q.resize(length);
      for (std::size_t j = 0; j < length; ++j) {
        a[j] = a_bins[s + j] - mean_a;
        q[j] = b_bins[s + j] - mean_b;
      }
      const Lag best = best_lag(a, q, -kSpeechLags, kSpeechLags);
      // A window whose correlation is not a number didn't follow either.
      if (!(best.correlation >= kWindowCorrelation)) {
        // Windows without speech count neither as failed nor as matched.
        ++failed;
      } else {
        lags.push_back(static_cast<double>(best.lag));
      }
    }
    // Another window is begun only if the upload has at least 1500 bins left for it. With 7400
    // bins the windows start at 0 and 3000, and the last 1400 bins are not compared.
    if (s + kLeastSpeechBins + kWindowBins > a_bins.size()) break;
  }
  if (lags.empty()) return unexpected(no_speech);
  const std::size_t total = lags.size() + failed;
  // Up to a quarter of the windows may fail: 1 of 4 passes, 1 of 3 doesn't.
  if (total < 4 * failed)
    return unexpected(fmt::format(
        "Auphonic's speech didn't follow the original's in {} of {} windows, so it can't be lined up", failed, total));

  const double median = upper_median(lags);
  double worst = 0;
  // Measured from the median, so a constant delay costs nothing: lags of 10, 10 and 11 have the
  // median 10 and a worst deviation of 1.
  for (const double lag : lags) worst = std::max(worst, std::fabs(lag - median));
  if (worst > kMostDriftMs)
    return unexpected(
        fmt::format("Studio Voice drifts {:.0f} ms from the original in places (more than {:.0f} ms), "
                    "so it would look out of sync. Use Auphonic without Studio Voice, which stays in "
                    "sync to the sample",
                    worst, kMostDriftMs));

  AlignReport report;
  report.method = "resynthesised";
  report.windows = std::move(lags);
  // A median of 10 at 48 kHz is 480 samples. A positive value means the result lags behind and has
  // to move earlier.
  report.shift_samples = round_half_away<std::int64_t>(median * static_cast<double>(rate) / 1000);
  report.worst_residual_ms = worst;
  report.length_difference = d;
  return report;
}

Result<AlignReport, std::string> check(AuphonicPreset preset, const fs::path& upload, const fs::path& result) {
  switch (preset) {
    case AuphonicPreset::Aligned: return check_aligned(upload, result);
    case AuphonicPreset::StudioVoice: return align_resynthesised(upload, result);
  }
  // Only a value outside the enum gets here; it is treated like Studio Voice.
  return align_resynthesised(upload, result);
}

}  // namespace corvelin::auphonic
