/*
 * Checks the index builders against bytes written out by hand, from single tables up to a whole
 * movie index and sample entries. The smaller tests call one builder and compare its result with a
 * hex string, so a changed field or length shows as a byte difference. The sample entry tests also
 * pass sound entries through the QuickTime reader, which proves that writer and reader agree. The
 * last tests build complete indexes from small hand-filled tracks and search them for the boxes
 * that depend on file type and codec.
 */
#include "media/io/mux/movie_index.h"

#include <gtest/gtest.h>

#include "media/io/mux/sample_entry.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/quicktime/sample_description.h"

namespace corvelin::av::mux {
namespace {

using quicktime::fourcc;

// Spaces are only for legibility and are dropped first, so digits may be grouped freely. The loop
// takes digits in pairs, and an odd digit at the end is ignored rather than reported.
Bytes hex(std::string_view text) {
  std::string digits;
  for (const char c : text)
    if (c != ' ') digits += c;
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

TEST(MovieIndex, FileTypeBoxes) {
  struct Case {
    MovieFileType type;
    std::string_view bytes;
  };
  for (const Case& c : {
           Case{MovieFileType::quick_time_movie, "00000014 66747970 71742020 00000000 71742020"},
           Case{MovieFileType::mpeg4, "0000001c 66747970 6d703432 00000001 69736f6d 6d703431 6d703432"},
           Case{MovieFileType::apple_m4v, "00000020 66747970 4d345620 00000001 4d345620 4d344120 69736f6d 6d703432"},
           Case{MovieFileType::apple_m4a, "0000001c 66747970 4d344120 00000000 4d344120 69736f6d 6d703432"},
           Case{MovieFileType::wave, "0000001c 66747970 4d344120 00000000 4d344120 69736f6d 6d703432"},
       })
    EXPECT_EQ(ftyp(c.type), hex(c.bytes)) << static_cast<int>(c.type);
  // A time before 1970 counts as zero, so -5 gives the bare distance between the 1904 and 1970
  // epochs. 1,000 is simply added to it.
  EXPECT_EQ(seconds_since_1904(-5), 2'082'844'800u);
  EXPECT_EQ(seconds_since_1904(1'000), 2'082'845'800u);
  // A lower bound only, as the result follows the clock of the machine running the test.
  EXPECT_GT(now_since_1904(), 3'700'000'000u);
}

TEST(MovieIndex, SampleTables) {
  // Equal neighbours merge into runs, but equal values further apart do not: 3 x 20, 1 x 21, 1 x
  // 20 and 1 x -1 make four entries. The size is 16 + 4 x 8 = 48 (0x30), and -1 is stored as its
  // 32-bit pattern ffffffff.
  const std::int64_t durations[] = {20, 20, 20, 21, 20, -1};
  EXPECT_EQ(*stts(durations), hex("00000030 73747473 00000000 00000004 00000003 00000014 00000001 00000015 "
                                  "00000001 00000014 00000001 ffffffff"));
  EXPECT_EQ(*stts({}), hex("00000010 73747473 00000000 00000000"));
  const std::int64_t offsets[] = {-20, -20, 40};
  // The second argument becomes the version byte. The two equal offsets share an entry, and -20 is
  // written in two's complement as ffffffec.
  EXPECT_EQ(*ctts(offsets, 1), hex("00000020 63747473 01000000 00000002 00000002 ffffffec 00000001 00000028"));
  const std::uint32_t sync[] = {1, 31};
  EXPECT_EQ(*stss(sync), hex("00000018 73747373 00000000 00000002 00000001 0000001f"));

  // Alternating chunk sizes start an stsc entry at each change; equal sizes collapse to one common size.
  const ChunkEntry chunks[] = {{0, 2}, {100, 2}, {200, 3}, {300, 2}};
  const std::uint32_t sizes[] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  // Nine sizes match the 2 + 2 + 3 + 2 samples of the chunks. The last argument is added to each
  // chunk offset, so 0, 100, 200 and 300 become 48, 148, 248 and 348 in the third table.
  const auto tables = chunk_tables(chunks, std::span<const std::uint32_t>(sizes), 0, 0, 48);
  ASSERT_TRUE(tables);
  ASSERT_EQ(tables->size(), 3u);
  EXPECT_EQ((*tables)[0], hex("00000034 73747363 00000000 00000003 00000001 00000002 00000001 00000003 00000003 "
                              "00000001 00000004 00000002 00000001"));
  EXPECT_EQ((*tables)[1], hex("00000014 7374737a 00000000 00000007 00000009"));
  EXPECT_EQ((*tables)[2], hex("00000020 7374636f 00000000 00000004 00000030 00000094 000000f8 0000015c"));
  const std::uint32_t varied[] = {5, 6};
  // The offset fits 32 bits by itself but not once the base is added: 0xFFFFFFF0 + 0x20 =
  // 0x100000010. The choice of the 64-bit table must therefore be made on the sum.
  const ChunkEntry far[] = {{0xFFFFFFF0, 2}};
  const auto wide = chunk_tables(far, std::span<const std::uint32_t>(varied), 0, 0, 0x20);
  ASSERT_TRUE(wide);
  // Sizes that differ leave the common size at zero and are listed one by one after the count.
  EXPECT_EQ((*wide)[1], hex("0000001c 7374737a 00000000 00000000 00000002 00000005 00000006"));
  EXPECT_EQ((*wide)[2], hex("00000018 636f3634 00000000 00000001 00000001 00000010"));
  // Without a size list the sample size and count come from the next two arguments, here 6 bytes
  // and 48,000 (0xbb80) samples. An empty chunk list still gives a valid table with no entries.
  const auto pcm = chunk_tables({}, std::nullopt, 6, 48000, 0);
  ASSERT_TRUE(pcm);
  EXPECT_EQ((*pcm)[0], hex("00000010 73747363 00000000 00000000"));
  EXPECT_EQ((*pcm)[1], hex("00000014 7374737a 00000000 00000006 0000bb80"));
}

TEST(MovieIndex, DescriptorsRollGroupsAndGaplessText) {
  const std::uint8_t payload[] = {1, 2};
  // The length takes four bytes even when one would do, seven bits in each, with the high bit set
  // on all but the last. A length of 300 is 2 x 128 + 44, hence 82 2c at the end, and the whole is
  // 1 + 4 + 300 = 305 bytes.
  EXPECT_EQ(descriptor(5, payload), hex("05 80808002 0102"));
  const Bytes long_one = descriptor(3, Bytes(300, 0));
  EXPECT_EQ(long_one.size(), 305u);
  EXPECT_EQ(Bytes(long_one.begin(), long_one.begin() + 5), hex("03 8080822c"));
  EXPECT_EQ(sgpd_roll(), hex("0000001a 73677064 01000000 726f6c6c 00000002 00000001 ffff"));
  // The argument is the number of samples put in group 1, the single description written by
  // sgpd_roll: 47 is 0x2f.
  EXPECT_EQ(sbgp_roll(47), hex("0000001c 73626770 00000000 726f6c6c 00000001 0000002f 00000001"));
  // The three arguments appear in order as upper-case hex: 1,024 is 400, 448 is 1C0 and 48,000 is
  // BB80, the last padded to sixteen digits. The leading space belongs to the text.
  EXPECT_EQ(gapless_text(1024, 448, 48000),
            " 00000000 00000400 000001C0 000000000000BB80 00000000 00000000 00000000 00000000 00000000 00000000 "
            "00000000 00000000");
  const Bytes udta = gapless_udta(1024, 448, 48000);
  const std::string text(udta.begin(), udta.end());
  EXPECT_NE(text.find("com.apple.iTunes"), std::string::npos);
  EXPECT_NE(text.find("iTunSMPB"), std::string::npos);
  // The text must be the very end of the box, with no terminator or padding after it.
  EXPECT_EQ(text.substr(text.size() - gapless_text(1024, 448, 48000).size()), gapless_text(1024, 448, 48000));
  EXPECT_EQ(Bytes(udta.begin() + 4, udta.begin() + 8), hex("75647461"));
}

TEST(MovieIndex, WaveHead) {
  // The head is 4,096 bytes however little sound follows. The RIFF size leaves out its own first 8
  // bytes, so 4,096 + 6,000 - 8 = 10,088, stored little-endian as 68270000.
  const Bytes head = wav_header(2, 6000);
  ASSERT_EQ(head.size(), 4096u);
  EXPECT_EQ(Bytes(head.begin(), head.begin() + 16), hex("52494646 68270000 57415645 4a554e4b"));
  EXPECT_EQ(Bytes(head.begin() + 48, head.begin() + 96),
            hex("666d7420 28000000 feff 0200 80bb0000 00650400 0600 1800 1600 1800 03000000 "
                "01000000 00001000 800000aa 00389b71"));
  // The filler makes up the fixed length: its header is at 96 and its body is 3,984 bytes
  // (0x0f90), which ends at 4,088 and leaves exactly 8 bytes for the data chunk's header.
  EXPECT_EQ(Bytes(head.begin() + 96, head.begin() + 104), hex("464c4c52 900f0000"));
  EXPECT_EQ(Bytes(head.end() - 8, head.end()), hex("64617461 70170000"));
  // One channel has a speaker mask of its own, 4 in place of 3, and a data length of zero is
  // accepted.
  const Bytes mono = wav_header(1, 0);
  EXPECT_EQ(Bytes(mono.begin() + 76, mono.begin() + 80), hex("04000000"));
  // Sizes that do not fit 32 bits are held at ffffffff instead of wrapping. With 0xFFFFFFFF the
  // data size just fits, but the RIFF size, 4,088 larger, does not; 5 GiB is too large for both.
  for (const std::uint64_t huge : {std::uint64_t{0xFFFFFFFF}, std::uint64_t{5} << 30}) {
    const Bytes big = wav_header(2, huge);
    EXPECT_EQ(Bytes(big.begin() + 4, big.begin() + 8), hex("ffffffff"));
    EXPECT_EQ(Bytes(big.end() - 4, big.end()), hex("ffffffff")) << huge;
  }
}

// The stsd body around one entry, as the reader takes it.
std::vector<quicktime::SampleDescription> read_back(const Bytes& entry) {
  // Four zero bytes of version and flags, then an entry count of 1; the count has to match the
  // single entry appended next.
  Bytes body = hex("00000000 00000001");
  body.insert(body.end(), entry.begin(), entry.end());
  return quicktime::parse_descriptions(body);
}

TEST(SampleEntry, SoundEntriesReadBack) {
  // The configuration must come back byte for byte, whichever layout the file type gives the entry
  // around it.
  const std::uint8_t config[] = {0x11, 0x90};
  for (const auto type : {MovieFileType::quick_time_movie, MovieFileType::mpeg4}) {
    const auto descriptions = read_back(aac_sample_entry(2, 48000, 256000, config, type));
    ASSERT_EQ(descriptions.size(), 1u);
    EXPECT_EQ(descriptions[0].format, fourcc("mp4a"));
    const auto stream = quicktime::esds_of(descriptions[0].body);
    ASSERT_TRUE(stream);
    const auto read = quicktime::audio_specific_config(*stream);
    ASSERT_TRUE(read);
    EXPECT_EQ(Bytes(read->begin(), read->end()), Bytes(config, config + 2));
    // Compressed sound reports 0 bits and 1,024 frames to a packet, where the linear PCM entry
    // below reports 24 bits and 1 frame.
    EXPECT_EQ(quicktime::audio_format_key(descriptions), "aac  48000.0 Hz 2 ch 0 bit flags 0 frames 1024");
  }
  const auto pcm = read_back(pcm_sample_entry(2, 48000));
  ASSERT_EQ(pcm.size(), 1u);
  EXPECT_EQ(pcm[0].format, fourcc("lpcm"));
  EXPECT_EQ(quicktime::audio_format_key(pcm), "lpcm 48000.0 Hz 2 ch 24 bit flags 12 frames 1");
}

TEST(SampleEntry, VideoEntryPlacesTheFormat) {
  PortableFormat format;
  format.name = "H.264";
  format.subtype = fourcc("avc1");
  format.atoms = {{fourcc("avcC"), {1, 2, 3}}};
  format.extensions = {{fourcc("fiel"), {1, 0}}};
  format.colour = ColourCodes{1, 1, 1, true};
  format.temporal_quality = format.spatial_quality = 512;
  format.width = 1920;
  format.height = 1080;
  const Bytes qt = video_sample_entry(format, MovieFileType::quick_time_movie);
  const Bytes mp4 = video_sample_entry(format, MovieFileType::mpeg4);
  // Header 8, fixed fields 78, then an 'avcC' box of 8 + 3 and a 'colr' box of 18. The MPEG-4
  // entry has one more byte in 'colr' and the 'fiel' box of 8 + 2.
  ASSERT_EQ(qt.size(), 8u + 78 + 11 + 18);  // no 'fiel' in a QuickTime avc1 entry
  ASSERT_EQ(mp4.size(), 8u + 78 + 11 + 19 + 10);
  // The two qualities of 512 (0x200), then 1,920 x 1,080. The MPEG-4 entry keeps the quality
  // fields at zero, although the same format is passed.
  EXPECT_EQ(Bytes(qt.begin() + 24, qt.begin() + 36), hex("00000200 00000200 0780 0438"));
  EXPECT_EQ(Bytes(mp4.begin() + 24, mp4.begin() + 32), hex("00000000 00000000"));
  EXPECT_EQ(Bytes(qt.begin() + 50, qt.begin() + 56), hex("05 482e323634"));  // "H.264" with its length
  EXPECT_EQ(Bytes(qt.begin() + 82, qt.begin() + 86), hex("0018ffff"));
  // The QuickTime form of the colour box, nclc, holds just the three codes. The MPEG-4 form, nclx,
  // adds a byte whose top bit carries the full-range flag, which is why it ends in 80.
  EXPECT_EQ(Bytes(qt.end() - 18, qt.end()), hex("00000012 636f6c72 6e636c63 0001 0001 0001"));
  EXPECT_EQ(Bytes(mp4.end() - 29, mp4.end() - 10), hex("00000013 636f6c72 6e636c78 0001 0001 0001 80"));
  EXPECT_EQ(Bytes(mp4.end() - 10, mp4.end()), hex("0000000a 6669656c 0100"));
}

}  // namespace
}  // namespace corvelin::av::mux

namespace corvelin::av::mux {
namespace {

// The box of the type inside `bytes` (first found): its version byte and payload after the full-box header.
std::optional<std::pair<std::uint8_t, Bytes>> full_box_in(const Bytes& bytes, std::string_view type) {
  // The scan goes byte by byte instead of walking the box tree, so it finds nested boxes without
  // knowing their parents. It starts at 4 because the size is read from the four bytes before the
  // type.
  const std::uint32_t code = quicktime::fourcc(type);
  for (std::size_t at = 4; at + 5 <= bytes.size(); ++at) {
    const std::uint32_t here = static_cast<std::uint32_t>(bytes[at]) << 24 |
                               static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
                               static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    if (here != code) continue;
    const std::uint32_t size = static_cast<std::uint32_t>(bytes[at - 4]) << 24 |
                               static_cast<std::uint32_t>(bytes[at - 3]) << 16 |
                               static_cast<std::uint32_t>(bytes[at - 2]) << 8 | bytes[at - 1];
    // Filters out chance matches of the type code inside other data. Twelve bytes is the smallest
    // full box; anything less would put the start of the payload after its end.
    if (size < 12 || at - 4 + size > bytes.size()) continue;
    return std::pair(bytes[at + 4], Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(at - 4 + size)));
  }
  return std::nullopt;
}

// Three pictures decoded I P B and presented I B P: offsets (in 600ths) 0, 40, -20 before any shift.
VideoTrack reordered(std::string_view codec) {
  VideoTrack video;
  auto format = std::make_shared<PortableFormat>();
  format->subtype = quicktime::fourcc(codec);
  video.format = format;
  // One frame is 20 units of 1/600 s. The second picture is decoded at 1 frame and shown at 3,
  // giving +40; the third is decoded at 2 and shown at 1, giving -20.
  constexpr std::int64_t frame = Time::per_second / 30;
  const std::int64_t presented[] = {0, 3 * frame, frame};
  // Only the first entry is a sync sample, which is what makes the index need an 'stss' box.
  for (int i = 0; i < 3; ++i) video.entries.push_back({Time{presented[i]}, Time{i * frame}, Time{frame}, 10, i == 0});
  video.chunks.push_back({0, 3});
  return video;
}

// Stands in for a real encoder where the index needs only its configuration, priming and bit rate.
// It never yields a packet, so a test fills in the track's sizes and frame count itself.
struct FakeEncoder final : AacEncoder {
  Result<void, std::string> encode(std::span<const float>, AacPackets&) override { return {}; }
  Result<void, std::string> finish(AacPackets&) override { return {}; }
  std::vector<std::uint8_t> config() const override { return {0x11, 0x90}; }
  std::uint32_t priming() const override { return 1024; }
  std::uint32_t bit_rate() const override { return 128000; }
};

// One reordered track, three ways of storing its negative offset. MPEG-4 with hvc1 uses version 1
// and keeps signed values; with avc1 it uses version 0 and raises every offset by 20, so -20
// becomes 0 and the first becomes 20. QuickTime leaves the offsets unshifted in version 0 and
// describes their range in a 'cslg' box.
TEST(MovieIndex, CompositionOffsetsByCodecAndFileType) {
  struct Case {
    MovieFileType type;
    const char* codec;
    std::uint8_t version;
    std::int32_t first_offset;
    bool cslg;
  };
  for (const Case& c :
       {Case{MovieFileType::mpeg4, "hvc1", 1, 0, false}, Case{MovieFileType::mpeg4, "avc1", 0, 20, false},
        Case{MovieFileType::quick_time_movie, "avc1", 0, 0, true}}) {
    SCOPED_TRACE(c.codec);
    const VideoTrack video = reordered(c.codec);
    MovieIndexContext context;
    context.file_type = c.type;
    const auto index = moov(context, &video, nullptr, 100);
    ASSERT_TRUE(index);
    const auto composition = full_box_in(*index, "ctts");
    ASSERT_TRUE(composition);
    EXPECT_EQ(composition->first, c.version);
    const Bytes& p = composition->second;
    // The payload opens with the entry count and the first run's sample count, four bytes each, so
    // the first offset is at byte 8.
    EXPECT_EQ(static_cast<std::int32_t>(p[8] << 24 | p[9] << 16 | p[10] << 8 | p[11]), c.first_offset);
    EXPECT_EQ(full_box_in(*index, "cslg").has_value(), c.cslg);
    if (c.cslg) {
      // The shift of 20 is the least offset, -20, negated; the least and the greatest offset, 40,
      // follow it.
      EXPECT_EQ(full_box_in(*index, "cslg")->second,
                Bytes({0, 0, 0, 20, 0xFF, 0xFF, 0xFF, 0xEC, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 60}));
    }
    EXPECT_TRUE(full_box_in(*index, "stss").has_value());
  }
}

TEST(MovieIndex, SoundEditsGaplessTextAndRollGroups) {
  AudioTrack audio;
  audio.settings = AudioTrackSettings{false, 128000, 48000, 2};
  audio.encoder = std::make_unique<FakeEncoder>();
  audio.started = true;
  // Time counts 14,700 units to a 48 kHz sample, so this is 4,800 samples.
  audio.start = Time{4800 * 14'700};  // 0.1 s after the session start
  audio.frames = 48000;
  audio.sizes.assign(48, 300);
  audio.chunks.push_back({0, 48});

  MovieIndexContext context;
  context.file_type = MovieFileType::quick_time_movie;
  const auto qt = moov(context, nullptr, &audio, 0);
  ASSERT_TRUE(qt);
  const auto edits = full_box_in(*qt, "elst");
  ASSERT_TRUE(edits);
  // Two edits. The first is empty, marked by media time -1, and lasts 4,800 (0x12C0) units for the
  // late start. The second plays 48,000 frames from media time 1,024, which skips the encoder's
  // priming.
  EXPECT_EQ(edits->second, Bytes({0, 0, 0,    2,    0, 0, 0x12, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0,  //
                                  0, 0, 0xBB, 0x80, 0, 0, 4,    0,    0,    1,    0,    0}));
  EXPECT_TRUE(full_box_in(*qt, "sgpd").has_value());
  EXPECT_TRUE(full_box_in(*qt, "sbgp").has_value());

  // The track is reused unchanged, so the differences below come from the file type alone: M4A
  // states priming and padding in the gapless text and has neither edit list nor roll group.
  context.file_type = MovieFileType::apple_m4a;
  const auto m4a = moov(context, nullptr, &audio, 0);
  ASSERT_TRUE(m4a);
  EXPECT_FALSE(full_box_in(*m4a, "elst").has_value());
  EXPECT_FALSE(full_box_in(*m4a, "sgpd").has_value());
  const std::string text(m4a->begin(), m4a->end());
  EXPECT_NE(text.find(gapless_text(1024, 128, 48000)), std::string::npos);  // 48 x 1,024 - (48,000 + 1,024)
}

}  // namespace
}  // namespace corvelin::av::mux
