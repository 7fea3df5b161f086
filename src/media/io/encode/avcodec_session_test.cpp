/*
 * Encodes small synthetic pictures through real in-process sessions and checks what arrives at the
 * output callback: timing, key frames, format descriptions and, by decoding the samples again, the
 * pictures themselves. Outputs are gathered on the session's encoder thread into shared state, so
 * tests call complete_frames before they read it; that call returns once every queued job has run.
 * The settings helper forbids frame reordering, which lets samples be matched to pictures by
 * index. Further tests cover refused input, waiting when the encoder falls behind, pool reuse, the
 * tuning table by itself, and the functions that choose an encoder or a movie writer.
 */
#include "media/io/encode/avcodec_session.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "media/io/encode/choosers.h"
#include "media/io/encode/ffmpeg_encode.h"
#include "media/io/mux/portable_writer.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av {
namespace {

using quicktime::fourcc;

// A moving gradient, so every picture differs; rows padded by 16 bytes to check strides are honoured.
DecodedFrame picture(std::uint32_t width, std::uint32_t height, PixelLayout layout, int index) {
  DecodedFrame frame;
  frame.width = width;
  frame.height = height;
  frame.layout = layout;
  const std::size_t pad = 16;
  if (layout == PixelLayout::bgra) {
    // At 64x48 a row is 64 * 4 + 16 = 272 bytes and the plane 272 * 48 = 13056. Code that took
    // rows to be packed at 256 bytes would read the zero padding as pixels and skew the picture.
    Plane plane{std::vector<std::uint8_t>((width * 4 + pad) * height), width * 4 + pad};
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < width; ++x) {
        auto* p = plane.data.data() + y * plane.bytes_per_row + x * 4;
        p[0] = static_cast<std::uint8_t>(x * 2 + index * 2);
        p[1] = static_cast<std::uint8_t>(y * 4);
        p[2] = 128;
        // The left half is opaque and the right half is not, so codecs that keep alpha get a plane
        // with real content.
        p[3] = static_cast<std::uint8_t>(x < width / 2 ? 255 : 64);
      }
    frame.planes.push_back(std::move(plane));
  } else {
    Plane luma{std::vector<std::uint8_t>((width + pad) * height), width + pad};
    // Luma stays within 16 to 215, inside video range, so the same bytes are legal for both the
    // video-range and the full-range layout.
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < width; ++x)
        luma.data[y * luma.bytes_per_row + x] = static_cast<std::uint8_t>(16 + (x + y + index * 8) % 200);
    // Chroma is interleaved in pairs at half size, rounded up: a width of 33 gives 2 * 17 + 16 =
    // 50 bytes a row, and a height of 17 gives 9 rows. The value 128 is neutral, so these pictures
    // are grey.
    const std::size_t chroma_row = 2 * ((width + 1) / 2) + pad;
    Plane chroma{std::vector<std::uint8_t>(chroma_row * ((height + 1) / 2), 128), chroma_row};
    frame.planes.push_back(std::move(luma));
    frame.planes.push_back(std::move(chroma));
  }
  return frame;
}

// Written from the encoder thread under the mutex, one thread id for each output. Tests read it
// without the lock, which holds only after complete_frames or invalidate has returned and no more
// frames are queued.
struct Collected {
  std::mutex mutex;
  std::vector<EncoderOutput> outputs;
  std::vector<std::thread::id> threads;
};

// The callback shares ownership of the collector, so the collector lives at least as long as the
// session that may still call it.
OutputCallback collect(const std::shared_ptr<Collected>& into) {
  return std::make_shared<const std::function<void(EncoderOutput)>>([into](EncoderOutput output) {
    const std::lock_guard lock(into->mutex);
    into->outputs.push_back(std::move(output));
    into->threads.push_back(std::this_thread::get_id());
  });
}

// The size is that of the encoder; pictures handed in may differ and are then scaled. With
// reordering off, x264 and x265 run without B-frames or look-ahead and ProRes threads on slices,
// so samples come out in the order the pictures went in.
EncoderSettings settings_for(VideoCodec codec, std::uint32_t width = 64, std::uint32_t height = 48) {
  EncoderSettings settings;
  settings.codec = codec;
  settings.width = width;
  settings.height = height;
  settings.expected_frame_rate = 30;
  settings.max_key_frame_interval = 3;
  settings.allow_frame_reordering = false;
  settings.colour = ColourTagNames::bt709();
  return settings;
}

// Multiplies before dividing, so the rounding of a thirtieth of a second doesn't add up from
// picture to picture. frame_time(1) also serves as the duration.
Time frame_time(int index) { return Time{Time::per_second * index / 30}; }

// The -1 values remain when no picture could be decoded.
struct Decoded {
  int count = 0;
  int pixel_format = -1;
  int first_luma = -1;  // the first picture's top-left luma, in 8-bit steps
};

// Decodes the samples with libavcodec from the sample description alone.
Decoded decode(const std::vector<const EncodedSample*>& samples) {
  // Failures aren't reported separately: no samples or a decoder that won't open gives a count of
  // 0, and a refused packet ends with the count so far. Callers must therefore check the count.
  Decoded decoded;
  if (samples.empty()) return decoded;
  const auto format = samples[0]->portable_format();
  // Any subtype other than these two is taken for ProRes, which covers apcn, apch and ap4h.
  const AVCodecID id = format->subtype == fourcc("avc1")   ? AV_CODEC_ID_H264
                       : format->subtype == fourcc("hvc1") ? AV_CODEC_ID_HEVC
                                                           : AV_CODEC_ID_PRORES;
  const AVCodec* codec = avcodec_find_decoder(id);
  libav::CodecContext context(avcodec_alloc_context3(codec));
  // The length-prefixed samples can't be parsed without this record, which carries the parameter
  // sets and the prefix size. ProRes has no atoms and needs none.
  if (!format->atoms.empty()) {
    const auto& record = format->atoms[0].second;
    // The codec context frees its extradata itself, so the bytes must come from libavutil's
    // allocator. The decoder may read past the end, hence the zeroed padding.
    context->extradata = static_cast<std::uint8_t*>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(context->extradata, record.data(), record.size());
    context->extradata_size = static_cast<int>(record.size());
  }
  context->width = static_cast<int>(format->width);
  context->height = static_cast<int>(format->height);
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return decoded;
  auto frame = libav::make_frame();
  const auto drain = [&] {
    while (avcodec_receive_frame(context.get(), frame.get()) >= 0) {
      if (decoded.count++ == 0) {
        // Deeper formats store each sample in 16 bits. The shift brings 10-bit levels to 8-bit
        // steps: black 64 becomes 16 and white 940 becomes 235.
        const bool deep = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format))->comp[0].depth > 8;
        decoded.first_luma = deep ? reinterpret_cast<const std::uint16_t*>(frame->data[0])[0] >> 2 : frame->data[0][0];
      }
      decoded.pixel_format = frame->format;
      av_frame_unref(frame.get());
    }
  };
  for (const auto* sample : samples) {
    auto packet = libav::make_packet();
    const auto& data = sample->data();
    av_new_packet(packet.get(), static_cast<int>(data.size()));
    std::memcpy(packet->data, data.data(), data.size());
    if (avcodec_send_packet(context.get(), packet.get()) < 0) return decoded;
    // Taking the pictures out after each packet keeps the decoder from refusing the next one
    // because its output is full.
    drain();
  }
  // A null packet ends the stream, and the decoder then gives up the pictures it was still
  // holding.
  avcodec_send_packet(context.get(), nullptr);
  drain();
  return decoded;
}

// The pointers lead into the collector's vector, so they're valid only while it lives and gains no
// outputs. Failures and missing pictures are skipped, and so show up as a smaller count.
std::vector<const EncodedSample*> samples_of(const Collected& collected) {
  std::vector<const EncodedSample*> samples;
  for (const auto& output : collected.outputs)
    if (const auto* sample = std::get_if<EncodedSample>(&output)) samples.push_back(sample);
  return samples;
}

TEST(AvcodecSession, EachCodecEncodesDecodableSamplesWithKeyFramesAndColour) {
  struct Case {
    VideoCodec codec;
    PixelLayout layout;
    std::uint32_t subtype;
    std::uint16_t depth;
    int decoded_format;
  };
  // HEVC with alpha is expected as ap4h because the session encodes it with ProRes 4444. Depth 32
  // marks an alpha channel, described when the input was BGRA and the codec keeps alpha.
  const Case cases[] = {
      {VideoCodec::h264, PixelLayout::video_range_420, fourcc("avc1"), 24, AV_PIX_FMT_YUV420P},
      {VideoCodec::h264, PixelLayout::bgra, fourcc("avc1"), 24, AV_PIX_FMT_YUV420P},
      {VideoCodec::hevc, PixelLayout::full_range_420, fourcc("hvc1"), 24, AV_PIX_FMT_YUV420P},
      {VideoCodec::pro_res422, PixelLayout::video_range_420, fourcc("apcn"), 24, AV_PIX_FMT_YUV422P10LE},
      {VideoCodec::pro_res422_hq, PixelLayout::bgra, fourcc("apch"), 24, AV_PIX_FMT_YUV422P10LE},
      {VideoCodec::pro_res4444, PixelLayout::bgra, fourcc("ap4h"), 32, AV_PIX_FMT_YUVA444P10LE},
      {VideoCodec::hevc_with_alpha, PixelLayout::bgra, fourcc("ap4h"), 32, AV_PIX_FMT_YUVA444P10LE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(word_of(c.codec)) + " layout " + std::to_string(static_cast<int>(c.layout)));
    auto collected = std::make_shared<Collected>();
    auto session = AvcodecSession::create(settings_for(c.codec), collect(collected));
    ASSERT_TRUE(session) << session.error();
    for (int i = 0; i < 7; ++i)
      ASSERT_TRUE((*session)->encode_frame(picture(64, 48, c.layout, i), frame_time(i), frame_time(1)));
    (*session)->complete_frames();

    const auto samples = samples_of(*collected);
    // Fatal, since the checks below index all seven samples.
    ASSERT_EQ(samples.size(), 7u);
    // Judged by the subtype that came out, not the codec asked for: HEVC with alpha arrives as
    // ProRes, where every picture is a key frame.
    const bool inter = c.subtype == fourcc("avc1") || c.subtype == fourcc("hvc1");
    for (const auto& id : collected->threads) EXPECT_NE(id, std::this_thread::get_id());
    const auto format = samples[0]->portable_format();
    EXPECT_EQ(format->subtype, c.subtype);
    EXPECT_EQ(format->depth, c.depth);
    EXPECT_EQ(format->width, 64u);
    ASSERT_TRUE(format->colour);
    EXPECT_EQ(format->colour->primaries, 1);
    EXPECT_EQ(format->colour->matrix, 1);
    // The interval is the longest run: the encoder may also cut at a change of scene.
    int since_key = 0, non_key = 0;
    // With an interval of 3, since_key runs 0, 1, 2, 0, 1, 2, 0 at the longest. An extra key frame
    // only resets it earlier, so the bound of 3 still holds.
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(samples[i]->presentation_time(), frame_time(i));
      EXPECT_EQ(samples[i]->duration(), frame_time(1));
      since_key = samples[i]->is_key() ? 0 : since_key + 1;
      non_key += samples[i]->is_key() ? 0 : 1;
      EXPECT_LT(since_key, 3) << i;
    }
    EXPECT_TRUE(samples[0]->is_key());
    EXPECT_EQ(non_key > 0, inter);
    EXPECT_EQ(format->atoms.size(), inter ? 1u : 0u);
    const auto decoded = decode(samples);
    EXPECT_EQ(decoded.count, 7);
    EXPECT_EQ(decoded.pixel_format, c.decoded_format);
  }
}

// Full-range pictures reach the encoder in video range, whether or not they need another layout.
TEST(AvcodecSession, FullRangePicturesAreEncodedInVideoRange) {
  const VideoCodec codecs[] = {VideoCodec::h264, VideoCodec::hevc, VideoCodec::pro_res422};
  // Full-range black 0 must land on 16 and white 255 on 235, the ends of video-range luma. For
  // H.264 the layout and size already match the encoder's, so the range alone has to trigger the
  // conversion.
  const std::pair<std::uint8_t, int> levels[] = {{0, 16}, {255, 235}};
  for (const VideoCodec codec : codecs) {
    for (const auto& [full, video] : levels) {
      SCOPED_TRACE(std::string(word_of(codec)) + " luma " + std::to_string(full));
      DecodedFrame flat = picture(64, 48, PixelLayout::full_range_420, 0);
      std::fill(flat.planes[0].data.begin(), flat.planes[0].data.end(), full);
      auto collected = std::make_shared<Collected>();
      auto session = AvcodecSession::create(settings_for(codec), collect(collected));
      ASSERT_TRUE(session) << session.error();
      ASSERT_TRUE((*session)->encode_frame(flat, frame_time(0), frame_time(1)));
      (*session)->complete_frames();
      const auto decoded = decode(samples_of(*collected));
      ASSERT_EQ(decoded.count, 1);
      // A flat picture loses little in coding; the tolerance of 2 covers rounding and
      // quantisation.
      EXPECT_NEAR(decoded.first_luma, video, 2);
    }
  }
}

TEST(AvcodecSession, CompletesInvalidatesAndRefusesBadFrames) {
  auto collected = std::make_shared<Collected>();
  auto session = AvcodecSession::create(settings_for(VideoCodec::h264), collect(collected));
  ASSERT_TRUE(session);
  auto& s = **session;
  EXPECT_EQ(s.encoder_name(), "libx264");
  EXPECT_EQ(s.uses_hardware(), false);

  auto short_plane = picture(64, 48, PixelLayout::video_range_420, 0);
  // The plane needs 80 * 48 = 3840 bytes. In the other two bad frames the chroma plane is gone, or
  // rows claim 10 bytes where 64 BGRA pixels take 256. All are refused before anything is queued,
  // so none causes an output.
  short_plane.planes[0].data.resize(100);
  auto no_chroma = picture(64, 48, PixelLayout::video_range_420, 0);
  no_chroma.planes.pop_back();
  auto narrow_rows = picture(64, 48, PixelLayout::bgra, 0);
  narrow_rows.planes[0].bytes_per_row = 10;
  for (const auto* bad : {&short_plane, &no_chroma, &narrow_rows})
    EXPECT_EQ(s.encode_frame(*bad, Time{}, frame_time(1)).error(), kInvalidParameter);

  // Frames after a completion go to a fresh encoder: the session keeps working.
  ASSERT_TRUE(s.encode_frame(picture(64, 48, PixelLayout::video_range_420, 0), frame_time(0), frame_time(1)));
  s.complete_frames();
  ASSERT_TRUE(s.encode_frame(picture(64, 48, PixelLayout::video_range_420, 1), frame_time(1), frame_time(1)));
  s.complete_frames();
  // The encoder is already drained here, so this completion finds nothing to flush and adds no
  // output.
  s.complete_frames();
  EXPECT_EQ(samples_of(*collected).size(), 2u);

  s.invalidate();
  s.invalidate();
  EXPECT_EQ(s.encode_frame(picture(64, 48, PixelLayout::video_range_420, 2), frame_time(2), frame_time(1)).error(),
            kEncoderNotAvailableNow);
  // Must return at once: the encoder thread has ended, and nothing would run a queued drain.
  s.complete_frames();
  // Counts outputs of every kind, so a failure or missing-picture report from the refused calls
  // would show here too.
  EXPECT_EQ(collected->outputs.size(), 2u);
}

// An encoder that falls behind: its first picture's answer is held back, so it takes nothing more until let go.
// A caller that need not keep up with capture then waits once a few pictures are queued, instead of queueing
// every picture of the movie in memory; a real-time caller never waits.
TEST(AvcodecSession, ACallerAheadOfTheEncoderWaitsUnlessInRealTime) {
  for (const bool real_time : {false, true}) {
    SCOPED_TRACE(real_time);
    struct Gate {
      std::mutex mutex;
      std::condition_variable opened;
      bool open = false;
      int answers = 0;
    };
    auto gate = std::make_shared<Gate>();
    // Runs on the encoder thread, so blocking here keeps that thread inside its first job, and the
    // queue stops emptying.
    auto output = std::make_shared<const std::function<void(EncoderOutput)>>([gate](EncoderOutput) {
      std::unique_lock lock(gate->mutex);
      gate->opened.wait(lock, [&] { return gate->open; });
      ++gate->answers;
    });
    EncoderSettings settings = settings_for(VideoCodec::pro_res422);
    settings.real_time = real_time;
    // ProRes on one thread returns each picture at once, so the first one reaches the closed gate
    // before a second leaves the queue. An encoder that held pictures back would take in more and
    // upset the count of 5.
    auto session = AvcodecSession::create(settings, output, 1);
    ASSERT_TRUE(session);
    constexpr int kPictures = 20;
    std::atomic<int> handed = 0;
    std::thread caller([&] {
      for (int i = 0; i < kPictures; ++i) {
        ASSERT_TRUE(
            (*session)->encode_frame(picture(64, 48, PixelLayout::video_range_420, i), frame_time(i), frame_time(1)));
        // Counted after the call returns, so a caller stuck waiting for room isn't included.
        ++handed;
      }
    });
    // One picture in the encoder and four waiting; the next call waits for room.
    const int expected = real_time ? kPictures : 5;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (handed.load() < expected && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Reaching 5 isn't enough: this gives a sixth call time to return if it wrongly could. In real
    // time all 20 are already in, so there's nothing more to wait for.
    if (!real_time) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Must not be fatal: returning here would destroy a joinable thread and leave the gate shut
    // with the encoder thread waiting on it.
    EXPECT_EQ(handed.load(), expected);
    {
      const std::lock_guard lock(gate->mutex);
      gate->open = true;
    }
    gate->opened.notify_all();
    // Joined first, so that all 20 pictures are queued ahead of the drain that complete_frames
    // adds.
    caller.join();
    (*session)->complete_frames();
    // Taken only after completion, because the callback needs this mutex for each answer that
    // complete_frames waits for.
    const std::lock_guard lock(gate->mutex);
    EXPECT_EQ(gate->answers, kPictures);
  }
}

TEST(AvcodecSession, ForcedKeyFrameSurvivesAFailedEncode) {
  auto collected = std::make_shared<Collected>();
  auto settings = settings_for(VideoCodec::h264);
  // Long enough that no key frame falls due by interval within these few pictures.
  settings.max_key_frame_interval = 100;
  auto session = AvcodecSession::create(settings, collect(collected));
  ASSERT_TRUE(session);
  auto& s = **session;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(s.encode_frame(picture(64, 48, PixelLayout::video_range_420, i), frame_time(i), frame_time(1)));
  s.force_key_frame();
  auto bad = picture(64, 48, PixelLayout::video_range_420, 3);
  bad.planes.pop_back();
  // Refused by the plane check, before submit takes the key-frame request, so the request stays
  // for the next good picture.
  EXPECT_FALSE(s.encode_frame(bad, frame_time(3), frame_time(1)));
  ASSERT_TRUE(s.encode_frame(picture(64, 48, PixelLayout::video_range_420, 4), frame_time(4), frame_time(1)));
  ASSERT_TRUE(s.encode_frame(picture(64, 48, PixelLayout::video_range_420, 5), frame_time(5), frame_time(1)));
  s.complete_frames();
  const auto samples = samples_of(*collected);
  ASSERT_EQ(samples.size(), 5u);
  // The refused picture leaves no sample, so the fourth entry is picture 4, the first accepted
  // after the request.
  const bool expected[] = {true, false, false, true, false};
  for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(samples[i]->is_key(), expected[i]) << i;
}

TEST(AvcodecSession, SizeOrLayoutChangeMakesANewPoolAndStillEncodes) {
  auto collected = std::make_shared<Collected>();
  auto session = AvcodecSession::create(settings_for(VideoCodec::hevc), collect(collected));
  ASSERT_TRUE(session);
  auto& s = **session;
  ASSERT_TRUE(s.encode_frame(picture(64, 48, PixelLayout::video_range_420, 0), frame_time(0), frame_time(1)));
  // Holding this pointer keeps the first pool alive, so a later pool can't reuse its address and
  // compare equal by chance.
  const auto first = s.pool_for_testing();
  ASSERT_TRUE(s.encode_frame(picture(64, 48, PixelLayout::video_range_420, 1), frame_time(1), frame_time(1)));
  EXPECT_EQ(s.pool_for_testing(), first);
  // Odd sizes are fine for input: the encoder stays at 64x48 and the picture is scaled to it. Only
  // the pool follows the size of the input.
  ASSERT_TRUE(s.encode_frame(picture(33, 17, PixelLayout::video_range_420, 2), frame_time(2), frame_time(1)));
  EXPECT_NE(s.pool_for_testing(), first);
  EXPECT_EQ(s.pool_for_testing()->width(), 33);
  ASSERT_TRUE(s.encode_frame(picture(33, 17, PixelLayout::bgra, 3), frame_time(3), frame_time(1)));
  EXPECT_EQ(s.pool_for_testing()->layout(), PixelLayout::bgra);
  s.complete_frames();
  EXPECT_EQ(decode(samples_of(*collected)).count, 4);
}

TEST(AvcodecSession, SettingsTheEncoderRefusesAreAStatus) {
  auto output = std::make_shared<const std::function<void(EncoderOutput)>>([](EncoderOutput) {});
  auto zero = settings_for(VideoCodec::h264, 0, 48);
  EXPECT_EQ(AvcodecSession::create(zero, output).error(), kInvalidParameter);
  auto odd = settings_for(VideoCodec::h264, 63, 47);  // 4:2:0 needs even sizes
  EXPECT_EQ(AvcodecSession::create(odd, output).error(), kInvalidParameter);
  auto no_rate = settings_for(VideoCodec::hevc);
  // A rate of 0 counts as none given, so the session opens with the encoder's own rate control.
  no_rate.average_bit_rate = 0;
  EXPECT_TRUE(AvcodecSession::create(no_rate, output));
}

TEST(EncoderTuning, TheSettingsTable) {
  struct Case {
    VideoCodec codec;
    bool real_time;
    std::optional<bool> speed;
    std::optional<double> quality;
    std::optional<std::int64_t> bit_rate;
    std::optional<std::string> preset;
    std::optional<double> crf;
  };
  // Quality is clamped to 0 to 1 and gives CRF 40 - 30 * q: 1.0 gives 10, 0.5 gives 25 and -3.0
  // gives 40. Real time wins over speed for the preset, a positive bit rate leaves CRF unset, and
  // ProRes has neither.
  const Case cases[] = {
      {VideoCodec::h264, false, std::nullopt, std::nullopt, std::nullopt, "medium", std::nullopt},
      {VideoCodec::h264, false, true, 1.0, std::nullopt, "veryfast", 10},
      {VideoCodec::hevc, false, true, 0.5, std::nullopt, "superfast", 25},
      {VideoCodec::hevc, true, true, 0.5, 4'000'000, "ultrafast", std::nullopt},
      {VideoCodec::h264, false, false, -3.0, 0, "medium", 40},
      {VideoCodec::pro_res422, true, true, 0.5, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EncoderSettings settings;
    settings.codec = c.codec;
    settings.real_time = c.real_time;
    settings.prioritize_speed = c.speed;
    settings.quality = c.quality;
    settings.average_bit_rate = c.bit_rate;
    const auto tuning = encoder_tuning(settings);
    EXPECT_EQ(tuning.preset, c.preset);
    EXPECT_EQ(tuning.crf, c.crf);
    // Reordering is left at its default here, so real time alone brings in the tuning, and never
    // for ProRes.
    EXPECT_EQ(tuning.tune.has_value(), c.real_time && is_inter_frame(c.codec));
  }
  EncoderSettings settings;
  settings.allow_frame_reordering = false;
  settings.auto_level_profile = true;
  EXPECT_EQ(encoder_tuning(settings).max_b_frames, 0);
  EXPECT_EQ(encoder_tuning(settings).tune, "zerolatency");
  // Relies on H.264 being the default codec; HEVC would give "main".
  EXPECT_EQ(encoder_tuning(settings).profile, "high");
}

TEST(Choosers, SwitchesAvailabilityAndTheWriter) {
  auto output = std::make_shared<const std::function<void(EncoderOutput)>>([](EncoderOutput) {});
  auto session = encoder_session(settings_for(VideoCodec::h264), output);
  ASSERT_TRUE(session);
  EXPECT_NE(dynamic_cast<AvcodecSession*>(session->get()), nullptr);
  portable_encoder_switch().store(true);
  auto child = encoder_session(settings_for(VideoCodec::h264), output);
  // Put back straight after the call, so the rest of this test and later ones in the process
  // choose as before.
  portable_encoder_switch().store(false);
  if (child) {
    EXPECT_NE(dynamic_cast<ffmpeg_encode::FfmpegSession*>(child->get()), nullptr);
  }

  for (const auto codec : {VideoCodec::h264, VideoCodec::hevc, VideoCodec::pro_res422, VideoCodec::hevc_with_alpha})
    EXPECT_TRUE(encoder_availability(codec).available()) << word_of(codec);
  EXPECT_EQ(encoder_unavailable_sentence(kNoEncoder),
            "This computer's encoder for it didn't start (the encoder said -12908).");

  // The process id keeps test runs going on at the same time from sharing a file.
  const auto path = std::filesystem::path(::testing::TempDir()) / ("chooser_" + std::to_string(::getpid()) + ".mov");
  std::filesystem::remove(path);
  auto writer = movie_writer(path, MovieFileType::quick_time_movie);
  ASSERT_TRUE(writer);
  EXPECT_NE(dynamic_cast<mux::PortableWriter*>(writer->get()), nullptr);
  (*writer)->cancel_writing();
}

}  // namespace
}  // namespace corvelin::av
