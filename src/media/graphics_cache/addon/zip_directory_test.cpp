/*
 * Tests the directory reader from both ends: archives made by the system's zip tool are read from
 * disk, and archives built in memory by HandZip carry one wrong field each. The first test needs a
 * shell with zip, head, tr and ln. The second compares the full error text, so a change of wording
 * in the reader has to be made here too.
 */
#include "media/graphics_cache/addon/zip_directory.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/kit_zip/testing/hand_zip.h"
#include "media/graphics_cache/addon/addon_test_support.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::graphics_cache::addon {
namespace {

namespace fs = std::filesystem;
using kit_zip::testing::HandEntry;
using kit_zip::testing::HandZip;
using testing_support::ScratchFolder;

// One entry of a hand-made archive with the given name and data, bent as the case needs.
HandEntry hand_entry(std::string name, std::string data = "x") { return HandEntry(std::move(name), std::move(data)); }

TEST(ZipDirectory, ListsAnArchiveOfTheZipTool) {
  ScratchFolder work{"zip-tool"};
  testing::write_file(work / "shell/chrome-headless-shell", std::string(5000, 'c'));
  testing::write_file(work / "shell/lib/a.so", "so");
  fs::permissions(work / "shell/chrome-headless-shell", fs::perms(0755));
  ASSERT_TRUE(testing::run_in(work.path(), "zip -qr shell.zip shell"));
  auto listed = zip_entries(work / "shell.zip", "shell.zip");
  ASSERT_TRUE(listed) << listed.error();
  std::vector<std::string> names;
  for (const ZipEntry& entry : *listed) names.push_back(entry.name);
  // Sorted because the tool stores entries in the order it walks the folder, which isn't fixed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"shell/", "shell/chrome-headless-shell", "shell/lib/", "shell/lib/a.so"}));
  for (const ZipEntry& entry : *listed) {
    EXPECT_EQ(entry.is_dir, entry.name.ends_with('/')) << entry.name;
    if (entry.name == "shell/chrome-headless-shell") {
      EXPECT_EQ(entry.size, 5000u);
      // 5000 equal bytes pack well, so this shows that the packed and full sizes aren't swapped.
      EXPECT_LT(entry.packed_size, 5000u);
      EXPECT_EQ(entry.mode & 0777, 0755u);
      // 0x8000 is the Unix type of a regular file; the permission bits are checked separately
      // above.
      EXPECT_EQ(entry.mode & 0xF000, 0x8000u);
    }
  }

  // The longest comment a ZIP can carry still leaves the end record within the tail that is read.
  ASSERT_TRUE(testing::run_in(work.path(), "head -c 65535 /dev/zero | tr '\\0' 'z' | zip -qz shell.zip"));
  auto commented = zip_entries(work / "shell.zip", "shell.zip");
  ASSERT_TRUE(commented) << commented.error();
  EXPECT_EQ(commented->size(), listed->size());

  // The -y option stores the link itself. Without it zip would follow the link and store a plain
  // copy of the file, and there would be nothing to refuse.
  ASSERT_TRUE(testing::run_in(work.path(), "ln -s chrome-headless-shell shell/link && zip -qry links.zip shell"));
  auto link = zip_entries(work / "links.zip", "links.zip");
  ASSERT_FALSE(link);
  EXPECT_EQ(
      link.error(),
      "links.zip has \"shell/link\", a symbolic link, which an add-on part never holds, so nothing was installed");

  auto missing = zip_entries(work / "absent.zip", "absent.zip");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "can't read absent.zip: No such file or directory");
}

TEST(ZipDirectory, RefusesDamagedAndHostileDirectories) {
  const std::string damaged = "c.zip is damaged (its directory can't be read)";
  const std::string outside = ", outside the folder it unpacks into, so nothing was installed";
  // Builds a one-entry archive and applies the change before the bytes are made, so the rest of
  // the archive stays well formed and the changed field alone can cause the refusal.
  auto bent = [](const std::function<void(HandZip&)>& change) {
    HandZip zip({hand_entry("a")});
    change(zip);
    return zip.bytes();
  };
  struct Case {
    std::string what;
    std::string bytes;
    std::string message;
  };
  // With a count of 2 and one record, the walk has no bytes left for the second. The mode 0120777
  // is 0xA1FF, a link with full permissions. The case with a good entry first shows that one bad
  // name refuses the whole list. Backslashes appear doubled in the expected message because the
  // name is quoted there.
  const std::vector<Case> cases = {
      {"shorter than an end record", "PK\x05\x06", damaged},
      {"no end record", std::string(100, '\0'), damaged},
      {"directory past the end", bent([](HandZip& z) { z.directory_offset = 1000; }), damaged},
      {"more entries than records", bent([](HandZip& z) { z.count = 2; }), damaged},
      {"ZIP64 directory offset", bent([](HandZip& z) { z.directory_offset = 0xFFFFFFFF; }), damaged},
      {"ZIP64 size", bent([](HandZip& z) { z.entries[0].size = 0xFFFFFFFF; }), damaged},
      {"ZIP64 packed size", bent([](HandZip& z) { z.entries[0].compressed_size = 0xFFFFFFFF; }), damaged},
      {"ZIP64 entry offset", bent([](HandZip& z) { z.entries[0].offset = 0xFFFFFFFF; }), damaged},
      {"parent segment", HandZip({hand_entry("../a")}).bytes(), "c.zip has an entry named \"../a\"" + outside},
      {"absolute", HandZip({hand_entry("/a")}).bytes(), "c.zip has an entry named \"/a\"" + outside},
      {"backslash", HandZip({hand_entry("a\\..\\b")}).bytes(), "c.zip has an entry named \"a\\\\..\\\\b\"" + outside},
      {"unsafe after a good entry", HandZip({hand_entry("a"), hand_entry("b/../../c")}).bytes(),
       "c.zip has an entry named \"b/../../c\"" + outside},
      {"symbolic link", bent([](HandZip& z) { z.entries[0].external = 0120777u << 16; }),
       "c.zip has \"a\", a symbolic link, which an add-on part never holds, so nothing was installed"},
  };
  for (const Case& c : cases) {
    auto result = zip_entries_of(c.bytes, "c.zip");
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.message) << c.what;
  }

  // A link's mode bits mean nothing from a host other than Unix; a signature too near the end of the file to
  // start an end record is passed over.
  auto foreign = zip_entries_of(bent([](HandZip& z) {
                                  // The high byte of 0x0014 is 0, not 3, so the link bits are
                                  // ignored and the mode reads 0. The four-byte comment puts a
                                  // false signature at the very end; the search starts 22 bytes
                                  // from the end and finds the real record four bytes further
                                  // back.
                                  z.entries[0].external = 0120777u << 16;
                                  z.entries[0].made_by = 0x0014;
                                  z.comment = "PK\x05\x06";
                                }),
                                "c.zip");
  ASSERT_TRUE(foreign) << foreign.error();
  ASSERT_EQ(foreign->size(), 1u);
  // Compares every field at once. The data is the single byte "x", stored unpacked, so both sizes
  // are 1 and the method is 0.
  EXPECT_EQ((*foreign)[0], (ZipEntry{.name = "a",
                                     .size = 1,
                                     .packed_size = 1,
                                     .header_offset = 0,
                                     .crc32 = 0x8CDC1683,
                                     .mode = 0,
                                     .method = 0,
                                     .is_dir = false}));
}

}  // namespace
}  // namespace corvelin::graphics_cache::addon
