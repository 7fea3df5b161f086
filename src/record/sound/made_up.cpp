/*
 * Produces microphone sound from a noise generator or a WAV file and delivers it in chunks paced
 * by the take's clock. Starting either microphone builds a body that owns copies or shared
 * pointers of what it needs, runs it on a thread through `spawn`, and stores that thread with
 * `keep`. The body waits for each chunk's due time, fills the chunk and passes it to the sink
 * until the shared stop flag is set. Stopping goes through `end`, which sets the flag and joins
 * the stored thread.
 */
#include "record/sound/made_up.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <system_error>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/numeric/saturating.h"
#include "core/thread_name.h"
#include "record/sound/wav.h"

namespace corvelin::record::sound {
namespace {

constexpr std::size_t kChunkFrames = 480;  // 10 ms at 48 kHz
constexpr std::int64_t kChunkFlicks = kChunkFrames * Time::per_sample_48k;
// Bounds how long a stop, or a jump of the take's clock, can go unnoticed by a sleeping thread.
constexpr double kLongestSleep = 0.02;

struct SoundWord {
  MicSound sound;
  std::string_view word;
};
constexpr std::array<SoundWord, 3> kSoundWords{{
    {MicSound::silent, "silent"},
    {MicSound::empty, "empty"},
    {MicSound::speech, "speech"},
}};

// The speech-like bursts within each 6.4 s cycle; the rest is pause, the last 3.15 s a long one.
constexpr double kCycle = 6.4;
constexpr std::array<std::pair<double, double>, 9> kBursts{
    {{0, 0.22}, {0.3, 0.52}, {0.6, 0.72}, {0.85, 1.15}, {1.3, 1.5}, {1.9, 2.2}, {2.3, 2.45}, {2.55, 2.8}, {3.0, 3.25}}};

// Uniform noise of this scale has the RMS of the level.
float noise_scale(double db) { return static_cast<float>(std::pow(10.0, db / 20) * std::sqrt(3.0)); }

// Marsaglia's 64-bit shift-register step, as a float in [-1, 1).
float draw(std::uint64_t& x) {
  // The state must not be zero: these shifts would then keep it at zero and each draw would be -1.
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  // The top 24 bits fit a float exactly; dividing by 2^23 gives [0, 2), and the subtraction
  // centres it.
  return static_cast<float>(x >> 40) / 8388608.0f - 1.0f;
}

// Folds the time into one cycle, so 7.5 s becomes 1.1 s and falls in the burst from 0.85 to 1.15.
// A burst's end is already pause.
bool in_burst(double seconds) {
  const double p = std::fmod(seconds, kCycle);
  const double into = p < 0 ? p + kCycle : p;
  return std::any_of(kBursts.begin(), kBursts.end(), [&](const auto& b) { return into >= b.first && into < b.second; });
}

std::mutex& reading_started_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::optional<std::chrono::system_clock::time_point>& reading_started_slot() {
  static std::optional<std::chrono::system_clock::time_point> slot;
  return slot;
}

// Waits on the take's clock until `due`, in sleeps of at most 20 ms; false when told to stop first.
bool wait_until(const TakeClock& clock, Time due, const std::atomic<bool>& stop) {
  // The stop flag is looked at before the due time, so a stop wins over a chunk that is already
  // due. Overdue chunks return without sleeping, which lets a late thread catch up.
  for (;;) {
    if (stop.load()) return false;
    const double remaining = (due - clock.now()).seconds();
    if (remaining <= 0) return true;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(remaining, kLongestSleep)));
  }
}

bool file_exists(const std::filesystem::path& path) {
  std::error_code ec;
  // The error-code form reports a failed lookup without throwing, as an exception here would end
  // the microphone's thread.
  return std::filesystem::exists(std::filesystem::status(path, ec));
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Runs a microphone's body on its own thread; a failure to start is the system's text.
Result<std::thread, std::string> spawn(std::function<void()> body) {
  try {
    return std::thread([body = std::move(body)] {
      // A failure escaping the body ends the microphone, not the process.
      try {
        body();
      } catch (...) {
      }
    });
  } catch (const std::system_error& failure) {
    return unexpected(failure.code().message());
  }
}

// Assigning over a joinable `std::thread` would terminate the process, hence the detach first.
void keep(std::mutex& mutex, std::optional<std::thread>& slot, std::thread thread) {
  const std::lock_guard lock(mutex);
  // A thread started before runs until the next stop, which its flag shares.
  if (slot && slot->joinable()) slot->detach();
  slot = std::move(thread);
}

// The flag goes up before the join, or the thread would not return. The thread is swapped out
// under the lock but joined outside it, so other users of the slot don't wait for the join. A
// second call finds the slot empty and does nothing.
void end(std::atomic<bool>& stop, std::mutex& mutex, std::optional<std::thread>& slot) {
  stop.store(true);
  std::optional<std::thread> thread;
  {
    const std::lock_guard lock(mutex);
    thread.swap(slot);
  }
  if (thread && thread->joinable()) thread->join();
}

}  // namespace

std::string_view mic_sound_word(MicSound sound) {
  for (const auto& entry : kSoundWords)
    if (entry.sound == sound) return entry.word;
  return "silent";
}

std::string made_up_mic_id(MicSound sound) { return fmt::format("corvelin-made-up-mic-{}", mic_sound_word(sound)); }

std::optional<MicSound> mic_sound_from_id(std::string_view id) {
  for (const auto& entry : kSoundWords)
    if (made_up_mic_id(entry.sound) == id) return entry.sound;
  return std::nullopt;
}

void fill_mic_chunk(MicSound sound, std::uint64_t index, std::uint64_t& state, std::vector<float>& chunk) {
  // Worked out once, on the first call. A uniform draw in [-1, 1) has an RMS of 1/√3, which is why
  // the scale carries √3: -28 dB gives about 0.069.
  static const float loud = noise_scale(-28);
  static const float soft = noise_scale(-62);
  static constexpr float kHiss = std::bit_cast<float>(0x3964A4F6u);  // -78 dBFS RMS
  chunk.assign(kChunkFrames * 2, 0.0f);
  // Silence leaves before any draw, so `state` stays as it was.
  if (sound == MicSound::silent) return;
  for (std::size_t j = 0; j < kChunkFrames; ++j) {
    float value = 0;
    if (sound == MicSound::empty) {
      value = draw(state) * kHiss;
    } else {
      // Chunk 25 starts at 0.25 s, in a pause, and chunk 40 at 0.40 s, in a burst. Loud or soft,
      // each frame takes one draw, so a chunk moves the state on by 480 steps and chunks must be
      // made in order to repeat the same noise.
      const double p = static_cast<double>(index) * 0.01 + static_cast<double>(j) / 48000;
      value = draw(state) * (in_burst(p) ? loud : soft);
    }
    chunk[2 * j] = value;
    chunk[2 * j + 1] = value;
  }
}

std::optional<std::chrono::system_clock::time_point> reading_started() {
  const std::lock_guard lock(reading_started_mutex());
  return reading_started_slot();
}

MadeUpMic::MadeUpMic(std::shared_ptr<const TakeClock> clock, MicSound sound)
    : clock_(std::move(clock)), sound_(sound), stop_(std::make_shared<std::atomic<bool>>(false)) {}

MadeUpMic::~MadeUpMic() { stop(); }

Result<void, std::string> MadeUpMic::start(SoundSink sink) {
  // Cleared before the thread exists; a flag left up by an earlier stop would make the new thread
  // return at once.
  stop_->store(false);
  const std::optional<std::string> off = environment("CORVELIN_RECORD_MADE_UP_MIC_OFF");
  auto body = [sink = std::move(sink), clock = clock_, stop = stop_, sound = sound_, off] {
    name_this_thread("corvelin-record made-up mic");
    const Time start = clock->now();
    std::vector<float> chunk;
    std::uint64_t state = kMicNoiseSeed;
    for (std::uint64_t i = 0;; ++i) {
      // Counted from the start rather than from the last wake-up, so late wake-ups don't add up to
      // drift.
      const Time due = start + Time{saturating_mul(static_cast<std::int64_t>(i), kChunkFlicks)};
      if (!wait_until(*clock, due, *stop)) return;
      // Filled even when the chunk is then skipped, so the noise goes on afterwards as if nothing
      // had been left out.
      fill_mic_chunk(sound, i, state, chunk);
      if (off && file_exists(*off)) continue;
      sink.sound(chunk, due);
    }
  };
  auto thread = spawn(std::move(body));
  if (!thread) return unexpected(thread.error());
  keep(thread_mutex_, thread_, std::move(*thread));
  return {};
}

void MadeUpMic::stop() { end(*stop_, thread_mutex_, thread_); }

ReadingMic::ReadingMic(std::filesystem::path path, std::shared_ptr<const TakeClock> clock)
    : path_(std::move(path)), clock_(std::move(clock)), stop_(std::make_shared<std::atomic<bool>>(false)) {}

ReadingMic::~ReadingMic() { stop(); }

Result<void, std::string> ReadingMic::start(SoundSink sink) {
  // The file is read and checked on the caller's thread, so a bad recording is reported with no
  // thread started.
  auto recording = wav::read(path_);
  if (!recording) return unexpected(recording.error().message);
  if (recording->rate != 48'000) return unexpected(fmt::format("{}: the reading must be 48 kHz", path_.string()));
  // At least 1, because a stride of 0 would keep the loop below from advancing.
  const std::size_t stride = std::max<std::size_t>(recording->channels, 1);
  auto first = std::make_shared<std::vector<float>>();
  first->reserve(recording->samples.size() / stride + 1);
  for (std::size_t i = 0; i < recording->samples.size(); i += stride) first->push_back(recording->samples[i]);

  double delay = 1.0;
  if (const auto text = environment("CORVELIN_RECORD_MADE_UP_READING_DELAY")) {
    if (const auto parsed = decimal_to_double(*text); parsed && !std::isnan(*parsed)) delay = *parsed;
  }
  // The delay in whole chunks: 0.5 s gives 50, and a negative delay gives 0, so the recording
  // starts in the first chunk.
  const std::int64_t lead = std::max<std::int64_t>(saturating_cast<std::int64_t>(std::round(delay * 100)), 0);

  stop_->store(false);
  auto body = [sink = std::move(sink), clock = clock_, stop = stop_, first, lead] {
    name_this_thread("corvelin-record reading mic");
    const Time start = clock->now();
    std::vector<float> chunk(kChunkFrames * 2);
    for (std::int64_t i = 0;; ++i) {
      const Time due = start + Time{saturating_mul(i, kChunkFlicks)};
      if (!wait_until(*clock, due, *stop)) return;
      // Marked before the chunk is handed over, so whoever receives the first chunk of the
      // recording can already read the moment.
      if (i == lead) {
        const std::lock_guard lock(reading_started_mutex());
        reading_started_slot() = std::chrono::system_clock::now();
      }
      // The buffer is reused, so clearing it gives the silence before the recording, after it, and
      // in the rest of a partly filled chunk.
      std::fill(chunk.begin(), chunk.end(), 0.0f);
      if (i >= lead) {
        // With 1,000 samples and a lead of 50, chunk 52 starts at sample 960 and copies 40
        // samples, leaving 440 frames silent.
        const auto from = static_cast<std::uint64_t>(i - lead) * kChunkFrames;
        for (std::size_t j = 0; j < kChunkFrames && from + j < first->size(); ++j) {
          chunk[2 * j] = (*first)[from + j];
          chunk[2 * j + 1] = (*first)[from + j];
        }
      }
      sink.sound(chunk, due);
    }
  };
  auto thread = spawn(std::move(body));
  if (!thread) return unexpected(thread.error());
  keep(thread_mutex_, thread_, std::move(*thread));
  return {};
}

void ReadingMic::stop() { end(*stop_, thread_mutex_, thread_); }

}  // namespace corvelin::record::sound
