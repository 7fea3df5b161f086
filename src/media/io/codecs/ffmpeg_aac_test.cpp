/*
 * Tests the ADTS helpers on literal bytes and the ffmpeg-backed coders on real and fake children.
 * The helpers are checked for exact fields, headers and frame splitting. A round trip then encodes
 * a sine with two different encoders and decodes both results through the child decoder, and is
 * skipped where ffmpeg isn't found. Shell scripts standing in for ffmpeg bring out the failures: a
 * child that writes garbage, quits early, exits with an error or never exits.
 */
#include "media/io/codecs/ffmpeg_aac.h"

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"
#include "media/io/codecs/avcodec_aac.h"
#include "media/io/ffmpeg/locate.h"

namespace corvelin::av::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(AdtsFields, ReadsTheConfigOrSaysWhyNot) {
  struct Case {
    Bytes config;
    Result<AdtsFields, std::string> expected;
  };
  // Covers the refusals next to the good configs. The order of the checks shows in the short ones,
  // which report their length and not a bad type or index.
  const Case cases[] = {
      {{0x11, 0x90}, AdtsFields{1, 3, 2}},        // AAC-LC, 48 kHz, stereo
      {{0x12, 0x08}, AdtsFields{1, 4, 1}},        // AAC-LC, 44.1 kHz, mono
      {{0x0A, 0x10, 0x00}, AdtsFields{0, 4, 2}},  // AAC Main
      {{}, unexpected(std::string("the AAC config is too short"))},
      {{0x11}, unexpected(std::string("the AAC config is too short"))},
      {{0xF8, 0x00}, unexpected(std::string("the AAC config is too short"))},  // escaped type, no index
      {{0x2B, 0x10}, unexpected(std::string("AAC object type 5 can't go through ADTS"))},
      {{0xF8, 0x01, 0x90}, unexpected(std::string("AAC object type 32 can't go through ADTS"))},
      {{0x17, 0x80, 0x00, 0x00, 0x00},
       unexpected(std::string("an AAC stream at an explicit sample rate can't go through ADTS"))},
      {{0x01, 0x90}, unexpected(std::string("AAC object type 0 can't go through ADTS"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.config));
    EXPECT_EQ(adts_fields(c.config), c.expected);
  }
}

TEST(AdtsFields, FrequencyTableAndHeaderBytes) {
  const std::uint32_t rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                 22050, 16000, 12000, 11025, 8000,  7350};
  // The index has to equal the position in the list, since that number is what goes into the
  // header.
  for (std::uint8_t i = 0; i < 13; ++i) EXPECT_EQ(aac_frequency_index(rates[i]), i);
  EXPECT_EQ(aac_frequency_index(50000), std::nullopt);

  const auto header = adts_header(AdtsFields{1, 3, 2}, 300);  // L = 307
  EXPECT_EQ(header, (std::array<std::uint8_t, 7>{0xFF, 0xF1, 0x4C, 0x80, 0x26, 0x7F, 0xFC}));
  // 8007 >> 11 is 3, which joins the low channel bits (3 << 6) as 0xC3. Seven channels also need
  // their top bit in byte 2: 0x40 | 0x10 | 1 = 0x51.
  const auto long_one = adts_header(AdtsFields{1, 4, 7}, 8000);  // L = 8007: top length bits in byte 3
  EXPECT_EQ(long_one[2], 0x51);
  EXPECT_EQ(long_one[3], 0xC3);
}

TEST(AdtsFrames, SplitsWholeFramesAndStopsOnLostSync) {
  Bytes buffer;
  // A CRC adds two bytes that the header helper doesn't count, so they're passed as payload: 5
  // bytes with a CRC give 5 + 2 + 7 = 14. Setting byte 1 to 0xF0 clears the bit that says there is
  // no CRC.
  const auto append_frame = [&](std::size_t payload, bool crc) {
    auto header = adts_header(AdtsFields{1, 3, 2}, payload + (crc ? 2 : 0));
    if (crc) header[1] = 0xF0;
    buffer.insert(buffer.end(), header.begin(), header.end());
    if (crc) buffer.insert(buffer.end(), {0xAB, 0xCD});
    for (std::size_t i = 0; i < payload; ++i) buffer.push_back(static_cast<std::uint8_t>(i));
  };
  append_frame(10, false);
  append_frame(5, true);
  append_frame(20, false);
  // Leaves 24 of the last frame's 27 bytes, so its header can be read but its payload isn't
  // complete.
  buffer.resize(buffer.size() - 3);  // the last frame is still arriving
  mux::AacPackets packets;
  EXPECT_TRUE(take_adts_frames(buffer, packets));
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].size(), 10u);
  EXPECT_EQ(packets[1].size(), 5u);  // the 9-byte header of a frame with a CRC
  EXPECT_EQ(packets[1][0], 0);
  // The partial frame must still be there, header included, for the next read to complete.
  EXPECT_EQ(buffer.size(), 7u + 17u);

  // Both inputs are eight bytes long because fewer than seven would count as a header still
  // arriving, not as lost sync. The second has a good sync word, so only its length can give it
  // away.
  for (const Bytes& garbage : {Bytes{'g', 'a', 'r', 'b', 'a', 'g', 'e', '!'},
                               Bytes{0xFF, 0xF1, 0x4C, 0x80, 0x00, 0x1F, 0xFC, 0}}) {  // length 0 < header
    Bytes lost = garbage;
    mux::AacPackets none;
    EXPECT_FALSE(take_adts_frames(lost, none));
    EXPECT_TRUE(none.empty());
  }
}

// A stand-in for ffmpeg: a shell script.
std::filesystem::path fake_ffmpeg(const ScratchHome& scratch, const std::string& name, const std::string& body) {
  const auto path = scratch.root() / name;
  // The temporary stream closes at the end of this statement. A script still open for writing
  // could be refused when it's run.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(FfmpegAac, RefusesWithoutARateOrAnExecutable) {
  // An executable is given here, so the rate is the reason left for refusing.
  const auto no_rate = FfmpegAacEncoder::create(50000, 2, 128000, std::filesystem::path("/bin/true"));
  ASSERT_FALSE(no_rate);
  EXPECT_EQ(no_rate.error(), "AAC can't be written at 50000 Hz");
  const auto no_encoder = FfmpegAacEncoder::create(48000, 2, 128000, std::nullopt);
  ASSERT_FALSE(no_encoder);
  EXPECT_EQ(no_encoder.error(), "there's no AAC encoder here (no ffmpeg)");
  const Bytes config = {0x11, 0x90};
  const auto no_decoder = FfmpegAac::create(config, 48000, 2, std::nullopt);
  ASSERT_FALSE(no_decoder);
  EXPECT_EQ(no_decoder.error(), "there's no AAC decoder here (no ffmpeg)");
  // The config is bad and the executable is missing too; the config must be the one reported.
  const auto bad_config = FfmpegAac::create(Bytes{0x11}, 48000, 2, std::nullopt);
  ASSERT_FALSE(bad_config);
  EXPECT_EQ(bad_config.error(), "the AAC config is too short");
  // The path is given but can't be run, so the failure comes from starting the child and carries
  // the system's own text.
  const auto missing = FfmpegAac::create(config, 48000, 2, std::filesystem::path("/nonexistent/ffmpeg"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "ffmpeg didn't start: No such file or directory");
}

TEST(FfmpegAac, AnEnvironmentWithoutFfmpegHasNoCoders) {
  // A copy in one of these folders would be found whatever `PATH` says, and the test couldn't hide
  // it.
  if (ffmpeg::is_executable_file("/usr/local/bin/ffmpeg") || ffmpeg::is_executable_file("/opt/homebrew/bin/ffmpeg"))
    GTEST_SKIP() << "this machine has ffmpeg in a fixed folder";
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, whose lookup hasn't happened yet
  // The environment is changed inside the death test's own process, so the other tests keep
  // theirs. Exit code 0 stands for both coders being refused, and the pattern then checks both
  // messages on the error output.
  EXPECT_EXIT(
      {
        ::setenv("PATH", "/nonexistent", 1);
        ::setenv("HOME", "/nonexistent", 1);
        ::unsetenv("SV_ENGINE_FFMPEG");
        const auto encoder = FfmpegAacEncoder::create(48000, 2, 128000);
        const auto decoder = FfmpegAac::create(Bytes{0x11, 0x90}, 48000, 2);
        std::fprintf(stderr, "%s|%s\n", encoder.error().c_str(), decoder.error().c_str());
        std::exit(encoder || decoder ? 1 : 0);
      },
      ::testing::ExitedWithCode(0),
      "there's no AAC encoder here \\(no ffmpeg\\)\\|there's no AAC decoder here \\(no ffmpeg\\)");
}

// The right channel is the left one negated, so swapped channels would show up as a large error,
// which two equal channels would hide.
std::vector<float> stereo_sine(std::size_t frames) {
  std::vector<float> samples(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto value = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 48000));
    samples[2 * i] = value;
    samples[2 * i + 1] = -value;
  }
  return samples;
}

TEST(AacEncoders, RoundTripThroughTheChildDecoder) {
  if (!ffmpeg::ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  struct Case {
    const char* name;
    // A factory rather than a ready encoder, so that each one is created inside its own trace and
    // a failure names the case.
    std::function<Result<std::unique_ptr<mux::AacEncoder>, std::string>()> make;
  };
  const Case cases[] = {
      {"in process",
       [] {
         // The result holds a pointer to the concrete encoder; `transform` turns it into the
         // interface pointer and passes an error through untouched.
         return AvcodecAacEncoder::create(48000, 2, 192000).transform([](auto e) {
           return std::unique_ptr<mux::AacEncoder>(std::move(e));
         });
       }},
      {"ffmpeg child",
       [] {
         return FfmpegAacEncoder::create(48000, 2, 192000).transform([](auto e) {
           return std::unique_ptr<mux::AacEncoder>(std::move(e));
         });
       }},
  };
  // One second at 48 kHz.
  const std::size_t frames = 48000;
  const auto input = stereo_sine(frames);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto encoder = c.make();
    ASSERT_TRUE(encoder) << encoder.error();
    // libavcodec's config may add the explicit no-SBR extension after the two bytes the child encoder gives.
    const auto config = (*encoder)->config();
    ASSERT_GE(config.size(), 2u);
    EXPECT_EQ(Bytes(config.begin(), config.begin() + 2), (Bytes{0x11, 0x90}));
    EXPECT_EQ((*encoder)->priming(), 1024u);
    EXPECT_GT((*encoder)->bit_rate(), 0u);
    mux::AacPackets packets;
    // Steps of 700 stereo frames, against 1024 in a packet; the last block has the 400 left over.
    for (std::size_t at = 0; at < input.size(); at += 2 * 700) {  // blocks that don't line up with packets
      const std::size_t count = std::min<std::size_t>(2 * 700, input.size() - at);
      ASSERT_TRUE((*encoder)->encode(std::span(input).subspan(at, count), packets));
    }
    ASSERT_TRUE((*encoder)->finish(packets));
    // The priming, the frames and a tail padded to a whole packet.
    EXPECT_EQ(packets.size(), (frames + 1024 + 1023) / 1024);

    // Both encoders' packets go through the same child decoder, so a difference between the cases
    // comes from the encoder.
    auto decoder = FfmpegAac::create((*encoder)->config(), 48000, 2);
    ASSERT_TRUE(decoder) << decoder.error();
    std::vector<float> decoded;
    for (const auto& packet : packets) ASSERT_TRUE((*decoder)->decode(packet, decoded));
    ASSERT_TRUE((*decoder)->finish(decoded));
    // The decoder keeps the priming and the padding: 48 packets give 1024 stereo frames each,
    // 98304 floats in all.
    ASSERT_EQ(decoded.size(), packets.size() * 1024 * 2);
    double error = 0, energy = 0;
    for (std::size_t i = 0; i < frames * 2; ++i) {
      // Skips the 1024 priming frames, two floats each, to line the output up with the input.
      const double difference = decoded[1024 * 2 + i] - input[i];
      error += difference * difference;
      energy += static_cast<double>(input[i]) * input[i];
    }
    // The error is measured against the signal's own energy, since AAC is lossy and exact samples
    // can't be expected. A wrong priming count would shift the two sines apart and push the ratio
    // up.
    EXPECT_LT(error / energy, 1e-3) << "the priming is " << (*encoder)->priming() << " frames";
  }
}

TEST(AacEncoders, AnEncoderNeverFedAppendsNothing) {
  // A bit rate of 0 is passed in, yet the encoder must report a real one below.
  auto encoder = AvcodecAacEncoder::create(44100, 1, 0);
  ASSERT_TRUE(encoder) << encoder.error();
  mux::AacPackets packets;
  // An empty block must neither fail nor count as sound; otherwise finishing would give packets of
  // priming and padding.
  ASSERT_TRUE((*encoder)->encode({}, packets));
  ASSERT_TRUE((*encoder)->finish(packets));
  EXPECT_TRUE(packets.empty());
  EXPECT_EQ(adts_fields((*encoder)->config()), (AdtsFields{1, 4, 1}));
  EXPECT_GT((*encoder)->bit_rate(), 0u);
  // No channels is refused at creation.
  EXPECT_FALSE(AvcodecAacEncoder::create(48000, 0, 128000));
}

TEST(FfmpegAac, ChildrenThatMisbehave) {
  ScratchHome scratch("ffmpeg-aac-child");
  // 32768 floats are 131072 bytes, more than a Linux pipe holds by default, so a write can't
  // finish unless the child reads.
  const std::vector<float> block(2 * 16384, 0.25f);
  const auto write_until_refused = [&](mux::AacEncoder& encoder) -> std::string {
    mux::AacPackets packets;
    // The bound turns a child that is never refused into a failed comparison instead of an endless
    // loop. Several attempts may pass first, since the refusal comes only once the child is gone.
    for (int attempt = 0; attempt < 2000; ++attempt)
      if (auto written = encoder.encode(block, packets); !written) return written.error();
    return "never refused";
  };
  {
    // Garbage on the output: the reader ends the child, so writing fails rather than blocking for ever.
    auto encoder = FfmpegAacEncoder::create(48000, 2, 128000, fake_ffmpeg(scratch, "garbage", "exec yes garbage"));
    // `exec` puts `yes` in place of the shell under the same process id, so the reader's kill hits
    // the program that holds the pipes.
    ASSERT_TRUE(encoder) << encoder.error();
    EXPECT_EQ(write_until_refused(**encoder), "ffmpeg stopped reading: Broken pipe");
    mux::AacPackets packets;
    const auto finished = (*encoder)->finish(packets);
    ASSERT_FALSE(finished);
    // A killed child counts as an unsuccessful exit. It wrote no error text, so nothing follows
    // the colon.
    EXPECT_EQ(finished.error(), "ffmpeg couldn't encode the sound: ");
  }
  {
    // Exits at once without a word.
    auto encoder = FfmpegAacEncoder::create(48000, 2, 128000, fake_ffmpeg(scratch, "quits", "exit 0"));
    ASSERT_TRUE(encoder) << encoder.error();
    EXPECT_EQ(write_until_refused(**encoder), "ffmpeg stopped reading: Broken pipe");
    mux::AacPackets packets;
    // The exit code decides: 0 is a success even after refused writes and with no packets at all.
    EXPECT_TRUE((*encoder)->finish(packets));
    EXPECT_TRUE(packets.empty());
  }
  {
    // The script reads to the end of its input before failing, so it's the exit code 3, and not a
    // refused write, that gets reported.
    auto decoder = FfmpegAac::create(
        Bytes{0x11, 0x90}, 48000, 2,
        fake_ffmpeg(scratch, "fails", "cat >/dev/null\nprintf '  \\n bad input: nothing decoded\\n\\n' >&2\nexit 3"));
    ASSERT_TRUE(decoder) << decoder.error();
    std::vector<float> output;
    // 100 bytes and a 7-byte header stay far below the gathering threshold, so this call only
    // stores them and `finish` does the writing.
    ASSERT_TRUE((*decoder)->decode(Bytes(100, 0x21), output));
    const auto finished = (*decoder)->finish(output);
    ASSERT_FALSE(finished);
    // The blank space and line breaks around the child's message are trimmed off.
    EXPECT_EQ(finished.error(), "ffmpeg couldn't decode the sound: bad input: nothing decoded");
  }
  {
    // Dropping a coder whose child never reads nor exits neither blocks nor leaves the child behind.
    auto decoder = FfmpegAac::create(Bytes{0x11, 0x90}, 48000, 2, fake_ffmpeg(scratch, "sleeps", "exec sleep 600"));
    // The decoder is destroyed at the end of this block. Without the kill there, joining the
    // threads would last as long as the 600-second sleep.
    ASSERT_TRUE(decoder);
  }
}

}  // namespace
}  // namespace corvelin::av::audio
