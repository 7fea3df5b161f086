/*
 * Checks the licence line, the ranking of name records and the problems reported for unusable
 * files, using fonts built byte by byte in memory. The builders stack: be16() and be32() encode
 * numbers, name_table() and os2() make tables, font() wraps them in a directory, and line_of()
 * runs the result through fill() and line(). One test also writes a file to go through read().
 */
#include "media/text/font_licence.h"

#include <fstream>

#include <gtest/gtest.h>

namespace corvelin::text {
namespace {

// One entry for name_table(), in the order in which the fields are written.
struct NameRecord {
  std::uint16_t platform, encoding, language, id;
  std::string text;  // already encoded for its platform
};

// Writes the low 16 bits, high byte first; be32() is two of these, high half first.
std::string be16(std::uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// Each ASCII character becomes one unit with a zero high byte. The cast to unsigned keeps a
// negative char from spreading into that byte.
std::string utf16(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) out += be16(static_cast<unsigned char>(c));
  return out;
}
// The default language is US English, the best rank; passing another one gives a lower-ranked
// Windows record.
NameRecord win(std::uint16_t id, std::string_view text, std::uint16_t language = 0x0409) {
  return {3, 1, language, id, utf16(text)};
}

std::string name_table(const std::vector<NameRecord>& records) {
  // The third number is where string storage starts: 6 bytes of header plus 12 for each record.
  std::string head = be16(0) + be16(static_cast<std::uint32_t>(records.size())) +
                     be16(static_cast<std::uint32_t>(6 + 12 * records.size()));
  std::string storage;
  for (const auto& r : records) {
    // The string's offset is the storage size before its text is added, so offsets count from the
    // start of storage, as the reader expects.
    head += be16(r.platform) + be16(r.encoding) + be16(r.language) + be16(r.id) +
            be16(static_cast<std::uint32_t>(r.text.size())) + be16(static_cast<std::uint32_t>(storage.size()));
    storage += r.text;
  }
  return head + storage;
}

// An SFNT with the given tables; a table's offset may be forced to lie.
std::string font(const std::vector<std::pair<std::string, std::string>>& tables,
                 std::optional<std::uint32_t> lying_offset = std::nullopt) {
  std::string out = be32(0x00010000) + be16(static_cast<std::uint32_t>(tables.size())) + be16(0) + be16(0) + be16(0);
  std::string data;
  // Table data begins after the 12-byte header and 16 bytes for each table. Tables aren't padded
  // and their checksums are 0, neither of which the reader looks at.
  const std::size_t first = 12 + 16 * tables.size();
  for (const auto& [tag, bytes] : tables) {
    out += tag + be32(0) + be32(lying_offset.value_or(static_cast<std::uint32_t>(first + data.size()))) +
           be32(static_cast<std::uint32_t>(bytes.size()));
    data += bytes;
  }
  return out + data;
}
// Four 16-bit fields put the embedding bits at byte 8; with the padding the table has 13 bytes,
// above the ten that are required.
std::string os2(std::uint16_t fs_type) { return be16(4) + be16(500) + be16(400) + be16(5) + be16(fs_type) + "pad"; }

std::string line_of(const std::string& bytes) {
  FontLicence f;
  f.name = "fonts/F.ttf";
  // Stores the problem as read() does, so that line() can word it.
  if (auto problem = f.fill({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})) f.problem = problem;
  return f.line();
}

TEST(FontLicence, LinesForLicencesAndEmbeddingBits) {
  // Double spaces and tabs are mixed in, so the expected line also proves that white space is
  // collapsed.
  const std::string words = [] {
    std::string w;
    while (w.size() < 300) w += "Licensed  under\tterms ";
    return w;
  }();
  const std::string cut = [&] {
    std::string collapsed;
    while (collapsed.size() < 300) collapsed += "Licensed under terms ";
    // Seven collapsed pieces of 21 characters make 147, and 13 more end the text inside a word, at
    // "Licensed unde".
    std::string first = collapsed.substr(0, 160);
    while (first.back() == ' ') first.pop_back();
    return first + "…";
  }();
  const std::string url = "https://openfontlicense.org";
  // The bytes of each case differ in one respect. 0x0102 sets the restricted and the no-subsetting
  // bits; 0x000C sets editable and preview together, and editable is named. The forced offset of
  // 5000 puts the name table past the end of the file, which leaves the font readable but without
  // names.
  struct Case {
    std::string what;
    std::string bytes;
    std::string line;
  } cases[] = {
      {"long licence, fsType 0", font({{"OS/2", os2(0)}, {"name", name_table({win(1, "Face"), win(13, words)})}}),
       "fonts/F.ttf (Face): " + cut + " · embedding installable"},
      {"restricted", font({{"OS/2", os2(0x0002)}, {"name", name_table({win(14, url)})}}),
       "fonts/F.ttf: " + url + " · its embedding bits say restricted: it may not be shared"},
      {"restricted, no subsetting", font({{"OS/2", os2(0x0102)}}),
       "fonts/F.ttf: No licence information in this font: check you may share it · embedding restricted, no "
       "subsetting"},
      {"editable wins", font({{"OS/2", os2(0x000C)}}),
       "fonts/F.ttf: No licence information in this font: check you may share it · embedding editable"},
      {"address inside the licence once", font({{"name", name_table({win(13, "OFL, see " + url), win(14, url)})}}),
       "fonts/F.ttf: OFL, see " + url},
      {"notice cut to 100", font({{"name", name_table({win(0, std::string(120, 'c'))})}}),
       "fonts/F.ttf: No licence information in this font: check you may share it · " + std::string(100, 'c') + "…"},
      {"spaces in name 16 fall back to name 1", font({{"name", name_table({win(16, "   "), win(1, "Base")})}}),
       "fonts/F.ttf (Base): No licence information in this font: check you may share it"},
      {"name table past the end", font({{"name", name_table({win(1, "Lost")})}}, 5000),
       "fonts/F.ttf: No licence information in this font: check you may share it"},
  };
  for (const auto& c : cases) EXPECT_EQ(line_of(c.bytes), c.line) << c.what;
}

TEST(FontLicence, NameRecordPrecedence) {
  // Returns the text chosen for name ID 1, or an empty string when no record was usable.
  const auto family = [](const std::vector<NameRecord>& records) {
    const std::string table = name_table(records);
    return name_strings({reinterpret_cast<const std::uint8_t*>(table.data()), table.size()})[1];
  };
  const NameRecord mac{1, 0, 0, 1, "Mac\xA9"};
  const NameRecord unicode{0, 3, 0, 1, utf16("Uni")};
  // The best record stands last here, so winning shows that rank counts before position; the cases
  // after it take the top rank away one by one.
  EXPECT_EQ(family({mac, win(1, "French", 0x040C), win(1, "US")}), "US");
  EXPECT_EQ(family({mac, unicode, win(1, "French", 0x040C)}), "French");
  EXPECT_EQ(family({mac, unicode}), "Uni");
  EXPECT_EQ(family({mac}), "Mac?");
  EXPECT_EQ(family({win(1, "first"), win(1, "second")}), "first");
  // An unpaired surrogate and an odd last byte.
  EXPECT_EQ(family({{3, 1, 0x0409, 1, be16(0xD800) + utf16("x") + "\x41"}}), "\xEF\xBF\xBDx");
  // A record whose string passes the table's end is passed over, not read.
  std::string table = name_table({win(1, "gone"), {1, 0, 0, 1, "kept"}});
  // Low byte of the offset in the first record, which starts at 6 and has its offset at 10. The
  // string would then start at 30 + 100 = 130 in a table of 42 bytes, so the second record
  // supplies the name.
  table[6 + 10 + 1] = 100;  // the first record's string offset
  EXPECT_EQ(name_strings({reinterpret_cast<const std::uint8_t*>(table.data()), table.size()})[1], "kept");
}

TEST(FontLicence, ProblemsOfFilesThatArentFonts) {
  // Each input stops at a different check. The font with 3 tables ends right after its 12-byte
  // header, and the last collection points to 9999 in a file of 16 bytes.
  struct Case {
    std::string what;
    std::string bytes;
    std::string problem;
  } cases[] = {
      {"WOFF2", "wOF2" + std::string(60, '\0'), "a web font (WOFF2): its licence can't be read here"},
      {"3 bytes", "abc", "it's too short to be a font"},
      {"PNG", "\x89PNG\r\n\x1a\n" + std::string(40, '\0'), "it isn't a TrueType or OpenType font"},
      {"short collection", "ttcf" + std::string(8, '\0'), "its collection header is damaged"},
      {"damaged WOFF", "wOFF" + std::string(40, '\0'), "a web font (WOFF) that doesn't unpack"},
      {"table count past the end", be32(0x00010000) + be16(3) + std::string(6, '\0'), "its table directory is damaged"},
      {"collection pointing away", "ttcf" + be32(0x00010000) + be32(1) + be32(9999), "its table directory is damaged"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(line_of(c.bytes), "fonts/F.ttf: " + c.problem + ". Check you may share it") << c.what;
  }
}

TEST(FontLicence, ReadsTheFirstFontOfACollectionAndTheFile) {
  const std::string inner = font({{"OS/2", os2(0)}, {"name", name_table({win(1, "Coll")})}});
  // A collection whose first font's directory follows its 16-byte header; the tables' offsets count from the
  // file's start, so shift them.
  std::string shifted = font({{"OS/2", os2(0)}, {"name", name_table({win(1, "Coll")})}});
  // The two directory records start at 12 and are 16 bytes long, with the table offset at 8 in
  // each. Adding 16 makes up for the collection header put in front.
  for (std::size_t r = 12; r < 12 + 32; r += 16) {
    const auto at = r + 8;
    const std::uint32_t off =
        (std::uint32_t(std::uint8_t(shifted[at])) << 24 | std::uint32_t(std::uint8_t(shifted[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(shifted[at + 2])) << 8 | std::uint8_t(shifted[at + 3])) +
        16;
    shifted.replace(at, 4, be32(off));
  }
  // Tag, version, a count of 1 and the offset 16 make up the 16-byte header, so the font's
  // directory begins right after it.
  EXPECT_EQ(line_of("ttcf" + be32(0x00010000) + be32(1) + be32(16) + shifted),
            "fonts/F.ttf (Coll): No licence information in this font: check you may share it · embedding installable");

  const auto path = std::filesystem::temp_directory_path() / "font-licence-test.ttf";
  std::ofstream(path, std::ios::binary) << inner;
  const FontLicence read = FontLicence::read(path, "fonts/x.ttf");
  EXPECT_EQ(read.family, "Coll");
  EXPECT_EQ(read.embedding, "installable");
  std::filesystem::remove(path);
  // The same path again, now that the file is gone: the failure must come back as a problem with
  // the other fields empty.
  const FontLicence missing = FontLicence::read(path, "fonts/x.ttf");
  ASSERT_TRUE(missing.problem);
  EXPECT_EQ(missing.problem->rfind("it can't be read (", 0), 0u);
  EXPECT_FALSE(missing.family);
}

TEST(FontLicence, ShortenedCountsCharacters) {
  EXPECT_EQ(shortened("  a \n b\t\tc ", 10), "a b c");
  // Each letter takes two bytes in UTF-8, so a limit counted in bytes would cut after one and a
  // half of them.
  EXPECT_EQ(shortened("ééééé", 3), "ééé…");
  EXPECT_EQ(shortened("ab cd", 3), "ab…");
}

}  // namespace
}  // namespace corvelin::text
