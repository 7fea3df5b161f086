/*
 * Checks the tar reader's number fields, name rules, limits, file modes and error sentences,
 * mainly on archives that TarWriter builds in memory. Those go through unpack_bytes, which fills
 * in the label and the add-on's own limits, with a filter that writes, skips, records or refuses.
 * The gzip tests go through unpack_gzip_tar instead, so the child process and the tar reader run
 * together. Everything is unpacked under a ScratchFolder, from which written files are read back.
 * Error messages are compared whole, so a change of wording in the reader has to be made here too.
 */
#include "media/graphics_cache/addon/archive.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/graphics_cache/addon/addon_test_support.h"
#include "media/graphics_cache/addon/gunzip.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::graphics_cache::addon {
namespace {

namespace fs = std::filesystem;
using testing::TarHeader;
using testing::TarWriter;
using testing_support::ScratchFolder;

// Starts the messages the reader words itself; a filter's own refusal comes back without it, as
// "no thanks" below shows.
constexpr std::string_view kTarLabel = "part.tgz";

// Returns the archive's name unchanged, so the list from unpack_tar can be compared with the names
// put into the archive.
const EntryFilter kTarWriteAll = [](const TarEntry& entry) -> EntryAction { return {EntryAction::Write{entry.path}}; };
const EntryFilter kTarSkipAll = [](const TarEntry&) -> EntryAction { return {EntryAction::Skip{}}; };

// The reader only views `bytes`, so they must outlive the call; a temporary archive passed as the
// argument does, and the result owns its strings.
Result<std::vector<std::string>, std::string> unpack_bytes(std::string_view bytes, const fs::path& dest,
                                                           const EntryFilter& filter = kTarWriteAll) {
  MemoryReader reader(bytes);
  return unpack_tar(reader, dest, kTarLabel, kMostTarEntries, kMostTarBytes, filter);
}

std::uint32_t tar_mode_of(const fs::path& path) {
  struct stat facts {};
  ::stat(path.c_str(), &facts);
  // The mask drops the file-type bits but keeps set-uid, set-gid and sticky, so a set-uid bit that
  // slipped through would show as 04755 instead of 0755.
  return facts.st_mode & 07777;
}

// The largest octal value is a 1 and twenty-one 7s, 1 + 21 * 3 = 64 bits, all set; a 2 and
// twenty-one 0s is 2^64 and no longer fits. In base-256 the high bit of the first byte is only the
// marker: "\x80" with a tail of 01 00 reads as 256, while the low bit of "\x81" counts as a digit
// and, with eight bytes after it, stands for 2^64.
TEST(TarNumbers, OctalAndBase256Fields) {
  struct Case {
    std::string field;
    std::optional<std::uint64_t> value;
  };
  // Fields with a NUL inside are built with an explicit length, since a plain literal would be cut
  // at the first NUL.
  const Case cases[] = {
      {std::string("0000644\0", 8), 0644},
      {"  12 \t", 10},
      {std::string(8, '\0'), 0},
      {"        ", 0},
      {"+17", 15},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"-", std::nullopt},
      {"0008", std::nullopt},
      {"1 2", std::nullopt},
      {std::string("7\0"
                   "99",
                   4),
       7},
      {"1777777777777777777777", 0xFFFFFFFFFFFFFFFF},
      {"2000000000000000000000", std::nullopt},
      {std::string("\x80\0\0\0\0\0\0\0\0\0\x01\x00", 12), 256},
      {std::string("\x80\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9), 0xFFFFFFFFFFFFFFFF},
      {std::string("\x81\0\0\0\0\0\0\0\0", 9), std::nullopt},  // 2^64
      {std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(octal(c.field), c.value) << quoted_name(c.field);
}

// A ".." counts only as a whole segment, so "..hidden" stays. Nothing is resolved: "a/.." is
// refused although it would come back to the folder itself. "." gives an empty path, which is
// different from none.
TEST(SafeNames, PlainNamesStayAndEscapesAreRefused) {
  struct Case {
    std::string name;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"bin/node", "bin/node"},
      {"./a//b/", "a/b"},
      {".", ""},
      {"a/./b", "a/b"},
      {"..hidden/..x", "..hidden/..x"},
      {"../etc/passwd", std::nullopt},
      {"a/../../b", std::nullopt},
      {"a/..", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"a\\..\\b", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(safe_relative(c.name), c.path) << quoted_name(c.name);
}

// Two modes come out: 0755 for the entries with execute bits (0755 and 04711) and 0644 for those
// without (0600 and 0666). The archive's read, write and set-uid bits have no say.
TEST(TarReader, WritesFilesAndFoldersWithOnlyTheExecuteBitsOfTheirModes) {
  ScratchFolder dest{"tar-modes"};
  TarWriter tar;
  tar.folder("pkg/")
      .file("pkg/run", "#!/bin/sh\n", "0000755")
      .file("pkg/secret", "s", "0000600")
      .file("pkg/setuid", "x", "0004711")
      .file("pkg/world", "w", "0000666")
      .end();
  auto written = unpack_bytes(tar.bytes(), dest.path());
  ASSERT_TRUE(written) << written.error();
  // pkg/ is missing from the list because only files are reported, not folders.
  EXPECT_EQ(*written, (std::vector<std::string>{"pkg/run", "pkg/secret", "pkg/setuid", "pkg/world"}));
  EXPECT_EQ(testing::read_file(dest / "pkg/run"), "#!/bin/sh\n");
  EXPECT_EQ(tar_mode_of(dest / "pkg/run"), 0755u);
  EXPECT_EQ(tar_mode_of(dest / "pkg/secret"), 0644u);
  EXPECT_EQ(tar_mode_of(dest / "pkg/setuid"), 0755u);
  EXPECT_EQ(tar_mode_of(dest / "pkg/world"), 0644u);
}

// Covers archives from a real tar program, which may lay out headers in ways TarWriter doesn't.
TEST(TarReader, AnArchiveOfGnuTarUnpacksThroughGzip) {
  ScratchFolder work{"tar-gnu"};
  const std::string deep = "package/" + std::string(120, 'd') + "/file.txt";  // past the 100-byte name field
  testing::write_file(work / "src" / deep, "deep");
  testing::write_file(work / "src/package/bin/tool", "tool");
  fs::permissions(work / "src/package/bin/tool", fs::perms(0755));
  // Packs from inside src so that entry names begin with package/, and writes the archives one
  // folder up, outside the tree being packed.
  ASSERT_TRUE(testing::run_in(work / "src", "tar -czf ../gnu.tgz package && tar --format=pax -czf ../pax.tgz package"));
  for (const char* archive : {"gnu.tgz", "pax.tgz"}) {
    // Nothing here creates this folder, so the unpacking has to.
    const fs::path dest = work / (std::string(archive) + "-out");
    std::vector<std::string> seen;
    const EntryFilter record = [&](const TarEntry& entry) -> EntryAction {
      seen.push_back(entry.path);
      return {EntryAction::Write{entry.path}};
    };
    auto unpacked = unpack_gzip_tar(work / archive, dest, archive, record);
    ASSERT_TRUE(unpacked) << unpacked.error();
    EXPECT_EQ(testing::read_file(dest / deep), "deep") << archive;
    EXPECT_EQ(tar_mode_of(dest / "package/bin/tool"), 0755u) << archive;
    // The filter must be shown the full 137-character name, not a shortened one from the header's
    // name field, because it decides by that name.
    EXPECT_NE(std::find(seen.begin(), seen.end(), deep), seen.end()) << archive;
  }
}

TEST(TarReader, EmptyArchiveAndTheEndOfTheStream) {
  ScratchFolder dest{"tar-ends"};
  // One zero block is enough to end an archive, though tar writers usually put two.
  auto empty = unpack_bytes(std::string(512, '\0'), dest.path());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_TRUE(fs::is_empty(dest.path()));

  TarWriter whole;
  // There is no end() here, so the stream stops where the next header or the zero block should
  // begin. That must fail, or a download cut between two entries would pass as whole.
  whole.file("a", "abc");
  std::string cut = whole.bytes();
  auto at_boundary = unpack_bytes(cut, dest / "boundary");
  ASSERT_FALSE(at_boundary);
  EXPECT_EQ(at_boundary.error(), "part.tgz ends early (unexpected end of file)");

  // Keeps the 512-byte header and 2 of the 3 data bytes, which gives the other reason in the
  // message.
  cut.resize(512 + 2);
  auto mid_file = unpack_bytes(cut, dest / "mid");
  ASSERT_FALSE(mid_file);
  EXPECT_EQ(mid_file.error(), "part.tgz ends early (a file is cut short)");
}

// The filter answers Write to everything, so each refusal comes from the reader and not from the
// filter.
TEST(TarReader, RefusesHostileArchivesInOneSentence) {
  const std::string outside = ", outside the folder it unpacks into, so nothing was installed";
  auto named = [](std::string name) { return TarWriter().header({.name = std::move(name)}).end().bytes(); };
  // The header's own name, "safe", is acceptable, so only a check on the name that replaces it can
  // refuse the entry.
  auto with_pax_path = [](std::string path) {
    return TarWriter().extended('x', testing::pax_record("path", path)).file("safe", "").end().bytes();
  };
  auto of_type = [](char type) { return TarWriter().header({.name = "odd", .type = type}).end().bytes(); };
  struct Case {
    std::string what;
    std::string bytes;
    std::string message;
  };
  // A NUL is treated differently by source: a GNU long name ends at it, so "../up\0junk" is
  // reported as "../up", while a pax path keeps it and is refused for it. The ustar prefix is
  // joined with "/" before the check, which makes "/abs" and "x" into "/abs/x".
  const std::vector<Case> cases = {
      {"parent segment", named("a/../../x"), "part.tgz has an entry named \"a/../../x\"" + outside},
      {"absolute", named("/etc/cron.d/x"), "part.tgz has an entry named \"/etc/cron.d/x\"" + outside},
      {"backslash", named("a\\b"), "part.tgz has an entry named \"a\\\\b\"" + outside},
      {"NUL in a pax path", with_pax_path(std::string("a\0b", 3)), "part.tgz has an entry named \"a\\0b\"" + outside},
      {"pax path over a safe name", with_pax_path("../../x"), "part.tgz has an entry named \"../../x\"" + outside},
      {"GNU long name", TarWriter().extended('L', std::string("../up\0junk", 10)).file("safe", "").end().bytes(),
       "part.tgz has an entry named \"../up\"" + outside},
      {"ustar prefix", TarWriter().header({.name = "x", .prefix = "/abs"}).end().bytes(),
       "part.tgz has an entry named \"/abs/x\"" + outside},
      {"hard link", of_type('1'),
       "part.tgz has \"odd\", a hard link entry, which an add-on part never holds, so nothing was installed"},
      {"symbolic link", of_type('2'),
       "part.tgz has \"odd\", a symbolic link entry, which an add-on part never holds, so nothing was installed"},
      {"character device", of_type('3'),
       "part.tgz has \"odd\", a device entry, which an add-on part never holds, so nothing was installed"},
      {"block device", of_type('4'),
       "part.tgz has \"odd\", a device entry, which an add-on part never holds, so nothing was installed"},
      {"FIFO", of_type('6'),
       "part.tgz has \"odd\", a FIFO entry, which an add-on part never holds, so nothing was installed"},
      {"GNU sparse", of_type('S'),
       "part.tgz has \"odd\", a special entry, which an add-on part never holds, so nothing was installed"},
      {"blank checksum", TarWriter().header({.name = "a", .checksum_field = "        "}).end().bytes(),
       "part.tgz is damaged (a header's checksum is wrong)"},
      {"wrong checksum", TarWriter().header({.name = "a", .checksum_field = "0000001"}).end().bytes(),
       "part.tgz is damaged (a header's checksum is wrong)"},
      {"size that isn't a number", TarWriter().header({.name = "a", .size_field = "12x"}).end().bytes(),
       "part.tgz is damaged (a bad size)"},
      {"base-256 size past 64 bits",
       TarWriter().header({.name = "a", .size_field = std::string(12, '\xFF')}).end().bytes(),
       "part.tgz is damaged (a bad size)"},
      {"extended header past 1 MiB", TarWriter().extended('L', std::string(kMostExtendedHeader + 1, 'a')).end().bytes(),
       "part.tgz has an extended header too long to read"},
  };
  for (const Case& c : cases) {
    // A new folder for each case keeps files left by one failure from affecting the next.
    ScratchFolder dest{"tar-hostile"};
    auto result = unpack_bytes(c.bytes, dest.path());
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.message) << c.what;
  }
}

// The two checks differ in when they apply. The name is checked before the filter is asked, so
// Skip doesn't excuse "../x"; a link is refused only if the filter wants it written, so a filter
// can pass over links it doesn't need.
TEST(TarReader, UnsafeNamesRefuseEvenWhenSkippedAndSkippedLinksPass) {
  ScratchFolder dest{"tar-skip"};
  const std::string unsafe = TarWriter().file("../x", "data").end().bytes();
  auto skipped = unpack_bytes(unsafe, dest.path(), kTarSkipAll);
  ASSERT_FALSE(skipped);
  EXPECT_EQ(skipped.error(),
            "part.tgz has an entry named \"../x\", outside the folder it unpacks into, so nothing was installed");

  const std::string with_link =
      TarWriter().header({.name = "bin/npm", .type = '2'}).file("bin/node", "elf").end().bytes();
  const EntryFilter only_files = [](const TarEntry& entry) -> EntryAction {
    if (entry.kind != EntryKind::file) return {EntryAction::Skip{}};
    return {EntryAction::Write{entry.path}};
  };
  auto passed = unpack_bytes(with_link, dest.path(), only_files);
  ASSERT_TRUE(passed) << passed.error();
  EXPECT_EQ(*passed, std::vector<std::string>{"bin/node"});

  // Refuse carries the whole sentence, which comes back word for word.
  const EntryFilter refusing = [](const TarEntry&) -> EntryAction { return {EntryAction::Refuse{"no thanks"}}; };
  auto refused = unpack_bytes(with_link, dest / "refused", refusing);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "no thanks");
}

TEST(TarReader, AFileNamedTwiceIsRefusedWhileFoldersMayRepeat) {
  ScratchFolder dest{"tar-twice"};
  // "d/f" and "./d//f" differ as text but are one file once the filter has cleaned them, and the
  // repeat must be caught on that result.
  const std::string bytes = TarWriter().folder("d/").folder("d/").file("d/f", "1").file("./d//f", "2").end().bytes();
  auto result = unpack_bytes(bytes, dest.path(), [](const TarEntry& entry) -> EntryAction {
    // The dereference relies on unpack_tar having checked the name before it asks the filter.
    return {EntryAction::Write{*safe_relative(entry.path)}};
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), fmt::format("part.tgz names {} twice, so nothing was installed", (dest / "d/f").string()));
  // The first file keeps its content: the second is refused before it can overwrite it, and a
  // failure doesn't remove what was written.
  EXPECT_EQ(testing::read_file(dest / "d/f"), "1");
}

// Some old writers summed header bytes as signed chars. The two sums differ only when a byte is
// 0x80 or more, hence the name with C3 A9: each of those counts 256 less, 512 in total. The second
// header gives its size in base-256, where the last byte makes it 2, the length of "hi".
TEST(TarReader, HeadersOfSignedChecksumsAndBase256SizesRead) {
  ScratchFolder dest{"tar-old-writers"};
  const std::string bytes = TarWriter()
                                .header({.name = "caf\xC3\xA9", .size = 3, .signed_checksum = true})
                                .data("abc")
                                .header({.name = "big", .size_field = std::string("\x80\0\0\0\0\0\0\0\0\0\0\x02", 12)})
                                .data("hi")
                                .end()
                                .bytes();
  auto written = unpack_bytes(bytes, dest.path());
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(testing::read_file(dest / "caf\xC3\xA9"), "abc");
  EXPECT_EQ(testing::read_file(dest / "big"), "hi");
}

TEST(TarReader, PaxPathWinsOverLongNameAndBothApplyToOneEntry) {
  ScratchFolder dest{"tar-names"};
  std::vector<std::string> seen;
  const EntryFilter record = [&](const TarEntry& entry) -> EntryAction {
    seen.push_back(entry.path);
    return {EntryAction::Skip{}};
  };
  // A pax record begins with its length in decimal, which "zz" is not. Reading stops there: the
  // path before it holds and the one after it is not reached.
  const std::string records =
      testing::pax_record("path", "from-pax") + "zz broken record\n" + testing::pax_record("path", "never-read");
  const std::string bytes = TarWriter()
                                .extended('L', "from-long-name")
                                .extended('x', testing::pax_record("path", "from-pax"))
                                .file("from-header", "")
                                .file("second", "")
                                .extended('L', std::string("long\0ignored", 12))
                                .file("third", "")
                                .extended('x', records)
                                .extended('g', testing::pax_record("path", "global-is-ignored"))
                                .file("fourth", "")
                                .header({.name = "name", .prefix = "ustar-prefix"})
                                .end()
                                .bytes();
  auto result = unpack_bytes(bytes, dest.path(), record);
  ASSERT_TRUE(result) << result.error();
  // One name for each of the five files. The first has both a long name and a pax path, and pax
  // wins; "second" shows that neither carries over to the next entry. The global header between
  // the pax records and "fourth" neither renames it nor drops the pending path.
  EXPECT_EQ(seen, (std::vector<std::string>{"from-pax", "second", "long", "from-pax", "ustar-prefix/name"}));
}

TEST(TarReader, LimitsAtTheirEdges) {
  ScratchFolder dest{"tar-limits"};
  std::vector<std::string> seen;
  // Skips instead of writing, because a name of 1,048,576 characters is far past what a file
  // system accepts.
  const EntryFilter record = [&](const TarEntry& entry) -> EntryAction {
    seen.push_back(entry.path);
    return {EntryAction::Skip{}};
  };
  // A long name of exactly the most an extended header may hold is read whole.
  const std::string longest(kMostExtendedHeader, 'n');
  ASSERT_TRUE(unpack_bytes(TarWriter().extended('L', longest).file("x", "").end().bytes(), dest.path(), record));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], longest);

  // Folder entries carry no data, yet their size fields count towards the total.
  auto sized = [](std::uint64_t first, std::uint64_t second) {
    return TarWriter()
        .header({.name = "d/", .size = first, .type = '5'})
        .header({.name = "e/", .size = second, .type = '5'})
        .end()
        .bytes();
  };
  // The sum lands exactly on the limit, (2,147,483,648 - 1) + 1, and passes; the next call goes
  // one byte over and fails.
  EXPECT_TRUE(unpack_bytes(sized(kMostTarBytes - 1, 1), dest.path(), kTarSkipAll));
  auto over = unpack_bytes(sized(kMostTarBytes, 1), dest.path(), kTarSkipAll);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "part.tgz holds more than an add-on part should");

  auto headers = [](std::size_t count) {
    TarWriter tar;
    tar.extended('g', "");  // extended headers count too
    // Starts at 1 because the global header is already one of `count`. With 50,001 headers there
    // are just 50,000 folders, so the refusal below proves that the extended header was counted.
    for (std::size_t i = 1; i < count; ++i) tar.folder("d/");
    return tar.end().bytes();
  };
  EXPECT_TRUE(unpack_bytes(headers(kMostTarEntries), dest.path(), kTarSkipAll));
  auto too_many = unpack_bytes(headers(kMostTarEntries + 1), dest.path(), kTarSkipAll);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error(), "part.tgz has more entries than an add-on part should");
}

// gzip finds a wrong checksum only after it has put out all the data, so the tar can read
// perfectly and the failure shows only in the exit status.
TEST(GzipTar, AGzipFailureAfterAGoodTarFailsAndATarErrorComesFirst) {
  ScratchFolder work{"gzip-tar"};
  auto damaged_crc = [&](const fs::path& path, std::string_view tar) {
    testing::write_gzip(path, tar);
    std::string bytes = testing::read_file(path);
    // A gzip file ends with four bytes of CRC and four of length, so size() - 8 is the first CRC
    // byte; XOR with a nonzero value is sure to change it.
    bytes[bytes.size() - 8] ^= 0x55;  // the CRC-32 of the trailer
    testing::write_file(path, bytes);
  };
  damaged_crc(work / "good-tar.tgz", TarWriter().file("a", "data").end().bytes());
  auto gzip_failed = unpack_gzip_tar(work / "good-tar.tgz", work / "out1", "good-tar.tgz", kTarWriteAll);
  ASSERT_FALSE(gzip_failed);
  EXPECT_EQ(gzip_failed.error(), "good-tar.tgz is damaged (it doesn't uncompress)");

  // Both layers fail here, and the tar reader's sentence is the one reported.
  damaged_crc(work / "bad-tar.tgz", TarWriter().file("../a", "data").end().bytes());
  auto tar_failed = unpack_gzip_tar(work / "bad-tar.tgz", work / "out2", "bad-tar.tgz", kTarWriteAll);
  ASSERT_FALSE(tar_failed);
  EXPECT_EQ(tar_failed.error(),
            "bad-tar.tgz has an entry named \"../a\", outside the folder it unpacks into, so nothing was installed");

  // gzip itself starts but has no file to read, so the tar reader meets an empty stream and its
  // message wins over the one about uncompressing.
  auto not_gzip = unpack_gzip_tar(work / "absent.tgz", work / "out3", "absent.tgz", kTarWriteAll);
  ASSERT_FALSE(not_gzip);
  EXPECT_EQ(not_gzip.error(), "absent.tgz ends early (unexpected end of file)");
}

}  // namespace
}  // namespace corvelin::graphics_cache::addon
