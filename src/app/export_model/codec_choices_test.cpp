/*
 * Checks how encoder answers are gathered and how the rows show them. The first test replaces the
 * encoder probe with a recording lambda, so no encoder is started. The second builds the map by
 * hand and flattens the rows into one string, which pins ids, labels, order and marks together.
 */
#include "app/export_model/codec_choices.h"

#include <gtest/gtest.h>

namespace corvelin::app::exporting {
namespace {

TEST(ExportCodecChoices, TheMapAsksEachCodecInOrderAndKeepsTheLastAnswer) {
  std::vector<av::VideoCodec> asked;
  int answers = 0;
  const EncoderProbe probe = [&](av::VideoCodec codec) {
    asked.push_back(codec);
    ++answers;
    // HEVC gets this answer only on the very first call; asked again as the fourth, it gets the
    // other one.
    if (codec == av::VideoCodec::hevc && answers == 1) return av::EncoderAvailability{"first answer"};
    if (codec == av::VideoCodec::hevc) return av::EncoderAvailability{"second answer"};
    return av::EncoderAvailability{};
  };
  // HEVC comes first and last, and H.264 third, so call order differs from map order.
  const Codec codecs[] = {Codec::hevc, Codec::prores422, Codec::h264, Codec::hevc};
  const CodecAvailability map = codec_availability(codecs, probe);
  EXPECT_EQ(asked, (std::vector<av::VideoCodec>{av::VideoCodec::hevc, av::VideoCodec::pro_res422, av::VideoCodec::h264,
                                                av::VideoCodec::hevc}));
  // Four questions leave three entries, as the second HEVC answer replaces the first.
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.begin()->first, Codec::h264);
  EXPECT_EQ(map.at(Codec::hevc).unavailable, "second answer");
}

TEST(ExportCodecChoices, RowsInDeclarationOrderWithSelectionAndAvailability) {
  ExportOptions options;
  options.codec = Codec::hevc;
  options.resolution = Resolution::uhd4K;
  // HEVC holds a reason and counts as unavailable, ProRes 422 holds an empty answer, and H.264 has
  // none.
  const CodecAvailability availability = {{Codec::hevc, av::EncoderAvailability{"no encoder"}},
                                          {Codec::prores422, av::EncoderAvailability{}}};

  std::string sizes;
  for (const Option_& row : resolution_rows(options)) {
    EXPECT_TRUE(row.resolution);
    EXPECT_FALSE(row.unavailable);
    sizes += fmt::format("{}={}{} ", row.id, row.label, row.selected ? "*" : "");
  }
  EXPECT_EQ(sizes, "export-size-source=Source export-size-hd720=720p export-size-hd1080=1080p export-size-uhd4K=4K* ");

  std::string codecs;
  for (const Option_& row : codec_rows(options, availability)) {
    EXPECT_FALSE(row.resolution);
    codecs += fmt::format("{}={}{}{} ", row.id, row.label, row.selected ? "*" : "", row.unavailable ? "!" : "");
  }
  // H.264 has no answer yet, so it is not marked.
  EXPECT_EQ(codecs, "export-codec-h264=H.264 export-codec-hevc=HEVC*! export-codec-prores422=ProRes 422 ");
  EXPECT_EQ(codec_rows(options, availability)[2].value, (std::variant<Resolution, Codec>(Codec::prores422)));
}

}  // namespace
}  // namespace corvelin::app::exporting
