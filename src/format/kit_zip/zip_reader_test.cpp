/*
 * Tests the reader on archives built by hand, by ZipWriter and by the zip tool. Hand-built ones
 * have single fields bent to reach one refusal at a time, with the exact message compared. Others
 * check that harmless differences open, that damage outside the directory shows on reading, and
 * that unpacking neither replaces files nor follows links. Each test works in its own temporary
 * folder.
 */
#include "format/kit_zip/zip_reader.h"

#include <unistd.h>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/files/testing/folder_snapshot.h"
#include "format/kit_zip/testing/hand_zip.h"
#include "format/kit_zip/zip_writer.h"

namespace corvelin::kit_zip {
namespace {

using testing::HandEntry;
using testing::HandZip;

// Gives each test a fresh folder, removed afterwards with whatever the test left in it.
class ZipReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the pattern must be a string that can be
    // changed, and root_ is set only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "zip-reader-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // The stream is a temporary, so the file is flushed and closed before the path is returned.
  // Truncating lets tests reuse one name for many archives.
  std::filesystem::path put(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary | std::ios::trunc) << bytes;
    return root_ / name;
  }
  // Gives "(opened)" on success, so one EXPECT_EQ can cover both outcomes.
  std::string open_error(const HandZip& zip, const ZipLimits& limits = {}) {
    auto reader = ZipReader::open(put("case.zip", zip.bytes()), limits);
    return reader ? std::string("(opened)") : reader.error();
  }

  std::filesystem::path root_;
};

HandZip one(HandEntry entry) { return HandZip(std::vector<HandEntry>{std::move(entry)}); }

// Each case breaks one rule, or two where the order of the checks is the point. The archives that
// need more than one line to prepare are built first.
TEST_F(ZipReaderTest, RefusesWhatAKitFileNeverIs) {
  HandZip many;
  // One more than the default max_entries of 10000.
  for (int i = 0; i < 10001; ++i) many.entries.push_back({std::to_string(i)});
  HandZip no_end;
  no_end.entries.push_back({"a", "x"});
  std::string junk = no_end.bytes();
  // Without a comment the end record is the last 22 bytes, so this spoils the first byte of its
  // signature.
  junk[junk.size() - 22] = 'Q';
  HandZip cut = one({"a", "x"});
  // Far more than this tiny file holds, so offset plus size passes its length.
  cut.directory_size = 4000;
  // The names differ only by the slash, which the reader drops before comparing. The second one is
  // the one reported.
  HandZip twice({{"logos", ""}, {"logos/", "", 0x0800, 0, 0x0314, 0x41ED0010}});
  HandZip overlap({{"a", "aaaa"}, {"b", "bbbb"}});
  // "a" takes 30 + 1 + 4 bytes and ends at 35, so an entry said to start at 10 lies inside it.
  overlap.entries[1].offset = 10;
  HandZip ext_damaged = one({"a", "x"});
  // Two entries announced and one header present: the second round finds fewer than 46 bytes left.
  ext_damaged.count = 2;
  HandZip over_the_directory = one({"a", "xyz"});
  // The directory begins at 30 + 1 + 3 = 34, but 30 + 1 + 40 = 71. Both sizes are changed
  // together, or the entry would be refused earlier because its sizes don't agree.
  over_the_directory.entries[0].size = 40;
  over_the_directory.entries[0].compressed_size = 40;

  struct Case {
    std::string what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"21 bytes", std::string(21, '\0'), "it isn't a zip (no end record)"},
      {"no signature", junk, "it isn't a zip (no end record)"},
      {"zip64 count",
       [] {
         // The lambdas change one field of an otherwise good archive in place.
         HandZip z = one({"a", "x"});
         z.count = 0xFFFF;
         return z.bytes();
       }(),
       "it's a ZIP64 file, larger than a kit file can be"},
      {"split",
       [] {
         HandZip z = one({"a", "x"});
         z.directory_disk = 1;
         return z.bytes();
       }(),
       "it's split across several files"},
      {"10,001 entries", many.bytes(), "it holds 10001 files, more than a kit may (10000)"},
      {"directory past the end", cut.bytes(), "its directory runs past its end (the file is cut short)"},
      {"fewer headers than counted", ext_damaged.bytes(), "its directory is damaged"},
      {"not UTF-8", one({"a\xff"}).bytes(), "an entry's name isn't UTF-8"},
      {"dot dot", one({"fonts/../../x"}).bytes(), "an entry's path leaves the kit's folder (fonts/../../x)"},
      {"dot", one({"./x"}).bytes(), "an entry's path has an empty or . part (./x)"},
      {"empty part", one({"a//b"}).bytes(), "an entry's path has an empty or . part (a//b)"},
      {"absolute", one({"/etc/x"}).bytes(), "an entry has an absolute path (/etc/x)"},
      {"backslash", one({"a\\b"}).bytes(), "an entry's path isn't a plain relative one (a\\\\b)"},
      {"colon", one({"c:x"}).bytes(), "an entry's path isn't a plain relative one (c:x)"},
      {"line feed", one({"a\nb"}).bytes(), "an entry's name has a control character (a\\nb)"},
      {"too deep",
       one({[] {
         // Makes 33 folders and a file, beyond the 32 parts a name may have.
         std::string n;
         for (int i = 0; i < 33; ++i) n += "d/";
         return n + "f";
       }()})
           .bytes(),
       "an entry's path is deeper than 32 folders"},
      {"long part", one({"fonts/" + std::string(256, 'n')}).bytes(),
       "an entry's name has a part longer than 255 bytes (fonts/" + std::string(256, 'n') + ")"},
      {"encrypted before compressed", one({"a", "x", 0x0801, 8}).bytes(), "a is encrypted"},
      {"compressed", one({"a", "x", 0x0800, 8}).bytes(),
       "a is compressed: a kit file holds its files stored, as the app writes it (was it zipped again by another "
       "tool?)"},
      {"sizes disagree",
       [] {
         // Only the packed size is changed; the real size stays 1.
         HandEntry e{"a", "x"};
         e.compressed_size = 2;
         return one(e).bytes();
       }(),
       "a's sizes don't agree"},
      {"past its data", over_the_directory.bytes(), "a runs past where its data may be"},
      {"folder with data", one({"fonts/", "x", 0x0800, 0, 0x0314, 0x41ED0010}).bytes(),
       "fonts/ is a folder holding data"},
      {"twice", twice.bytes(), "logos/ is in it twice"},
      {"overlap", overlap.bytes(), "b overlaps another entry"},
      {"link", one({"fonts/l", "/etc/passwd", 0x0800, 0, 0x0314, 0xA1FF0000}).bytes(),
       "fonts/l is a link: a kit file holds only files and folders"},
      {"fifo", one({"p", "", 0x0800, 0, 0x0314, 0x11A40000}).bytes(),
       "p is a link: a kit file holds only files and folders"},
  };
  for (const auto& c : cases) {
    // Default limits, so the 10,001-entry case meets max_entries and the small ones come nowhere
    // near a limit.
    auto reader = ZipReader::open(put("case.zip", c.bytes), {});
    ASSERT_FALSE(reader) << c.what;
    const std::string& message = reader.error();
    // Only the start is compared for this case, because the message goes on after the quoted
    // words.
    if (c.what == "too deep") {
      EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
    } else {
      EXPECT_EQ(message, c.message) << c.what;
    }
  }
}

// The entries are 5 and 6 bytes, 11 together. Each refusal lowers one limit just under what the
// archive needs; the last call sets all three to exactly 2, 6 and 11, showing that a limit is
// itself allowed.
TEST_F(ZipReaderTest, LimitsOfSizeComeFromTheCaller) {
  const HandZip two({{"a", "12345"}, {"b", "123456"}});
  EXPECT_EQ(open_error(two, {10, 5, 100}), "b is 6 bytes, more than a kit file's file may be");
  EXPECT_EQ(open_error(two, {10, 100, 10}), "it unpacks to more than a kit file may hold");
  EXPECT_EQ(open_error(two, {1, 100, 100}), "it holds 2 files, more than a kit may (1)");
  EXPECT_EQ(open_error(two, {2, 6, 11}), "(opened)");
}

TEST_F(ZipReaderTest, HarmlessVariationOpens) {
  HandZip zip({{"a", "one"}, {"b/", ""}});
  // Puts the end record 1022 bytes before the file's end, so the reader has to search backwards
  // for it.
  zip.comment = std::string(1000, 'c');
  zip.entries[0].made_by = 0x0014;       // MS-DOS, so no Unix mode to look at
  zip.entries[0].external = 0xA1FF0020;  // which would be a link on Unix
  zip.entries[0].flags = 0x0002;         // no UTF-8 flag, another bit set
  // The length 9 is given because the field contains zero bytes, which would end a plain literal.
  // "a"'s data now starts at 30 + 1 + 9 = 40, so read() works only if the local extra field is
  // skipped.
  zip.entries[0].local_extra = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
  // Moves the second directory header to 46 + 1 + 9 = 56; finding "b/" below shows that the step
  // counts the extra field.
  zip.entries[0].central_extra = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
  auto reader = ZipReader::open(put("ok.zip", zip.bytes()), {});
  ASSERT_TRUE(reader) << reader.error();
  ASSERT_EQ(reader->entries().size(), 2u);
  EXPECT_EQ(reader->entries()[1].name, "b/");
  auto bytes = reader->read(reader->entries()[0]);
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(*bytes, "one");
}

// open() looks at the directory alone, so these archives open and the fault appears with the entry
// that has it.
TEST_F(ZipReaderTest, DamageShowsWhenAnEntryIsRead) {
  HandZip zip({{"a", "payload"}, {"b", "other"}, {"c", "third"}});
  // The directory still says "b", so the two names disagree.
  zip.entries[1].local_name = "x";
  zip.entries[2].crc = 1;
  std::string bytes = zip.bytes();
  auto reader = ZipReader::open(put("d.zip", bytes), {});
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ(reader->read(reader->entries()[1]).error(), "b's header names another file");
  EXPECT_EQ(reader->read(reader->entries()[2]).error(), "c is damaged (its CRC doesn't match)");
  // extract() goes through copy_to(), which has its own CRC check, separate from the one in
  // read().
  EXPECT_EQ(reader->extract(reader->entries()[2], root_ / "c").error(), "c is damaged (its CRC doesn't match)");

  bytes[0] = 'X';  // the first local header's signature
  // Data starts at 31, so this also spoils the second byte of "payload". The header's message is
  // still expected, since the header is checked before any data is summed.
  bytes[31 + 1] = 'Q';
  auto damaged = ZipReader::open(put("d.zip", bytes), {});
  ASSERT_TRUE(damaged) << damaged.error();
  EXPECT_EQ(damaged->read(damaged->entries()[0]).error(), "a's header is damaged");
}

TEST_F(ZipReaderTest, FlippedDataByteFailsTheCrcButOpens) {
  std::string bytes = one({"kit.json", "{\"id\":\"a\"}"}).bytes();
  // 30 header bytes and 8 of name put the data at 38; byte 41 is the "d" of "id", which becomes
  // "e". The length stays the same, so only the CRC can tell.
  bytes[30 + 8 + 3] ^= 0x01;
  auto reader = ZipReader::open(put("flip.zip", bytes), {});
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ(reader->read(reader->entries()[0]).error(), "kit.json is damaged (its CRC doesn't match)");
}

TEST_F(ZipReaderTest, ExtractNeverReplacesAnExistingPath) {
  auto reader = ZipReader::open(put("e.zip", one({"a", "new"}).bytes()), {});
  ASSERT_TRUE(reader);
  const auto existing = put("existing", "old");
  ::symlink("existing", (root_ / "link").c_str());
  // Tries a plain file and a link to it; the message must name the path asked for, not the link's
  // target.
  for (const auto& target : {existing, root_ / "link"}) {
    auto done = reader->extract(reader->entries()[0], target);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().rfind(target.string() + " can't be written (", 0), 0u) << done.error();
  }
  // Shows that neither attempt wrote through the link or emptied the file.
  std::ifstream in(existing);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST_F(ZipReaderTest, ExtractAllSkipsAndMakesEveryFolder) {
  // Covers a folder with nothing in it, a folder with its own entry, and folders known only from a
  // file's path.
  const auto path = root_ / "kit.zip";
  {
    // The writer's scope ends before the archive is opened again. 0 seconds is before 1980, which
    // the DOS time holds at its first day.
    auto writer = ZipWriter::create(path, 0);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->add_bytes("export.json", std::string_view("{}")));
    ASSERT_TRUE(writer->add_folder("empty"));
    ASSERT_TRUE(writer->add_folder("fonts"));
    ASSERT_TRUE(writer->add_bytes("fonts/A.ttf", std::string_view("font")));
    // No entry exists for "deep" or "deep/er"; extract_all() has to make them on the way to the
    // file.
    ASSERT_TRUE(writer->add_bytes("deep/er/x.txt", std::string_view("x")));
    // finish() can be called only on an rvalue, as it uses the writer up.
    ASSERT_TRUE(std::move(*writer).finish());
  }
  auto reader = ZipReader::open(path, {});
  ASSERT_TRUE(reader) << reader.error();
  const auto out = root_ / "out" / "version";
  auto written = reader->extract_all(out, [](std::string_view name) { return name == "export.json"; });
  ASSERT_TRUE(written) << written.error();
  // Files only, in the order they were added; "empty" and "fonts" are made but not listed.
  EXPECT_EQ(*written, (std::vector<std::filesystem::path>{out / "fonts/A.ttf", out / "deep/er/x.txt"}));
  EXPECT_EQ(folder_snapshot(out), (std::map<std::string, std::string>{{"deep", "/"},
                                                                      {"deep/er", "/"},
                                                                      {"deep/er/x.txt", "x"},
                                                                      {"empty", "/"},
                                                                      {"fonts", "/"},
                                                                      {"fonts/A.ttf", "font"}}));
}

// "fonts" already exists as a link, so making the folder reports that it exists, and opening it
// without following links then fails. The other folder must stay empty.
TEST_F(ZipReaderTest, ExtractAllFollowsNoLinkPlantedInTheFolder) {
  const auto outside = root_ / "outside";
  std::filesystem::create_directories(outside);
  const auto out = root_ / "stage";
  std::filesystem::create_directories(out);
  ::symlink(outside.c_str(), (out / "fonts").c_str());
  auto reader = ZipReader::open(put("l.zip", one({"fonts/A.ttf", "font"}).bytes()), {});
  ASSERT_TRUE(reader);
  // A null test means nothing is skipped.
  EXPECT_FALSE(reader->extract_all(out, nullptr));
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

// Needs Debian's zip: an archive of stored entries made by another tool opens, a deflated one is refused.
TEST_F(ZipReaderTest, ArchivesOfTheZipTool) {
  // A missing tool skips the test on a developer's machine but fails it where CI is set, so it
  // can't go unrun there unnoticed.
  if (::access("/usr/bin/zip", X_OK) != 0) {
    if (std::getenv("CI")) FAIL() << "zip is missing";
    GTEST_SKIP() << "zip (Debian's zip package) is missing";
  }
  std::filesystem::create_directories(root_ / "src" / "fonts");
  // Long runs of one letter shrink well, so -9 really does deflate them instead of falling back to
  // storing.
  put("src/kit.json", std::string(5000, 'k'));
  put("src/fonts/A.ttf", std::string(3000, 'a'));
  // Changing into the folder first keeps the stored names relative to it.
  const std::string base = "cd '" + (root_ / "src").string() + "' && zip -q -r -X ";
  ASSERT_EQ(std::system((base + "-0 ../stored.zip .").c_str()), 0);
  ASSERT_EQ(std::system((base + "-9 ../deflated.zip .").c_str()), 0);
  auto stored = ZipReader::open(root_ / "stored.zip", {});
  ASSERT_TRUE(stored) << stored.error();
  auto written = stored->extract_all(root_ / "out", nullptr);
  ASSERT_TRUE(written) << written.error();
  // Compares names and contents of both trees, including the "fonts" folder.
  EXPECT_EQ(folder_snapshot(root_ / "out"), folder_snapshot(root_ / "src"));
  auto deflated = ZipReader::open(root_ / "deflated.zip", {});
  ASSERT_FALSE(deflated);
  // Searches for part of the message because which entry is refused first depends on the order zip
  // wrote them in.
  EXPECT_NE(deflated.error().find(" is compressed: a kit file holds its files stored"), std::string::npos)
      << deflated.error();
}

}  // namespace
}  // namespace corvelin::kit_zip
