/*
 * Checks the reader against a scripted back end, and finally against real media files. Fake
 * supplies the facts, an optional opening error and the items of the stream, and records the
 * request and the number of cancels. Each test sets those fields, opens a reader through open_with
 * and compares what comes out. The last test uses open instead, so its back end is the one the
 * process has selected.
 */
#include "media/sound/decode/audio_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "core/testing/checkout.h"

namespace corvelin::av::audio {
namespace {

// A stream that hands out scripted items, then the end.
class ScriptedStream : public AudioStream {
 public:
  // The counter belongs to the test and must outlive the stream.
  ScriptedStream(std::deque<StreamItem> items, int* cancels) : items_(std::move(items)), cancels_(cancels) {}
  StreamItem next() override {
    if (items_.empty()) return EndOfStream{};
    StreamItem item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  void cancel() override {
    ++*cancels_;
    // Dropping the remaining items makes a cancelled stream report its end at once.
    items_.clear();
  }

 private:
  std::deque<StreamItem> items_;
  int* cancels_;
};

// The functions from backend capture this, so a Fake must stay in place and outlive its readers.
// Fields are read when a reader opens, which lets a test change them between two openings.
struct Fake {
  Result<SoundFileFacts, AudioError> facts = SoundFileFacts{};
  std::optional<AudioError> open_error;
  std::deque<StreamItem> items;
  ReadRequest asked;
  int cancels = 0;

  SoundBackend backend() {
    return SoundBackend{[this](const std::filesystem::path&) { return facts; },
                        [this](const std::filesystem::path&,
                               const ReadRequest& request) -> Result<std::unique_ptr<AudioStream>, AudioError> {
                          asked = request;
                          if (open_error) return unexpected(*open_error);
                          // The items are copied, so a second reader from the same Fake starts the
                          // script afresh.
                          return std::unique_ptr<AudioStream>(std::make_unique<ScriptedStream>(items, &cancels));
                        }};
  }
};

// The sample count and the claimed frame count are independent, so a test can make them disagree.
AudioChunk chunk(std::size_t samples, std::uint64_t frames, std::int64_t at = 0) {
  return AudioChunk{std::vector<float>(samples, 0.5f), MediaTime{at, 48'000, true}, frames};
}

TEST(AudioReader, RateChannelsAndLayoutFollowTheRequestThenTheFileThenTheDefaults) {
  struct Case {
    SoundFileFacts facts;
    std::optional<double> rate;
    std::optional<std::uint32_t> channels;
    double want_rate;
    std::uint32_t want_channels;
    bool exact;
  };
  // The rows go from nothing known, through the file's values, to the caller's. Zero channels is
  // raised to one and still counts as an exact layout, as it is not above two; five channels are
  // passed on but are not exact.
  const std::vector<Case> cases = {
      {{}, std::nullopt, std::nullopt, 48'000, 2, false},
      {{44'100.0, 1u, 3}, std::nullopt, std::nullopt, 44'100, 1, false},
      {{44'100.0, 6u, 3}, 16'000.0, 2u, 16'000, 2, true},
      {{}, std::nullopt, 0u, 48'000, 1, true},
      {{}, std::nullopt, 5u, 48'000, 5, false},
  };
  for (const Case& c : cases) {
    Fake fake;
    fake.facts = c.facts;
    auto reader = AudioReader::open_with(fake.backend(), "/m/a.wav", c.rate, c.channels, std::nullopt);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->sample_rate(), c.want_rate);
    EXPECT_EQ(reader->channels(), c.want_channels);
    EXPECT_EQ(fake.asked.sample_rate, c.want_rate);
    EXPECT_EQ(fake.asked.channels, c.want_channels);
    EXPECT_EQ(fake.asked.exact_layout, c.exact);
    EXPECT_TRUE(fake.asked.precise);
    EXPECT_FALSE(reader->finished());
  }
}

TEST(AudioReader, DurationIsTheRangesLengthElseTheFiles) {
  Fake fake;
  fake.facts = SoundFileFacts{48'000.0, 2u, 1.5};
  // The range starts one second before zero, so its length of 10 s differs from its end at 9 s and
  // the test can tell which one is used.
  const TimeRange range{Time{-Time::per_second}, Time{10 * Time::per_second}};
  auto ranged = AudioReader::open_with(fake.backend(), "a.wav", std::nullopt, std::nullopt, range);
  ASSERT_TRUE(ranged);
  EXPECT_EQ(ranged->duration(), 10.0);
  EXPECT_EQ(fake.asked.range, range);
  auto whole = AudioReader::open_with(fake.backend(), "a.wav", std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(whole->duration(), 1.5);
  fake.facts = SoundFileFacts{std::nullopt, std::nullopt, std::nan("")};
  // NaN never equals itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(
      AudioReader::open_with(fake.backend(), "a.wav", std::nullopt, std::nullopt, std::nullopt)->duration()));
}

TEST(AudioReader, OpeningErrorsBecomeMediaErrorsNamingTheFile) {
  using E = AudioError;
  struct Case {
    bool at_facts;
    AudioError error;
    MediaError want;
  };
  // The flag says which step fails. Missing and unreadable sound give the same error in both
  // steps, while "bad table" is a plain failure from the facts and an unreadable file from the
  // stream.
  const std::vector<Case> cases = {
      {true, E{E::NoAudio{}}, MediaError::not_applicable("talk.mov has no audio")},
      {false, E{E::NoAudio{}}, MediaError::not_applicable("talk.mov has no audio")},
      {true, E{E::NotReadable{}}, MediaError::failed("Can't read the audio of talk.mov")},
      {false, E{E::NotReadable{}}, MediaError::failed("Can't read the audio of talk.mov")},
      {true, E{E::Undecodable{"bad table"}}, MediaError::failed("bad table")},
      {true, E{E::Failed{"gone"}}, MediaError::failed("gone")},
      {false, E{E::Undecodable{"bad table"}}, MediaError::unreadable("talk.mov", "bad table")},
      {false, E{E::Undecodable{""}}, MediaError::unreadable("talk.mov", "the audio can't be decoded")},
      {false, E{E::Failed{"gone"}}, MediaError::failed("gone")},
  };
  for (const Case& c : cases) {
    Fake fake;
    // A facts error ends the opening before a stream is asked for, so each row sets just one of
    // the two.
    if (c.at_facts)
      fake.facts = unexpected(c.error);
    else
      fake.open_error = c.error;
    auto reader = AudioReader::open_with(fake.backend(), "/takes/talk.mov", std::nullopt, std::nullopt, std::nullopt);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error(), c.want) << debug_text(reader.error());
  }
  Fake fake;
  fake.open_error = E{E::Undecodable{""}};
  auto reader = AudioReader::open_with(fake.backend(), "/takes/talk.mov", std::nullopt, std::nullopt, std::nullopt);
  // Checks the sentence as the user sees it, which comparing error values would not show.
  EXPECT_EQ(reader.error().text(), "Can't read talk.mov: the audio can't be decoded");
}

TEST(AudioReader, SlicesKeepTrailingPartialFramesAndSkipEmptyChunks) {
  Fake fake;
  // With two channels, 9 samples hold 4 whole frames. The first chunk claims 5 and is passed whole
  // with a count of 4; the third claims 3 and is cut to 6 samples; the last is cut from 3 samples
  // to 2. The second has no frames and is dropped.
  fake.items = {chunk(9, 5, 0), chunk(4, 0, 5), chunk(9, 3, 8), chunk(3, 1, 11)};
  auto reader = AudioReader::open_with(fake.backend(), "a.wav", std::nullopt, 2u, std::nullopt);
  ASSERT_TRUE(reader);
  std::vector<std::pair<std::size_t, std::uint64_t>> seen;
  std::vector<std::int64_t> times;
  const auto record = [&](std::span<const float> samples, std::uint64_t frames,
                          MediaTime time) -> Result<void, MediaError> {
    seen.emplace_back(samples.size(), frames);
    times.push_back(time.value);
    return {};
  };
  // Four calls succeed though the consumer runs only three times: a dropped chunk still returns
  // true, so a loop over next doesn't stop early.
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(reader->next(record).value());
  EXPECT_FALSE(reader->next(record).value());
  const std::vector<std::pair<std::size_t, std::uint64_t>> want = {{9, 4}, {6, 3}, {2, 1}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(times, (std::vector<std::int64_t>{0, 8, 11}));
}

TEST(AudioReader, ReadFailuresAndConsumerFailuresReachTheCallerAndReadingGoesOn) {
  Fake fake;
  // The empty message stands for a failure without a reason, which the reader has to word itself.
  fake.items = {std::string(), std::string("bad packet"), chunk(2, 1), chunk(2, 1)};
  auto reader = AudioReader::open_with(fake.backend(), "a.wav", std::nullopt, 2u, std::nullopt);
  ASSERT_TRUE(reader);
  const auto accept = [](std::span<const float>, std::uint64_t, MediaTime) -> Result<void, MediaError> { return {}; };
  const auto refuse = [](std::span<const float>, std::uint64_t, MediaTime) -> Result<void, MediaError> {
    return unexpected(MediaError::failed("full"));
  };
  EXPECT_EQ(reader->next(accept).error(), MediaError::failed("Audio decoding failed: unknown error"));
  EXPECT_EQ(reader->next(accept).error(), MediaError::failed("Audio decoding failed: bad packet"));
  // A refused chunk is already off the stream, so the next call gets the second chunk and the one
  // after that finds the end.
  EXPECT_EQ(reader->next(refuse).error(), MediaError::failed("full"));
  EXPECT_TRUE(reader->next(accept).value());
  EXPECT_FALSE(reader->next(accept).value());
}

TEST(AudioReader, CancelEndsTheReaderOnce) {
  Fake fake;
  fake.items = {chunk(2, 1), chunk(2, 1)};
  auto reader = AudioReader::open_with(fake.backend(), "a.wav", std::nullopt, 2u, std::nullopt);
  ASSERT_TRUE(reader);
  int calls = 0;
  const auto count = [&](std::span<const float>, std::uint64_t, MediaTime) -> Result<void, MediaError> {
    ++calls;
    return {};
  };
  reader->cancel();
  // The second call must not reach the stream, hence a count of exactly one below.
  reader->cancel();
  EXPECT_TRUE(reader->finished());
  EXPECT_EQ(fake.cancels, 1);
  // Two chunks were waiting, yet none may reach the consumer after a cancel.
  EXPECT_FALSE(reader->next(count).value());
  EXPECT_EQ(calls, 0);
}

const std::string kMedia = checkout::testdata().string() + "/media/";

TEST(AudioReader, ReadsFilesThroughThePlatformReader) {
  auto silent = AudioReader::open(kMedia + "frame_index_h264.mp4");
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error(), MediaError::not_applicable("frame_index_h264.mp4 has no audio"));
  // A file that doesn't exist is reported like one without sound, not as a read failure.
  EXPECT_EQ(AudioReader::open(kMedia + "missing.wav").error(), MediaError::not_applicable("missing.wav has no audio"));

  // Asking for one channel makes samples and frames equal in number, which the consumer below
  // checks on every chunk.
  auto reader = AudioReader::open(kMedia + "sound_s24.wav", 16'000.0, 1u);
  ASSERT_TRUE(reader);
  std::uint64_t frames = 0;
  while (true) {
    auto more =
        reader->next([&](std::span<const float> samples, std::uint64_t n, MediaTime) -> Result<void, MediaError> {
          EXPECT_EQ(samples.size(), n);
          frames += n;
          return {};
        });
    ASSERT_TRUE(more);
    // False marks the end of the stream; a failure would already have stopped the test at the
    // assertion above.
    if (!*more) break;
  }
  // The total may differ from the stated duration by two frames, 0.125 ms at 16 kHz, which leaves
  // room for rounding in the rate conversion.
  EXPECT_NEAR(static_cast<double>(frames), reader->duration() * 16'000, 2);
}

}  // namespace
}  // namespace corvelin::av::audio
