/*
 * Checks format detection on heads held in memory, on extensions alone and on real files in a
 * scratch folder. Two tables of heads go through the two in-memory calls, one that falls back on
 * the extension and one that doesn't, so the same bytes can have different answers in each. The
 * disk tests add what only a path can show: Lottie content, files that can't be opened, and the
 * limit on how much is examined.
 */
#include "assets/files/format_sniffer.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

using testing_support::ScratchFolder;
using std::string_literals::operator""s;

// One head with the name it carries and the format that should come out.
struct HeadCase {
  // A std::string rather than a C string, so that a head can hold zero bytes and know its own
  // length.
  std::string head;
  const char* extension;
  AssetFormat expected;
};

TEST(FormatSnifferTest, HeadsAndExtensions) {
  const std::string png = "\x89PNG\r\n\x1a\n"s;
  // Literals with the s suffix keep their zero bytes; those without it end at the first one, so FF
  // FB 90 00 arrives as three bytes, still enough for the frame sync. Where "ftyp" follows \x18
  // the literal is split, because the f would otherwise be read as another hex digit. Several
  // heads are cut just short: FF D8 lacks JPEG's third byte, and "RIFF" up to "WAV" is 11 bytes
  // where 12 are needed, so in both the extension decides.
  const HeadCase cases[] = {
      {png, "jpg", AssetFormat::png},
      {"plain words here", "MP3", AssetFormat::mp3},
      {"ID3\x04\0\0"s, "wav", AssetFormat::mp3},
      {"\xFF\xFB\x90\x00", "", AssetFormat::mp3},
      // An ADTS frame sync named .aac is AAC, not MPEG audio.
      {"\xFF\xF1\x50\x80", "aac", AssetFormat::m4a},
      {"\xFF\xF1\x50\x80", "AAC", AssetFormat::m4a},
      {"\xFF\xD8\xFF", "", AssetFormat::jpeg},
      {"\xFF\xD8", "png", AssetFormat::png},
      {"\xFF\xE3", "png", AssetFormat::mp3},
      {"I", "png", AssetFormat::png},
      {"", "", AssetFormat::unknown},
      {"\0\0\0\x18"
       "ftypisom\0\0\0\0"s,
       "", AssetFormat::mp4},
      {"\0\0\0\x18"
       "ftypisom\0\0\0\0"s,
       "M4A", AssetFormat::m4a},
      {"\0\0\0\x18"
       "ftypisom\0\0\0\0"s,
       "mov", AssetFormat::mov},
      {"\0\0\0\x18"
       "ftypM4A \0\0\0\0"s,
       "mp4", AssetFormat::m4a},
      {"\0\0\0\x18"
       "ftypM4B \0\0\0\0"s,
       "", AssetFormat::m4a},
      {"\0\0\0\x14"
       "ftypqt  \0\0\0\0"s,
       "mp4", AssetFormat::mov},
      {"\0\0\0\x18"
       "ftypheic\0\0\0\0"s,
       "", AssetFormat::heic},
      {"\0\0\0\x18"
       "ftypavif\0\0\0\0"s,
       "", AssetFormat::heic},
      {"\0\0\0\x18"
       "ftyp"s,
       "m4a", AssetFormat::m4a},
      {"\0\0\0\x08"
       "wide"s,
       "", AssetFormat::mov},
      {"\0\0\0\x08"
       "wide"s,
       "mp4", AssetFormat::mp4},
      {"\0\0\0\x08"
       "mdat"s,
       "MOV", AssetFormat::mov},
      {"RIFF\x24\0\0\0WAVE"s, "", AssetFormat::wav},
      {"RIFF\x24\0\0\0WAV"s, "aiff", AssetFormat::aiff},
      {"RIFF\x24\0\0\0WEBP"s, "", AssetFormat::webp},
      {"RF64", "", AssetFormat::wav},
      {"FORM\0\0\0\0AIFF"s, "", AssetFormat::aiff},
      {"fLaC", "", AssetFormat::flac},
      {"OggS", "", AssetFormat::ogg},
      {"caff", "", AssetFormat::caf},
      {"GIF89a", "", AssetFormat::gif},
      {"\x1A\x45\xDF\xA3", "", AssetFormat::webm},
      {"II*\0"s, "", AssetFormat::tiff},
      {"MM\0*"s, "", AssetFormat::tiff},
      {"\0\x01\0\0"s, "", AssetFormat::ttf},
      {"true", "", AssetFormat::ttf},
      {"OTTO", "", AssetFormat::otf},
      {"ttcf", "", AssetFormat::ttc},
      {"wOFF", "", AssetFormat::woff},
      {"wOF2", "", AssetFormat::woff2},
      // Signatures are case-sensitive.
      {"fLAC", "", AssetFormat::unknown},
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", "txt", AssetFormat::svg},
      {"\xEF\xBB\xBF\n\n  <?xml version='1.0'?>\n<svg/>", "", AssetFormat::svg},
      {"<!-- drawn -->\n<svg/>", "", AssetFormat::svg},
      {"<!DOCTYPE svg PUBLIC><svg/>", "", AssetFormat::svg},
      {"<?xml version='1.0'?><plist/>", "xml", AssetFormat::unknown},
      {"<?xml version='1.0'?><plist/>", "svg", AssetFormat::svg},
      {"TITLE \"Warm\"\nLUT_3D_SIZE 2\n", "txt", AssetFormat::cube},
      {"LUT_3D_SIZE 2\n", "", AssetFormat::cube},
      {"TITLE \"Warm\"\n", "txt", AssetFormat::unknown},
      {"TITLE \"Warm\"\n", "CUBE", AssetFormat::cube},
      // Stray high bytes make the head Latin-1 text: A0 is then a no-break space, trimmed like any other.
      {"\xA0\xA0<svg/>", "", AssetFormat::svg},
      {"\xE9<svg/>", "", AssetFormat::unknown},
      {"TITLE \"caf\xE9\"\nLUT_3D_SIZE 2", "", AssetFormat::cube},
  };
  // Comparing words instead of enum values makes a failure print names such as "png". The head's
  // size is printed as well, since zero bytes are hard to see in the text.
  for (const HeadCase& c : cases)
    EXPECT_EQ(word_of(FormatSniffer::format_head(c.head, c.extension)), word_of(c.expected))
        << "extension '" << c.extension << "', head of " << c.head.size() << " bytes: " << c.head;
}

// What the bytes alone show: the name breaks ties (and names a text LUT) but never stands in for them.
TEST(FormatSnifferTest, WhatTheBytesShow) {
  // FF D8 named png is unknown here but png in the table above, which is the difference between
  // the two calls. The aac, mp4 and cube rows show that the name still has a say without a
  // fallback.
  const HeadCase cases[] = {
      {"<!DOCTYPE html><html><body>Sign in</body></html>", "png", AssetFormat::unknown},
      {"plain words here", "MP3", AssetFormat::unknown},
      {"\xFF\xD8", "png", AssetFormat::unknown},
      {"", "wav", AssetFormat::unknown},
      {"\x89PNG\r\n\x1a\n"s, "jpg", AssetFormat::png},
      {"\xFF\xF1\x50\x80", "aac", AssetFormat::m4a},
      {"\0\0\0\x08"
       "mdat"s,
       "mp4", AssetFormat::mp4},
      {"TITLE \"Warm\"\n", "cube", AssetFormat::cube},
  };
  for (const HeadCase& c : cases)
    EXPECT_EQ(word_of(FormatSniffer::format_shown_by_head(c.head, c.extension)), word_of(c.expected))
        << "extension '" << c.extension << "': " << c.head;

  const ScratchFolder folder("format-shown");
  // The unnamed stream closes at the end of the statement, so the file is complete before it is
  // examined.
  std::ofstream(folder / "anim.json", std::ios::binary) << R"({"v":"5.7","fr":30,"op":60,"layers":[]})";
  std::ofstream(folder / "page.png", std::ios::binary) << "<html></html>";
  // No signature matches this text, so the answer comes from the leading brace and the JSON check,
  // not from the name.
  EXPECT_EQ(FormatSniffer::format_shown(folder / "anim.json"), AssetFormat::lottie);
  // One file, two answers: its HTML shows no known format, so only format_of, which may fall back
  // on the name, says png.
  EXPECT_EQ(FormatSniffer::format_shown(folder / "page.png"), AssetFormat::unknown);
  EXPECT_EQ(FormatSniffer::format_of(folder / "page.png"), AssetFormat::png);
  // With no bytes to read, the name alone isn't accepted; format_of would answer png.
  EXPECT_EQ(FormatSniffer::format_shown(folder / "missing.png"), AssetFormat::unknown);
}

TEST(FormatSnifferTest, ExtensionsIgnoreCaseAndNoneGivesLottie) {
  EXPECT_EQ(FormatSniffer::from_extension("JPEG"), AssetFormat::jpeg);
  // Some names share a format: opus goes to ogg and mkv to webm.
  EXPECT_EQ(FormatSniffer::from_extension("Opus"), AssetFormat::ogg);
  EXPECT_EQ(FormatSniffer::from_extension("MKV"), AssetFormat::webm);
  // A .json file can hold anything, so neither this name nor "lottie" yields a format; only the
  // content can.
  EXPECT_EQ(FormatSniffer::from_extension("json"), AssetFormat::unknown);
  EXPECT_EQ(FormatSniffer::from_extension("lottie"), AssetFormat::unknown);
  EXPECT_EQ(FormatSniffer::from_extension(""), AssetFormat::unknown);
  EXPECT_EQ(FormatSniffer::from_extension("CUBE"), AssetFormat::cube);
}

TEST(FormatSnifferTest, FilesOnDiskAndLottie) {
  const ScratchFolder folder("format-sniffer");
  // Returns the path, so that a file can be written and examined in one expectation. Binary mode
  // stores the bytes unchanged.
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return folder / name;
  };
  // The smallest content that passes: "layers" may be empty, but it must be an array beside "fr"
  // and "op".
  const std::string lottie = R"({"v":"5.7","fr":30,"op":60,"layers":[]})";
  EXPECT_EQ(FormatSniffer::format_of(write("anim.json", lottie)), AssetFormat::lottie);
  // The Lottie check looks at the raw first byte, before any trimming.
  EXPECT_EQ(FormatSniffer::format_of(write("spaced.json", " " + lottie)), AssetFormat::unknown);
  // This one and the next two start with a brace and so reach the JSON check, where each fails for
  // its own reason: "layers" is an object, "fr" is absent, or the text ends early and doesn't
  // parse. The result is then unknown, because the json extension stands for no format.
  EXPECT_EQ(FormatSniffer::format_of(write("object.json", R"({"fr":30,"op":60,"layers":{}})")), AssetFormat::unknown);
  EXPECT_EQ(FormatSniffer::format_of(write("nofr.json", R"({"op":60,"layers":[]})")), AssetFormat::unknown);
  EXPECT_EQ(FormatSniffer::format_of(write("broken.json", R"({"fr":30,"op":60,"layers":[)")), AssetFormat::unknown);
  // Asked directly, the check answers false for a file it can't read.
  EXPECT_FALSE(FormatSniffer::is_lottie(folder / "missing.json"));

  // An empty file opens but gives an empty head, so no test matches and the name decides.
  EXPECT_EQ(FormatSniffer::format_of(write("empty.wav", "")), AssetFormat::wav);
  // Here the file can't be opened at all, and the upper-case extension is still recognised.
  EXPECT_EQ(FormatSniffer::format_of(folder / "missing.PNG"), AssetFormat::png);
  // Only the head counts: "<svg" after the first 4096 bytes is not seen.
  EXPECT_EQ(FormatSniffer::format_of(write("late.xml", "<?xml version='1.0'?>" + std::string(5000, ' ') + "<svg/>")),
            AssetFormat::unknown);
  // At 10008 bytes the picture is longer than the head, so the read stops at 4096; the signature
  // at the start outweighs the name .jpg.
  const std::string png = "\x89PNG\r\n\x1a\n"s + std::string(10000, '\0');
  EXPECT_EQ(FormatSniffer::format_of(write("picture.jpg", png)), AssetFormat::png);
}

}  // namespace
}  // namespace corvelin
