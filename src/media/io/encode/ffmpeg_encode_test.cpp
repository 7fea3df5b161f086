/*
 * Checks the ffmpeg encoder at three levels: the arguments it builds, the cutting of a byte stream
 * into samples, and whole sessions around a child process. The stream tests queue stamps, push
 * hand-made bytes through a pipe and run the reader's body on the calling thread, so they need no
 * ffmpeg. The session tests use the installed ffmpeg, or a shell script in its place to act out an
 * early exit. Answers are collected from the callback and examined only after the reader has
 * returned or complete_frames has, because the checks read them without the lock.
 */
#include "media/io/encode/ffmpeg_encode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"
#include "media/io/ffmpeg/locate.h"

namespace corvelin::av::ffmpeg_encode {
namespace {

using Strings = std::vector<std::string>;

// Every answer of a session, in order.
struct Answers {
  std::mutex mutex;
  std::vector<EncoderOutput> outputs;
  OutputCallback callback() {
    // The callback captures a bare pointer to this object, so an Answers has to be declared before
    // the session that uses it and thus outlive it.
    return std::make_shared<const std::function<void(EncoderOutput)>>([this](EncoderOutput output) {
      const std::lock_guard lock(mutex);
      outputs.push_back(std::move(output));
    });
  }
  std::vector<const EncodedSample*> samples() {
    // The pointers lead into outputs, so another answer arriving later could reallocate the vector
    // and leave them dangling.
    std::vector<const EncodedSample*> found;
    for (const auto& output : outputs)
      if (const auto* sample = std::get_if<EncodedSample>(&output)) found.push_back(sample);
    return found;
  }
};

DecodedFrame frame(PixelLayout layout, std::uint32_t width, std::uint32_t height, std::uint8_t shade) {
  DecodedFrame made;
  made.width = width;
  made.height = height;
  made.layout = layout;
  if (layout == PixelLayout::bgra) {
    made.planes.push_back(Plane{std::vector<std::uint8_t>(width * 4 * height, shade), width * 4});
  } else {
    // The stride is wider than the picture (72 bytes for 64 pixels), so code that took the plane
    // for packed rows would shift the image.
    made.planes.push_back(Plane{std::vector<std::uint8_t>((width + 8) * height, shade), width + 8});  // padded rows
    // Interleaved chroma at half size, rounded up: 64x48 gives 64 bytes by 24 rows, and a width of
    // 5 gives 6 bytes. The value 128 is neutral, so only the luma carries the shade.
    made.planes.push_back(
        Plane{std::vector<std::uint8_t>(((width + 1) / 2 * 2) * ((height + 1) / 2), 128), (width + 1) / 2 * 2});
  }
  return made;
}

EncoderSettings settings_for(VideoCodec codec) {
  EncoderSettings settings;
  settings.codec = codec;
  settings.width = 64;
  settings.height = 48;
  settings.expected_frame_rate = 30;
  settings.max_key_frame_interval = 2;
  return settings;
}

TEST(FfmpegEncode, EncoderArgumentsPerCodec) {
  auto h264 = settings_for(VideoCodec::h264);
  h264.average_bit_rate = 2000000;
  // The reader depends on two of these: the inserted access unit delimiters are where it cuts the
  // stream, and without B-frames the pictures come out in the order of their stamps.
  EXPECT_EQ(encoder_arguments(h264),
            (Strings{"-c:v", "libx264", "-preset", "veryfast", "-profile:v", "high", "-bf", "0", "-g", "2", "-pix_fmt",
                     "nv12", "-b:v", "2000000", "-bsf:v", "h264_metadata=aud=insert", "-f", "h264"}));
  auto hevc = settings_for(VideoCodec::hevc);
  hevc.max_key_frame_interval = 0;  // at least 1
  EXPECT_EQ(encoder_arguments(hevc),
            (Strings{"-c:v", "libx265", "-preset", "fast", "-profile:v", "main", "-pix_fmt", "yuv420p", "-x265-params",
                     "bframes=0:keyint=1:repeat-headers=1:log-level=error", "-bsf:v", "hevc_metadata=aud=insert", "-f",
                     "hevc"}));
  hevc.max_key_frame_interval.reset();
  // Index 9 is the value after -x265-params; with no interval set, these settings give a keyint of
  // 60.
  EXPECT_EQ((*encoder_arguments(hevc))[9], "bframes=0:keyint=60:repeat-headers=1:log-level=error");
  EXPECT_EQ(encoder_arguments(settings_for(VideoCodec::pro_res422_hq)),
            (Strings{"-c:v", "prores_ks", "-profile:v", "3", "-vendor", "apl0", "-pix_fmt", "yuv422p10le", "-f",
                     "rawvideo"}));
  // HEVC with alpha is encoded as ProRes 4444, whose yuva444p10le pictures keep the alpha plane.
  for (const auto codec : {VideoCodec::hevc_with_alpha, VideoCodec::pro_res4444})
    EXPECT_EQ(encoder_arguments(settings_for(codec)), (Strings{"-c:v", "prores_ks", "-profile:v", "4", "-vendor",
                                                               "apl0", "-pix_fmt", "yuva444p10le", "-f", "rawvideo"}));
}

TEST(FfmpegEncode, ColourArguments) {
  const ColourCodes bt709{1, 1, 1, false};
  // BGRA has to be converted to YUV, so the scale filter is told the output matrix; the 4:2:0
  // layouts below are YUV already and only have their range converted.
  EXPECT_EQ(
      colour_arguments(bt709, PixelLayout::bgra),
      (Strings{"-vf",
               "scale=out_color_matrix=bt709:out_range=tv,setparams=colorspace=bt709:color_primaries=bt709:"
               "color_trc=bt709:range=tv",
               "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv"}));
  // Element 1 is the filter chain after -vf. Raw input carries no range, so the first setparams
  // labels it before scale converts it, here from full (pc) to video (tv) range.
  EXPECT_EQ(colour_arguments(ColourCodes{9, 16, 9, false}, PixelLayout::full_range_420)[1],
            "setparams=range=pc,scale=in_range=pc:out_range=tv,setparams=colorspace=bt2020nc:color_primaries=bt2020:"
            "color_trc=smpte2084:range=tv");
  // The first 50 characters are exactly the two range steps; the colour names after them are not
  // compared here.
  EXPECT_EQ(colour_arguments(ColourCodes{6, 1, 6, false}, PixelLayout::video_range_420)[1].substr(0, 50),
            "setparams=range=tv,scale=in_range=tv:out_range=tv,");
  // One code without a name drops all the arguments, even though the other two codes are known.
  EXPECT_TRUE(colour_arguments(ColourCodes{1, 7, 1, false}, PixelLayout::bgra).empty());  // SMPTE 240M transfer
  EXPECT_TRUE(colour_arguments(std::nullopt, PixelLayout::bgra).empty());
  // Names the tables don't know give no codes at all.
  ColourTagNames names = ColourTagNames::bt709();
  names.transfer = "SMPTE_240M_1995";
  const auto codes = ColourCodes::from_names(names, false);
  EXPECT_TRUE(colour_arguments(codes, PixelLayout::bgra).empty());
}

// The stream written to a pipe, then read as the reader thread would.
std::vector<EncoderOutput> read_stream(VideoCodec codec, const std::vector<std::uint8_t>& stream, int stamps) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  // The write has its own thread so that a stream larger than the pipe's buffer could not block
  // before reading starts. Closing the write end gives the reader its end of file.
  std::thread writer([&] {
    (void)!::write(ends[1], stream.data(), stream.size());
    ::close(ends[1]);
  });
  Stamps pending;
  for (int i = 0; i < stamps; ++i) pending.pending.emplace_back(Time{i * 100}, Time{100});
  Answers answers;
  read_output(ends[0], StreamFacts{codec, std::nullopt, 64, 48, false}, pending, answers.callback());
  // The read end stays open until the writer is done, since writing to a pipe with no reader
  // raises SIGPIPE and would end the test process.
  writer.join();
  ::close(ends[0]);
  // A member of a local is not moved implicitly, so without the move the outputs would be copied.
  return std::move(answers.outputs);
}

TEST(FfmpegEncode, ReadOutputCutsAtDelimitersAndFrameHeaders) {
  using Bytes = std::vector<std::uint8_t>;
  const Bytes aud = {0, 0, 0, 1, 0x09, 0xF0};
  const Bytes sps = {0, 0, 0, 1, 0x67, 0x4D, 0x40, 0x0A, 0xEC, 0xA2, 0x3D, 0x80, 0x88, 0,
                     0, 3, 0, 8, 0,    0,    3,    1,    0x90, 0x78, 0x91, 0x2C, 0xB0};
  const Bytes pps = {0, 0, 0, 1, 0x68, 0xEB, 0xE3, 0xCB, 0x20};
  // The slices have three-byte start codes while the units above have four-byte ones, so the
  // cutting has to accept both.
  const Bytes idr = {0, 0, 1, 0x65, 0x88, 0x84};
  const Bytes inter = {0, 0, 1, 0x41, 0x9A, 0x02};
  Bytes stream;
  for (const Bytes* part : {&aud, &sps, &pps, &idr, &aud, &inter, &aud, &inter})
    stream.insert(stream.end(), part->begin(), part->end());
  const auto outputs = read_stream(VideoCodec::h264, stream, 2);  // three pictures, two stamps: the last is dropped
  ASSERT_EQ(outputs.size(), 2u);
  const auto& first = std::get<EncodedSample>(outputs[0]);
  const auto& second = std::get<EncodedSample>(outputs[1]);
  // The start code is replaced by a four-byte length, here 3. The delimiter and the parameter sets
  // are left out of the sample; the sets go into the record checked below.
  EXPECT_EQ(first.data(), (Bytes{0, 0, 0, 3, 0x65, 0x88, 0x84}));
  EXPECT_TRUE(first.is_key());
  EXPECT_FALSE(second.is_key());
  EXPECT_EQ(first.presentation_time(), Time{0});
  EXPECT_EQ(second.presentation_time(), Time{100});
  EXPECT_EQ(second.decode_time(), Time{100});
  // This compares pointers, not contents: both samples must hold the very same format object.
  EXPECT_EQ(first.portable_format(), second.portable_format());
  ASSERT_EQ(first.portable_format()->atoms.size(), 1u);
  EXPECT_EQ(first.portable_format()->atoms[0].first, 0x61766343u);  // 'avcC'
  EXPECT_EQ(first.portable_format()->name, "H.264");

  // No parameter sets: no record. Garbage alone is one access unit of nothing.
  Bytes bare;
  for (const Bytes* part : {&aud, &inter}) bare.insert(bare.end(), part->begin(), part->end());
  const auto without = read_stream(VideoCodec::h264, bare, 1);
  ASSERT_EQ(without.size(), 1u);
  EXPECT_TRUE(std::get<EncodedSample>(without[0]).portable_format()->atoms.empty());
  // Stamps left over at the end of the stream produce no answers here; turning them into failures
  // is up to the session.
  EXPECT_TRUE(read_stream(VideoCodec::h264, Bytes(1000, 0x5A), 3).empty());
  EXPECT_TRUE(read_stream(VideoCodec::hevc, Bytes{0, 0, 1}, 3).empty());

  // ProRes: whole frames with their header; a wrong tag or size ends the stream.
  Bytes pro_res = {0,   0,   0,   12, 'i', 'c', 'p', 'f', 1,   2,   3,   4,   0, 0, 0, 9, 'i',
                   'c', 'p', 'f', 5,  0,   0,   0,   12,  'x', 'c', 'p', 'f', 1, 2, 3, 4};
  // The size field counts itself and the tag: 12 is 4 + 4 + 4 bytes of payload, 9 is 4 + 4 + 1.
  // The third frame has the wrong tag, so two samples come out although five stamps wait.
  const auto frames = read_stream(VideoCodec::pro_res422, pro_res, 5);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(std::get<EncodedSample>(frames[0]).data().size(), 12u);
  EXPECT_TRUE(std::get<EncodedSample>(frames[1]).is_key());
  EXPECT_EQ(std::get<EncodedSample>(frames[0]).portable_format()->subtype, 0x6170636Eu);  // 'apcn'
  // A size of 7 is less than the eight bytes of size and tag, so it cannot be a frame.
  EXPECT_TRUE(read_stream(VideoCodec::pro_res422, Bytes{0, 0, 0, 7, 'i', 'c', 'p', 'f'}, 1).empty());
  // The size claims almost 4 GB but only nine bytes follow in all, so the incomplete frame is not
  // delivered.
  EXPECT_TRUE(read_stream(VideoCodec::pro_res422, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 'i', 'c', 'p', 'f', 1}, 1).empty());
}

TEST(FfmpegSession, WithoutFfmpegThereIsNoEncoder) {
  Answers answers;
  const auto session = FfmpegSession::create(settings_for(VideoCodec::h264), answers.callback(), std::nullopt);
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error(), kNoEncoder);
}

TEST(FfmpegSession, EncodesWithTheRealFfmpeg) {
  if (!ffmpeg::ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  struct Case {
    VideoCodec codec;
    PixelLayout layout;
    std::uint32_t subtype;
    std::uint32_t record;  // 0: none
    std::uint16_t depth;
  };
  // The subtypes are the codes 'avc1', 'hvc1', 'apcn' and 'ap4h', and the records 'avcC' and
  // 'hvcC'. ProRes has no parameter sets and so no record.
  for (const Case& c : {Case{VideoCodec::h264, PixelLayout::video_range_420, 0x61766331, 0x61766343, 24},
                        Case{VideoCodec::hevc, PixelLayout::full_range_420, 0x68766331, 0x68766343, 24},
                        Case{VideoCodec::pro_res422, PixelLayout::bgra, 0x6170636E, 0, 32},
                        Case{VideoCodec::hevc_with_alpha, PixelLayout::bgra, 0x61703468, 0, 32}}) {
    SCOPED_TRACE(word_of(c.codec));
    Answers answers;
    auto settings = settings_for(c.codec);
    settings.colour = ColourTagNames::bt709();
    auto session = FfmpegSession::create(settings, answers.callback());
    ASSERT_TRUE(session);
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE((*session)->encode_frame(frame(c.layout, 64, 48, static_cast<std::uint8_t>(40 * i)), Time{i * 1000},
                                           Time{1000}));
    // The first picture fixed the size at 64x48; a narrower one is refused and must leave no stamp
    // behind, or later answers would be paired with the wrong times.
    EXPECT_EQ((*session)->encode_frame(frame(c.layout, 32, 48, 0), Time{9000}, Time{1000}),
              unexpected(kInvalidParameter));
    (*session)->complete_frames();
    const auto samples = answers.samples();
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(answers.outputs.size(), 4u);  // the refused frame has no answer
    EXPECT_TRUE(samples[0]->is_key());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(samples[static_cast<std::size_t>(i)]->presentation_time(), Time{i * 1000});
    const auto& format = *samples[0]->portable_format();
    EXPECT_EQ(format.subtype, c.subtype);
    EXPECT_EQ(format.depth, c.depth);
    EXPECT_EQ(format.colour, (ColourCodes{1, 1, 1, false}));
    if (c.record != 0) {
      ASSERT_EQ(format.atoms.size(), 1u);
      EXPECT_EQ(format.atoms[0].first, c.record);
    } else {
      EXPECT_TRUE(format.atoms.empty());
    }
    // After completion nothing more goes in.
    EXPECT_EQ((*session)->encode_frame(frame(c.layout, 64, 48, 0), Time{5000}, Time{1000}),
              unexpected(kEncoderNotAvailableNow));
  }
}

TEST(FfmpegSession, AnFfmpegThatStopsEarlyStillAnswersEveryFrame) {
  ScratchHome scratch("ffmpeg-session");
  const auto fake = scratch.root() / "ffmpeg";
  // The script takes 9216 bytes, two packed 64x48 pictures of 3072 luma and 1536 chroma bytes
  // each, then writes only to its error output and fails. The temporary stream closes at the end
  // of the statement, so the file is complete before it is run.
  std::ofstream(fake)
      << "#!/bin/sh\nhead -c 9216 >/dev/null\necho 'one' >&2\necho 'two\r' >&2\necho three >&2\nexit 1\n";
  ::chmod(fake.c_str(), 0755);
  Answers answers;
  auto session = FfmpegSession::create(settings_for(VideoCodec::h264), answers.callback(), fake);
  ASSERT_TRUE(session);
  int accepted = 0, refused = 0;
  // Forty pictures are 184320 bytes, far more than the script reads plus a usual 64 KiB pipe
  // buffer, so some write must fail. How many are accepted first depends on timing, hence the
  // counting.
  for (int i = 0; i < 40; ++i) {
    const auto result = (*session)->encode_frame(frame(PixelLayout::video_range_420, 64, 48, 0), Time{i}, Time{1});
    if (result) {
      ++accepted;
    } else {
      EXPECT_EQ(result.error(), kEncoderNotAvailableNow);
      ++refused;
    }
  }
  EXPECT_GT(refused, 0);
  ::testing::internal::CaptureStderr();
  (*session)->complete_frames();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // Each accepted picture is answered exactly once, here with a failure, while a refused one gets
  // only its return value.
  ASSERT_EQ(answers.outputs.size(), static_cast<std::size_t>(accepted));
  for (const auto& output : answers.outputs) {
    ASSERT_TRUE(std::holds_alternative<EncoderFailed>(output));
    EXPECT_EQ(std::get<EncoderFailed>(output).status, kEncoderNotAvailableNow);
  }
  // No picture came back, so the number missing equals the number accepted. The child's error
  // lines are listed newest first, with the carriage return after "two" removed.
  EXPECT_EQ(printed, fmt::format("corvelin: ffmpeg encoded {} pictures too few: three; two; one\n", accepted));
}

}  // namespace
}  // namespace corvelin::av::ffmpeg_encode
