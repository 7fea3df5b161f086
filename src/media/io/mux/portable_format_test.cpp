/*
 * Checks how colour names, a format description's extensions and an EncodedFormat turn into the
 * plain records the muxer writes from. The first three tests each run a table of named cases, so a
 * failure prints the case's name. Expected records start from the defaults and change just the
 * fields a case is about, so an extension that leaks into another field fails the comparison too.
 * Most of the cases cover fallbacks: wrong kinds of value, unknown names, numbers outside the
 * field's range and absent descriptions.
 */
#include "media/io/mux/portable_format.h"

#include <gtest/gtest.h>

#include "media/io/mux/encoded_sample.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av {
namespace {

using quicktime::fourcc;
using Extensions = std::map<std::string, FormatValue, std::less<>>;
using ByteList = std::vector<std::uint8_t>;

// The defaults match the size and subtype that `expect` fills in, so a case that changes nothing
// compares equal without naming either.
FormatDescription described(Extensions extensions, std::int32_t width = 1920, std::int32_t height = 1080) {
  return FormatDescription{fourcc("avc1"), width, height, std::move(extensions)};
}

// The base for the colour cases. Its three names map to the codes 1, 1, 1, so a case that replaces
// one of them shows the effect of that tag alone.
const Extensions kBt709 = {
    {"CVImageBufferColorPrimaries", "ITU_R_709_2"},
    {"CVImageBufferTransferFunction", "ITU_R_709_2"},
    {"CVImageBufferYCbCrMatrix", "ITU_R_709_2"},
};

// `more` has to win over `base`: a plain insert would keep the old "ITU_R_709_2" transfer, and the
// "Gamma22" cases would then test ordinary BT.709.
Extensions with(Extensions base, const Extensions& more) {
  for (const auto& [key, value] : more) base.insert_or_assign(key, value);
  return base;
}

// Each tag is looked up in a table of its own. "SMPTE_240M_1995" gives 7 both as transfer and as
// matrix, but "P3_D65", which is 12 as primaries, is unknown as a matrix and so voids the whole
// result.
TEST(PortableFormat, ColourCodesFromNames) {
  const ColourTagNames bt709 = ColourTagNames::bt709();
  struct Case {
    const char* name;
    ColourTagNames names;
    std::optional<ColourCodes> codes;
  } cases[] = {
      {"bt709", bt709, ColourCodes{1, 1, 1, true}},
      {"P3 with sRGB", {"P3_D65", "IEC_sRGB", "ITU_R_601_4"}, ColourCodes{12, 13, 6, true}},
      {"sRGB", {"DCI_P3", "sRGB", "SMPTE_240M_1995"}, ColourCodes{11, 13, 7, true}},
      {"PQ", {"ITU_R_2020", "SMPTE_ST_2084_PQ", "ITU_R_2020"}, ColourCodes{9, 16, 9, true}},
      {"HLG", {"ITU_R_2020", "ITU_R_2100_HLG", "ITU_R_2020"}, ColourCodes{9, 18, 9, true}},
      {"rest of the tables", {"EBU_3213", "SMPTE_ST_428_1", "ITU_R_709_2"}, ColourCodes{5, 17, 1, true}},
      {"SMPTE C, linear", {"SMPTE_C", "Linear", "ITU_R_709_2"}, ColourCodes{6, 8, 1, true}},
      {"240M transfer", {"ITU_R_709_2", "SMPTE_240M_1995", "ITU_R_709_2"}, ColourCodes{1, 7, 1, true}},
      {"unknown transfer", {"ITU_R_709_2", "Gamma22", "ITU_R_709_2"}, std::nullopt},
      {"case matters", {"itu_r_709_2", "ITU_R_709_2", "ITU_R_709_2"}, std::nullopt},
      {"missing matrix", {"ITU_R_709_2", "ITU_R_709_2", std::nullopt}, std::nullopt},
      {"matrix not a primaries name", {"ITU_R_709_2", "ITU_R_709_2", "P3_D65"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ColourCodes::from_names(c.names, true), c.codes) << c.name;
  // The range flag passes straight through: the same names with false differ from the first case
  // in that field alone.
  EXPECT_EQ(ColourCodes::from_names(bt709, false), (ColourCodes{1, 1, 1, false}));
}

// The record of a 1920 x 1080 'avc1' description without extensions, changed by `edit`.
template <class Edit>
PortableFormat expect(Edit edit) {
  // Fields that no edit touches keep the record's defaults, such as a depth of 24 and no colour,
  // and are compared as well.
  PortableFormat format;
  format.subtype = fourcc("avc1");
  format.width = 1920;
  format.height = 1080;
  edit(format);
  return format;
}
const auto kAsIs = [](PortableFormat&) {};

// Unusable values cost only what depends on them. A width of -1 becomes 0 instead of wrapping to
// 4294967295, and a single unknown colour name drops the colour but leaves the rest of the record.
TEST(PortableFormat, FromADescription) {
  const auto avcc = ByteList{1, 0x64, 0, 0x28};
  const auto hvcc = ByteList{1, 2, 3};
  struct Case {
    const char* name;
    FormatDescription description;
    PortableFormat expected;
  } cases[] = {
      {"no extensions", described({}), expect(kAsIs)},
      {"negative dimensions", described({}, -1, -5), expect([](PortableFormat& f) { f.width = f.height = 0; })},
      {"everything",
       described(
           with(kBt709, {{"SampleDescriptionExtensionAtoms", FormatLeafDictionary{{"hvcC", hvcc}, {"avcC", avcc}}},
                         {"FullRangeVideo", FormatNumber{1}},
                         {"CVFieldCount", FormatNumber{2}},
                         {"CVFieldDetail", "TemporalBottomFirst"},
                         {"CVImageBufferChromaLocationTopField", "Left"},
                         {"CVImageBufferChromaLocationBottomField", "DV 4:2:0"},
                         {"FormatName", "H.264"},
                         {"Depth", FormatNumber{32}},
                         {"TemporalQuality", FormatNumber{512}},
                         {"SpatialQuality", FormatNumber{1023}}})),
       expect([&](PortableFormat& f) {
         f.name = "H.264";
         // The atoms are compared as a vector, so order counts: 'avcC' comes first although the
         // case lists 'hvcC' first.
         f.atoms = {{fourcc("avcC"), avcc}, {fourcc("hvcC"), hvcc}};
         // 'fiel' holds the field count, 2, then the code of "TemporalBottomFirst", 6. 'chrm'
         // holds the top field's code and then the bottom's: "Left" gives 0 and "DV 4:2:0" gives
         // 6.
         f.extensions = {{fourcc("fiel"), {2, 6}}, {fourcc("chrm"), {0, 6}}};
         f.colour = ColourCodes{1, 1, 1, true};
         f.temporal_quality = 512;
         f.spatial_quality = 1023;
         f.depth = 32;
       })},
      {"avcC not data, hvcC still read",
       described({{"SampleDescriptionExtensionAtoms", FormatLeafDictionary{{"avcC", "text"}, {"hvcC", hvcc}}}}),
       expect([&](PortableFormat& f) {
         // A wrong-kind 'avcC' is skipped by itself and doesn't end the reading of the dictionary.
         f.atoms = {{fourcc("hvcC"), hvcc}};
       })},
      {"atoms not a dictionary", described({{"SampleDescriptionExtensionAtoms", avcc}}), expect(kAsIs)},
      {"unknown transfer: no colour at all", described(with(kBt709, {{"CVImageBufferTransferFunction", "Gamma22"}})),
       expect(kAsIs)},
      {"full range 2 counts", described(with(kBt709, {{"FullRangeVideo", FormatNumber{2}}})),
       expect([](PortableFormat& f) {
         // The record takes 2 as full range, while `ColorTags::create` wants exactly 1; the same
         // input gives false in the ColorTags test below.
         f.colour = ColourCodes{1, 1, 1, true};
       })},
      {"full range 0.5 does not", described(with(kBt709, {{"FullRangeVideo", FormatNumber{0.5}}})),
       expect([](PortableFormat& f) {
         f.colour = ColourCodes{1, 1, 1, false};
       })},
      {"full range as text", described(with(kBt709, {{"FullRangeVideo", "1"}})), expect([](PortableFormat& f) {
         f.colour = ColourCodes{1, 1, 1, false};
       })},
      {"field count without detail", described({{"CVFieldCount", FormatNumber{1}}, {"CVFieldDetail", "Sideways"}}),
       expect([](PortableFormat& f) {
         // The count alone is enough for the box. An unknown detail is written as 0, so a count of
         // 1 gives the bytes 1, 0.
         f.extensions = {{fourcc("fiel"), {1, 0}}};
       })},
      {"field count as text", described({{"CVFieldCount", "2"}}), expect(kAsIs)},
      {"top chroma only", described({{"CVImageBufferChromaLocationTopField", "TopLeft"}}),
       expect([](PortableFormat& f) {
         // With no bottom location the top's code serves both fields: "TopLeft" is 2, hence 2, 2.
         f.extensions = {{fourcc("chrm"), {2, 2}}};
       })},
      {"unknown bottom chroma",
       described(
           {{"CVImageBufferChromaLocationTopField", "Bottom"}, {"CVImageBufferChromaLocationBottomField", "Middle"}}),
       expect([](PortableFormat& f) {
         // An unknown bottom falls back to the top's code, 5, as a missing one does. The next case
         // is the reverse: an unknown top drops the box even though the bottom is a known name.
         f.extensions = {{fourcc("chrm"), {5, 5}}};
       })},
      {"unknown top chroma",
       described(
           {{"CVImageBufferChromaLocationTopField", "center"}, {"CVImageBufferChromaLocationBottomField", "Center"}}),
       expect(kAsIs)},
      {"numbers out of range", described({{"Depth", FormatNumber{-3}}, {"TemporalQuality", FormatNumber{1e12}}}),
       expect([](PortableFormat& f) {
         // Numbers saturate at the field's limits: 1e12 becomes the largest 32-bit value and a
         // depth of -3 becomes 0, not the default of 24.
         f.temporal_quality = 0xFFFF'FFFF;
         f.depth = 0;
       })},
      {"name and depth of the wrong kind", described({{"FormatName", FormatNumber{4}}, {"Depth", "24"}}),
       expect(kAsIs)},
  };
  for (const Case& c : cases) {
    const auto format = to_portable(c.description);
    // Stops the test here on a null record, since the next line dereferences it.
    ASSERT_NE(format, nullptr) << c.name;
    EXPECT_EQ(*format, c.expected) << c.name;
  }
}

TEST(PortableFormat, ColorTagsReadTheNamesAsTheyAre) {
  struct Case {
    const char* name;
    // Empty stands for a stream without a description and is passed to `create` as a null pointer.
    std::optional<FormatDescription> description;
    ColorTags tags;
  } cases[] = {
      {"no description", std::nullopt, ColorTags{}},
      {"no extensions", described({}), ColorTags{}},
      // Names outside the tables are kept; only the codes need them known.
      {"names",
       described(with(kBt709, {{"CVImageBufferTransferFunction", "Gamma22"}, {"FullRangeVideo", FormatNumber{1}}})),
       ColorTags{{"ITU_R_709_2", "Gamma22", "ITU_R_709_2"}, true}},
      {"full range 2 is not", described({{"FullRangeVideo", FormatNumber{2}}}), ColorTags{}},
      {"not text",
       described({{"CVImageBufferColorPrimaries", FormatNumber{1}}, {"CVImageBufferYCbCrMatrix", "ITU_R_601_4"}}),
       ColorTags{{std::nullopt, std::nullopt, "ITU_R_601_4"}, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorTags::create(c.description ? &*c.description : nullptr), c.tags) << c.name;
}

// An EncodedFormat holds either a ready record or a description to derive one from. A null handle
// of either kind still gives a default record that can be dereferenced.
TEST(PortableFormat, EncodedFormatGivesItsPortableRecord) {
  // Comparing the two shared pointers checks identity, so a copy with equal fields would fail.
  const auto record = std::make_shared<const PortableFormat>(expect([](PortableFormat& f) { f.name = "HEVC"; }));
  EXPECT_EQ(EncodedFormat::portable(record).to_portable(), record);  // the same shared record
  EXPECT_EQ(*EncodedFormat::portable(nullptr).to_portable(), PortableFormat{});

  // The size differs from the 1920 x 1080 default, which shows that the record is read from this
  // description.
  auto description = std::make_shared<const FormatDescription>(described({{"FormatName", "H.264"}}, 64, 48));
  EXPECT_EQ(*EncodedFormat::described(description).to_portable(), expect([](PortableFormat& f) {
    f.name = "H.264";
    f.width = 64;
    f.height = 48;
  }));
  EXPECT_EQ(*EncodedFormat::described(nullptr).to_portable(), PortableFormat{});
}

}  // namespace
}  // namespace corvelin::av
