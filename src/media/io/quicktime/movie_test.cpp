/*
 * Checks the box walker, the movie reader and the duration rules on small boxes built in memory,
 * so each expected number can be worked out from the bytes beside it. The cases climb from single
 * box headers, through whole files written to a temporary path for Movie::read, to bare moov
 * bodies handed to Movie::parse. The last two tests turn parsed or hand-filled tracks into seconds
 * and time ranges. Most cases sit just past a limit, such as a body one byte too short, so
 * changing a length usually changes which rule is tested.
 */
#include "media/io/quicktime/movie.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "media/io/testing/box_builder.h"

namespace corvelin::av::quicktime {
namespace {

using namespace testing;

ByteVector moov_of(std::initializer_list<ByteVector> children) { return box("moov", children); }

// The walk ends quietly at the first header it cannot use and keeps the boxes before it, so a
// damaged tail shows up as a shorter list and not as an error.
TEST(Atoms, HeaderRules) {
  ByteVector size_one;
  put32(size_one, 1);
  for (char c : std::string_view("wide")) size_one.push_back(static_cast<std::uint8_t>(c));
  // The 64-bit size counts its own 16-byte header (4 size, 4 type, 8 long size), so 20 leaves a
  // body of 4.
  put64(size_one, 20);
  put32(size_one, 0xdeadbeef);
  ByteVector size_zero = box("free", ByteVector(4, 7));
  // The box is 12 bytes long, so clearing the low byte makes its size 0. Its body then takes its
  // own 4 bytes and the 5 appended in the case below, 9 in all.
  size_zero[3] = 0;
  const ByteVector too_small_64 = [] {
    ByteVector b;
    put32(b, 1);
    put32(b, fourcc("wide"));
    // 15 is one less than the 16 bytes the header itself takes.
    put64(b, 15);
    return b;
  }();

  struct Case {
    const char* name;
    ByteVector bytes;
    std::vector<std::pair<std::uint32_t, std::size_t>> expected;  // kind, body size
  };
  const Case cases[] = {
      {"two plain boxes",
       concat({box("ftyp", ByteVector(4)), box("free", {})}),
       {{fourcc("ftyp"), 4}, {fourcc("free"), 0}}},
      {"size 1 takes the 64-bit size", size_one, {{fourcc("wide"), 4}}},
      {"size 0 runs to the end",
       concat({box("ftyp", {}), size_zero, ByteVector(5)}),
       {{fourcc("ftyp"), 0}, {fourcc("free"), 9}}},
      {"64-bit size below its header stops", concat({box("ftyp", {}), too_small_64}), {{fourcc("ftyp"), 0}}},
      {"size below 8 stops",
       concat({box("ftyp", {}), ByteVector{0, 0, 0, 7, 'f', 'r', 'e', 'e'}}),
       {{fourcc("ftyp"), 0}}},
      {"box past the end stops",
       concat({box("ftyp", {}), ByteVector{0, 0, 0, 9, 'f', 'r', 'e', 'e'}}),
       {{fourcc("ftyp"), 0}}},
      {"trailing bytes below a header", concat({box("ftyp", {}), ByteVector(7)}), {{fourcc("ftyp"), 0}}},
      {"size 1 without room for its size", ByteVector{0, 0, 0, 1, 'w', 'i', 'd', 'e', 0, 0}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::uint32_t, std::size_t>> got;
    for (const Atom& a : atoms(c.bytes)) got.emplace_back(a.kind, a.body.size());
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// The kind of error depends on how far reading gets: NotQuickTime for a bad or truncated first
// header, NoMovie when no usable moov with an mvhd turns up, and Io when the file cannot be
// opened.
TEST(MovieRead, ErrorsOnlyWhereTheFileIsNoMovie) {
  const ByteVector good_moov = moov_of({mvhd(600, 1200)});
  ByteVector huge_moov;  // a header claiming 256 MiB; the file is made that long sparsely below
  put32(huge_moov, 256u << 20);
  put32(huge_moov, fourcc("moov"));
  struct Case {
    const char* name;
    ByteVector bytes;
    std::optional<ReadError::Kind> error;
  };
  const Case cases[] = {
      {"shorter than 8 bytes", {0, 0, 0, 8, 'f', 't', 'y'}, ReadError::Kind::NotQuickTime},
      {"unknown first type", concat({box("abcd", {}), good_moov}), ReadError::Kind::NotQuickTime},
      {"mdat before moov", concat({box("mdat", ByteVector(100)), good_moov}), std::nullopt},
      {"every accepted first type", concat({box("pnot", {}), good_moov}), std::nullopt},
      {"moov without mvhd", moov_of({box("free", {})}), ReadError::Kind::NoMovie},
      {"short mvhd", moov_of({box("mvhd", ByteVector(19))}), ReadError::Kind::NoMovie},
      {"no moov", concat({box("ftyp", {}), box("mdat", ByteVector(9))}), ReadError::Kind::NoMovie},
      {"moov past the end", concat({box("ftyp", {}), ByteVector(good_moov.begin(), good_moov.end() - 1)}),
       ReadError::Kind::NoMovie},
      {"moov of 256 MiB", concat({box("ftyp", {}), huge_moov, good_moov}), ReadError::Kind::NoMovie},
  };
  for (const Case& c : cases) {
    TempFile file(c.bytes);
    // Growing the file puts the whole claimed box inside it. Without this the case would repeat
    // "moov past the end". The good moov written after the header falls within the claimed range,
    // so it is no second top-level moov.
    if (std::string_view(c.name) == "moov of 256 MiB") std::filesystem::resize_file(file.path(), 300u << 20);
    const auto movie = Movie::read(file.path());
    if (c.error) {
      ASSERT_FALSE(movie) << c.name;
      EXPECT_EQ(movie.error().kind, *c.error) << c.name;
    } else {
      ASSERT_TRUE(movie) << c.name << ": " << debug_text(movie.error());
      EXPECT_EQ(movie->timescale, 600u) << c.name;
    }
  }
  for (const char* first : {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot", "uuid"}) {
    // The moov case uses the good movie itself, because a moov holding 16 zero bytes has no mvhd
    // and would fail for that reason.
    ByteVector bytes = std::string_view(first) == "moov" ? good_moov : concat({box(first, ByteVector(16)), good_moov});
    TempFile file(bytes);
    EXPECT_TRUE(Movie::read(file.path())) << first;
  }
  const auto missing = Movie::read("/nonexistent/quicktime_test.mov");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ReadError::Kind::Io);
  EXPECT_EQ(debug_text(missing.error()), "Io(No such file or directory)");
}

TEST(MovieRead, TopLevelBoxesOfSizeZeroAndOne) {
  ByteVector wide_mdat;  // 64-bit size
  put32(wide_mdat, 1);
  put32(wide_mdat, fourcc("mdat"));
  // 16 bytes of header and 10 of body. A reader that took the 32-bit size of 1 literally would
  // never reach the moov behind it.
  put64(wide_mdat, 16 + 10);
  wide_mdat.resize(26, 0);
  ByteVector moov_to_end = moov_of({mvhd(90000, 45000)});
  // Bytes 2 and 3 are the low half of the big-endian size, and the high half is already zero in a
  // box this small, so the size becomes 0. The moov must come last in the file, since it now runs
  // to the end.
  moov_to_end[3] = 0;
  moov_to_end[2] = 0;
  TempFile file(concat({box("ftyp", {}), wide_mdat, moov_to_end}));
  const auto movie = Movie::read(file.path());
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->timescale, 90000u);
  EXPECT_EQ(movie->duration_seconds(), 0.5);
}

TEST(MovieParse, HeaderVersionsAndTrackFields) {
  // Version 0 stores times and durations in 32 bits and version 1 in 64. The version 1 durations
  // of 5 and 6 billion do not fit in 32 bits, so a reader that picks the wrong width cannot pass.
  for (std::uint8_t version : {0, 1}) {
    SCOPED_TRACE(int{version});
    ByteVector edits = version_flags(version);
    put32(edits, 2);
    if (version == 1) {
      put64(edits, 300);
      put64(edits, ~0ull);
      put32(edits, 0x10000);
      put64(edits, 5'000'000'000ull);
      put64(edits, 1024);
      put32(edits, 0x8000);
    } else {
      put32(edits, 300);
      // All ones in 32 bits has to be sign-extended to -1, the media time of an empty edit, and
      // must not become 4,294,967,295.
      put32(edits, 0xffffffff);
      put32(edits, 0x10000);
      // Above the signed 32-bit maximum, so this passes only if the duration is read as unsigned,
      // unlike the media time after it.
      put32(edits, 4'000'000'000u);
      put32(edits, 1024);
      put32(edits, 0x8000);
    }
    const ByteVector trak_bytes =
        box("trak", {tkhd(7, 1920.5, 1080, version, 0), box("edts", {box("elst", edits)}),
                     box("mdia", {mdhd(48000, 5'000'000'000ull >> (version ? 0 : 8), version), hdlr("soun"),
                                  box("minf", {box("stbl", {stsd("mp4a"), stts({{1, 1}})})})})});
    const ByteVector moov = moov_of({mvhd(600, version ? 6'000'000'000ull : 1200, version), trak_bytes});
    // Movie::parse takes the moov's body, so the 8-byte box header is cut off first.
    const auto movie = Movie::parse(ByteVector(moov.begin() + 8, moov.end()));
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->creation_time, version ? 3'000'000'000ull : 3'000'000'000u);
    EXPECT_EQ(movie->duration, version ? 6'000'000'000ull : 1200u);
    ASSERT_EQ(movie->tracks.size(), 1u);
    const Track& t = movie->tracks[0];
    EXPECT_EQ(t.track_id, 7u);
    EXPECT_EQ(t.width, 1920.5);
    EXPECT_EQ(t.height, 1080);
    EXPECT_EQ(t.transform, (TrackTransform{1, 0, 0, 1, 0, 0}));
    EXPECT_FALSE(t.enabled);
    EXPECT_EQ(t.media_timescale, 48000u);
    EXPECT_EQ(t.media_duration, 5'000'000'000ull >> (version ? 0 : 8));
    EXPECT_EQ(t.handler, fourcc("soun"));
    ASSERT_EQ(t.descriptions.size(), 1u);
    EXPECT_EQ(t.descriptions[0].format, fourcc("mp4a"));
    // Rates are 16.16 fixed point: 0x10000 is 1.0 and 0x8000 is 0.5.
    const std::vector<Edit> expected{{300, -1, 1.0}, {version ? 5'000'000'000ull : 4'000'000'000u, 1024, 0.5}};
    EXPECT_EQ(t.edits, expected);
  }
}

// A track needs a complete tkhd and mdhd to be kept. Without an stbl or a full hdlr it stays, with
// empty tables or a handler of 0, so of the five tracks only 4 and 5 remain.
TEST(MovieParse, BadTracksAreLeftOutAndMissingTablesKept) {
  const ByteVector no_tkhd = box("trak", {box("mdia", {mdhd(600, 10), hdlr("vide")})});
  const ByteVector short_tkhd = box("trak", {box("tkhd", ByteVector(83)), box("mdia", {mdhd(600, 10)})});
  const ByteVector short_mdhd = box("trak", {tkhd(3, 1, 1), box("mdia", {box("mdhd", ByteVector(19))})});
  const ByteVector no_stbl = box("trak", {tkhd(4, 1, 1), box("mdia", {mdhd(600, 10), box("minf", ByteVector{})})});
  const ByteVector short_hdlr =
      box("trak", {tkhd(5, 1, 1), box("mdia", {mdhd(600, 10), box("hdlr", ByteVector(11, 'x'))})});
  // Four bytes of version and flags plus five 32-bit values make 24 bytes. The 23-byte trex beside
  // it is skipped without losing this one.
  ByteVector trex_body = version_flags(0);
  for (std::uint32_t v : {9u, 1u, 512u, 100u, 0x10000u}) put32(trex_body, v);
  const ByteVector moov = moov_of({mvhd(600, 0), no_tkhd, short_tkhd, short_mdhd, no_stbl, short_hdlr,
                                   box("mvex", {box("trex", ByteVector(23)), box("trex", trex_body)})});
  const auto movie = Movie::parse(ByteVector(moov.begin() + 8, moov.end()));
  ASSERT_TRUE(movie);
  ASSERT_EQ(movie->tracks.size(), 2u);
  EXPECT_EQ(movie->tracks[0].track_id, 4u);
  EXPECT_TRUE(movie->tracks[0].descriptions.empty());
  EXPECT_EQ(movie->tracks[0].samples, SampleTable{});
  EXPECT_EQ(movie->tracks[1].handler, 0u);
  EXPECT_EQ(movie->extends, (std::vector<TrackExtends>{{9, 1, 512, 100, 0x10000}}));
  // An mvex only announces fragments and does not count as one.
  EXPECT_EQ(movie->fragments, 0u);
}

// The movie header says 6000 / 600 = 10 seconds in the AAC cases, so an answer of 1 or 0 can only
// come from the sound track.
TEST(MovieDuration, SoundOnlyAacCountsValidSamples) {
  const auto parse = [](std::initializer_list<ByteVector> children) {
    const ByteVector moov = moov_of(children);
    return Movie::parse(ByteVector(moov.begin() + 8, moov.end())).value();
  };
  // 48,000 samples plus the assumed 2112 of priming last one second.
  EXPECT_EQ(parse({mvhd(600, 6000), trak(1, "soun", "mp4a", 48000, 48000 + 2112)}).duration_seconds(), 1.0);
  // 1000 samples are fewer than the 2112 taken off, so the result stops at zero and does not wrap
  // around.
  EXPECT_EQ(parse({mvhd(600, 6000), trak(1, "soun", "mp4a", 48000, 1000)}).duration_seconds(), 0.0);
  // With video, or with sound that is not AAC, the movie's own duration.
  EXPECT_EQ(parse({mvhd(600, 6000), trak(1, "soun", "mp4a", 48000, 50112), trak(2, "vide", "avc1", 600, 6000)})
                .duration_seconds(),
            10.0);
  // The sound track alone would last 1 second; 300 / 600 from the movie header wins.
  EXPECT_EQ(parse({mvhd(600, 300), trak(1, "soun", "lpcm", 48000, 48000)}).duration_seconds(), 0.5);
  EXPECT_EQ(parse({mvhd(0, 300)}).duration_seconds(), std::nullopt);
}

// Times are in flicks, 705,600,000 to the second, which makes one sample at 48 kHz 14,700. Edit
// durations count in the movie timescale passed in, while the media duration counts in the track's
// own.
TEST(TrackTimeRange, EditsThenGaplessThenMediaDuration) {
  Track track;
  track.media_timescale = 48000;
  track.media_duration = 48000 + 2112;
  track.descriptions = {{{}, fourcc("mp4a")}};
  const Gapless gapless{2112, 0, 24000};
  // With neither edits nor gapless facts the whole media duration counts, priming included.
  EXPECT_EQ(track.time_range_in(600, std::nullopt), (TimeRange{Time{}, Time{705'600'000 + 2112 * 14'700}}));
  // 24,000 valid samples at 48 kHz are half a second.
  EXPECT_EQ(track.time_range_in(600, gapless), (TimeRange{Time{}, Time{705'600'000 / 2}}));
  track.edits = {{300, 0, 1.0}, {150, -1, 1.0}};
  // Edits win over the gapless facts, and the empty edit counts too: (300 + 150) / 600 is three
  // quarters of a second.
  EXPECT_EQ(track.time_range_in(600, gapless).duration, Time{705'600'000 * 3 / 4});
  // A movie timescale of 0 gives an empty range instead of a division by zero.
  EXPECT_EQ(track.time_range_in(0, gapless).duration, Time{});
  track.edits = {{1, 0, 1.0}};
  // One unit of a 7-per-second scale: 100,800,000 flicks exactly; of 9-per-second: rounded to nearest.
  EXPECT_EQ(track.time_range_in(7, std::nullopt).duration, Time{100'800'000});
  EXPECT_EQ(track.time_range_in(9, std::nullopt).duration, Time{78'400'000});
  // 705,600,000 / 1,000,000,007 is about 0.71, which rounds to 1; truncation would give 0.
  EXPECT_EQ(track.time_range_in(1'000'000'007, std::nullopt).duration, Time{1});
}

}  // namespace
}  // namespace corvelin::av::quicktime
