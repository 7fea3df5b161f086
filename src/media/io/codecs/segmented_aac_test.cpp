#include "media/io/codecs/segmented_aac.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include "media/io/codecs/ffmpeg_aac.h"
#include "media/io/ffmpeg/locate.h"

namespace corvelin::av::audio {
namespace {

constexpr std::uint64_t kFrame = SegmentedAacEncoder::kFrame;

// A stand-in for AAC that codes only where each packet lies: packet j of an encoder's output spans its input
// frames [(j - 1) * 1024, (j + 1) * 1024), as the priming and the overlapping transform make it, and carries the
// first channel's value at both ends of that span (-1 outside the input). Fed frames whose value is their number
// in the whole sound, each packet says which frames it coded; the packets count as AAC's do.
class WindowCoder final : public mux::AacEncoder {
 public:
  struct Census {
    std::atomic<int> made{0};
    std::atomic<int> open{0};  // made and not yet finished
    std::atomic<int> most_open{0};
    int fail_encoding_of = -1;  // the encoder, by the order made, whose encoding fails
  };

  WindowCoder(std::uint32_t channels, Census& census) : channels_(channels), census_(census), number_(census.made++) {
    const int open = ++census_.open;
    for (int most = census_.most_open; open > most && !census_.most_open.compare_exchange_weak(most, open);) {
    }
  }
  ~WindowCoder() override {
    if (!finished_) --census_.open;
  }

  Result<void, std::string> encode(std::span<const float> samples, mux::AacPackets& packets) override {
    if (number_ == census_.fail_encoding_of) return unexpected(std::string("the encoder broke"));
    for (std::size_t i = 0; i < samples.size(); i += channels_) seen_.push_back(samples[i]);
    // A little time a block, so that pieces overlap as real encoders do.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    while ((next_ + 1) * kFrame <= seen_.size()) packets.push_back(packet(next_++));
    return {};
  }

  Result<void, std::string> finish(mux::AacPackets& packets) override {
    const std::uint64_t count = seen_.empty() ? 0 : (seen_.size() + kFrame + kFrame - 1) / kFrame;
    while (next_ < count) packets.push_back(packet(next_++));
    if (!finished_) --census_.open;
    finished_ = true;
    return {};
  }

  std::vector<std::uint8_t> config() const override { return {0x11, 0x90}; }
  std::uint32_t priming() const override { return 1024; }
  std::uint32_t bit_rate() const override { return 320000; }

 private:
  float at(std::int64_t frame) const {
    return frame < 0 || frame >= static_cast<std::int64_t>(seen_.size()) ? -1.0f
                                                                         : seen_[static_cast<std::size_t>(frame)];
  }
  std::vector<std::uint8_t> packet(std::uint64_t j) const {
    const auto first = static_cast<std::int64_t>(j * kFrame) - static_cast<std::int64_t>(kFrame);
    const float ends[2] = {at(first), at(first + 2 * static_cast<std::int64_t>(kFrame) - 1)};
    std::vector<std::uint8_t> bytes(sizeof ends);
    std::memcpy(bytes.data(), ends, sizeof ends);
    return bytes;
  }

  std::uint32_t channels_;
  Census& census_;
  int number_;
  std::vector<float> seen_;
  std::uint64_t next_ = 0;
  bool finished_ = false;
};

// Frames numbered from 0, on every channel.
std::vector<float> numbered(std::uint64_t frames, std::uint32_t channels) {
  std::vector<float> samples(frames * channels);
  for (std::uint64_t i = 0; i < frames; ++i)
    for (std::uint32_t c = 0; c < channels; ++c) samples[i * channels + c] = static_cast<float>(i);
  return samples;
}

Result<void, std::string> encode_in_blocks(mux::AacEncoder& encoder, const std::vector<float>& samples,
                                           std::size_t block, mux::AacPackets& packets) {
  for (std::size_t at = 0; at < samples.size(); at += block) {
    auto done = encoder.encode(std::span(samples).subspan(at, std::min(block, samples.size() - at)), packets);
    if (!done) return done;
  }
  return {};
}

TEST(SegmentedAac, PiecesWhereTheyPayAndNowhereElse) {
  EXPECT_EQ(aac_piece_frames(600'000, 1), std::nullopt);       // one lane
  EXPECT_EQ(aac_piece_frames(150'000, 4), std::nullopt);       // under four seconds
  EXPECT_EQ(aac_piece_frames(480'000, 3), 157 * kFrame);       // ten seconds: a third each
  EXPECT_EQ(aac_piece_frames(200'000, 4), 96 * kFrame);        // two seconds at the least
  EXPECT_EQ(aac_piece_frames(48'000 * 600, 3), 384 * kFrame);  // eight at the most
}

// Joined, the pieces' packets are those one encoder gives, whatever the length of the sound (within a piece, in
// a piece's lead-in or tail, on a cut) and however it comes in; no more pieces encode at once than the lanes.
TEST(SegmentedAac, JoinedPacketsAreOneEncodersPackets) {
  constexpr std::uint64_t piece = 16 * kFrame;
  constexpr std::uint32_t channels = 2;
  const std::uint64_t totals[] = {0,
                                  100,
                                  piece - 1,
                                  piece + SegmentedAacEncoder::kTail - 5,  // ends in the second piece's first frames
                                  2 * piece - SegmentedAacEncoder::kLeadIn + 7,  // in the third piece's lead-in only
                                  3 * piece,                                     // on a cut
                                  7 * piece + 3333};
  const std::size_t blocks[] = {997, 4096, 50'000};
  for (const std::uint64_t total : totals) {
    const std::vector<float> sound = numbered(total, channels);
    WindowCoder::Census alone;
    WindowCoder one(channels, alone);
    mux::AacPackets expected;
    ASSERT_TRUE(encode_in_blocks(one, sound, 4096 * channels, expected));
    ASSERT_TRUE(one.finish(expected));
    for (const std::size_t block : blocks) {
      SCOPED_TRACE(::testing::Message() << total << " frames in blocks of " << block);
      WindowCoder::Census census;
      auto encoder =
          SegmentedAacEncoder::create(channels, piece, 2, [&]() -> SegmentedAacEncoder::Factory::result_type {
            return std::unique_ptr<mux::AacEncoder>(std::make_unique<WindowCoder>(channels, census));
          });
      ASSERT_TRUE(encoder) << encoder.error();
      mux::AacPackets packets;
      ASSERT_TRUE(encode_in_blocks(**encoder, sound, block * channels, packets));
      const std::size_t before_the_end = packets.size();
      ASSERT_TRUE((*encoder)->finish(packets));
      EXPECT_EQ(packets, expected);
      EXPECT_LE(census.most_open, 2);
      if (total > 4 * piece) {
        EXPECT_GT(before_the_end, 0u) << "packets wait for the end";
      }
      EXPECT_EQ((*encoder)->priming(), 1024u);
      EXPECT_EQ((*encoder)->config(), (std::vector<std::uint8_t>{0x11, 0x90}));
    }
  }
}

TEST(SegmentedAac, APieceThatFailsFailsTheEncoding) {
  constexpr std::uint64_t piece = 16 * kFrame;
  const std::vector<float> sound = numbered(6 * piece, 2);
  struct Case {
    const char* name;
    int fail_making = -1;  // the encoder, by the order made, that can't be made
    int fail_encoding = -1;
    std::string error;
  };
  const Case cases[] = {
      {"the first encoder can't be made", 0, -1, "no encoder here"},
      {"a later encoder can't be made", 2, -1, "no encoder here"},
      {"an encoder breaks", -1, 1, "the encoder broke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowCoder::Census census;
    census.fail_encoding_of = c.fail_encoding;
    int making = 0;
    auto encoder = SegmentedAacEncoder::create(2, piece, 3, [&]() -> SegmentedAacEncoder::Factory::result_type {
      if (making++ == c.fail_making) return unexpected(std::string("no encoder here"));
      return std::unique_ptr<mux::AacEncoder>(std::make_unique<WindowCoder>(2, census));
    });
    if (c.fail_making == 0) {
      ASSERT_FALSE(encoder);
      EXPECT_EQ(encoder.error(), c.error);
      continue;
    }
    ASSERT_TRUE(encoder) << encoder.error();
    mux::AacPackets packets;
    auto encoded = encode_in_blocks(**encoder, sound, 4096, packets);
    auto finished = (*encoder)->finish(packets);
    ASSERT_FALSE(encoded && finished);
    EXPECT_EQ(encoded ? finished.error() : encoded.error(), c.error);
  }
  EXPECT_FALSE(
      SegmentedAacEncoder::create(2, 16 * kFrame + 1, 3, [] { return SegmentedAacEncoder::Factory::result_type{}; }));
  EXPECT_FALSE(
      SegmentedAacEncoder::create(2, 16 * kFrame, 1, [] { return SegmentedAacEncoder::Factory::result_type{}; }));
}

// Something like a voice at `gain`: a gliding, wavering pitch with its harmonics, in syllables with soft edges,
// and a tone that starts hard at `hard_onset` (a transient, where the encoder switches to short blocks).
std::vector<float> voice(std::uint64_t frames, double gain, std::uint64_t hard_onset) {
  std::vector<float> samples(frames * 2);
  double phase = 0;
  for (std::uint64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / 48'000;
    const double pitch =
        150 + 40 * std::sin(2 * std::numbers::pi * 0.3 * t) + 3 * std::sin(2 * std::numbers::pi * 5.5 * t);
    phase += 2 * std::numbers::pi * pitch / 48'000;
    double value = 0;
    for (int h = 1; h <= 12; ++h) value += std::sin(h * phase) / h * (h == 3 || h == 4 ? 1.8 : 1.0);
    const double syllable = std::fmod(t, 0.37) / 0.37;
    const double envelope = syllable < 0.85 ? std::pow(std::sin(std::numbers::pi * syllable / 0.85), 2) : 0.0;
    double left = gain * 0.18 * value * envelope;
    if (i >= hard_onset && i < hard_onset + 9'600) left += gain * 0.3 * std::sin(2 * std::numbers::pi * 1'000 * t);
    samples[2 * i] = static_cast<float>(left);
    samples[2 * i + 1] = static_cast<float>(gain * 0.12 * value * envelope);
  }
  return samples;
}

std::vector<float> decoded(const std::vector<std::uint8_t>& config, const mux::AacPackets& packets) {
  std::vector<float> out;
  auto decoder = FfmpegAac::create(config, 48'000, 2);
  EXPECT_TRUE(decoder) << decoder.error();
  if (!decoder) return out;
  for (const auto& packet : packets) EXPECT_TRUE((*decoder)->decode(packet, out));
  EXPECT_TRUE((*decoder)->finish(out));
  return out;
}

// The null test: the joined track, decoded by ffmpeg, less one whole encoding of the same sound, decoded alike,
// leaves under -60 dBFS at every cut (pieces with a lead-in of two packets leave -55 to -58). The voice is at a
// level where the encoder has the bits it wants: a louder one runs it short, and then each piece's rate control,
// which began later than the whole encoding's, makes other choices in loud passages anywhere in the piece (about
// -50 dBFS of difference at a -17 dBFS voice), as any second encoding would, cut or no cut.
TEST(SegmentedAac, TheJoinedTrackHasNoSeam) {
  if (!ffmpeg::ffmpeg()) {
    if (std::getenv("CI")) FAIL() << "no ffmpeg";
    GTEST_SKIP() << "no ffmpeg";
  }
  constexpr std::uint64_t total = 12 * 48'000;
  constexpr unsigned lanes = 4;
  const std::optional<std::uint64_t> piece = aac_piece_frames(total, lanes);
  ASSERT_TRUE(piece);
  const auto child = []() -> SegmentedAacEncoder::Factory::result_type {
    auto made = FfmpegAacEncoder::create(48'000, 2, 320'000);
    if (!made) return unexpected(std::move(made.error()));
    return std::unique_ptr<mux::AacEncoder>(std::move(*made));
  };
  constexpr std::uint64_t kWindow = 5 * kFrame;  // from two packets before a cut to three after
  const std::vector<float> sound = voice(total, 0.5, 2 * *piece - 300);
  auto whole = child();
  ASSERT_TRUE(whole) << whole.error();
  mux::AacPackets one;
  ASSERT_TRUE(encode_in_blocks(**whole, sound, 2 * 4'800, one));
  ASSERT_TRUE((*whole)->finish(one));
  auto pieces = SegmentedAacEncoder::create(2, *piece, lanes, child);
  ASSERT_TRUE(pieces) << pieces.error();
  mux::AacPackets joined;
  ASSERT_TRUE(encode_in_blocks(**pieces, sound, 2 * 4'800, joined));
  ASSERT_TRUE((*pieces)->finish(joined));
  ASSERT_EQ(joined.size(), one.size());
  const auto first_piece = static_cast<std::ptrdiff_t>(*piece / kFrame);
  EXPECT_TRUE(std::equal(joined.begin(), joined.begin() + first_piece, one.begin()));
  EXPECT_NE(joined, one) << "the pieces were never cut";

  const std::vector<float> a = decoded((*whole)->config(), one), b = decoded((*pieces)->config(), joined);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GE(a.size(), total * 2);
  // Decoded, a frame comes out a priming later: the window from two packets before the cut holds its seam.
  const auto residual_dbfs = [&](std::uint64_t from) {
    double sum = 0;
    for (std::uint64_t i = 2 * from; i < 2 * (from + kWindow); ++i) sum += (a[i] - b[i]) * double{a[i] - b[i]};
    return 10 * std::log10(sum / (2.0 * kWindow) + 1e-30);
  };
  for (std::uint64_t cut = *piece; cut < total; cut += *piece)
    EXPECT_LT(residual_dbfs(cut - 2 * kFrame), -60.0) << "at the cut at frame " << cut;
}

}  // namespace
}  // namespace corvelin::av::audio
