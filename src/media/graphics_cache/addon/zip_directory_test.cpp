#include "media/graphics_cache/addon/zip_directory.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/graphics_cache/addon/addon_test_support.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::graphics_cache::addon {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

struct ZipRecord {
  std::string name;
  std::uint32_t size = 1;
  std::uint32_t offset = 0;
  std::uint32_t attributes = 0100644u << 16;
  std::uint8_t host = 3;
};

// Only what the listing reads: no file data, a central directory of the records and the end record.
std::string zip_of(const std::vector<ZipRecord>& records, std::uint16_t count_field, std::string_view comment = "",
                   std::uint32_t offset_field = 0) {
  std::string directory;
  for (const ZipRecord& r : records) {
    directory += "PK\x01\x02";
    directory += static_cast<char>(20);
    directory += static_cast<char>(r.host);
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, 8);  // deflated
    put32(directory, 0);  // time and date
    put32(directory, 0xCAFEF00D);
    put32(directory, r.size);
    put32(directory, r.size);
    put16(directory, static_cast<std::uint32_t>(r.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, r.attributes);
    put32(directory, r.offset);
    directory += r.name;
  }
  std::string zip = std::string(4, 'x') + directory;  // four bytes stand in for the entries' data
  zip += "PK\x05\x06";
  put16(zip, 0);
  put16(zip, 0);
  put16(zip, count_field);
  put16(zip, count_field);
  put32(zip, static_cast<std::uint32_t>(directory.size()));
  put32(zip, offset_field == 0 ? 4 : offset_field);
  put16(zip, static_cast<std::uint32_t>(comment.size()));
  zip += comment;
  return zip;
}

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
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"shell/", "shell/chrome-headless-shell", "shell/lib/", "shell/lib/a.so"}));
  for (const ZipEntry& entry : *listed) {
    EXPECT_EQ(entry.is_dir, entry.name.ends_with('/')) << entry.name;
    if (entry.name == "shell/chrome-headless-shell") {
      EXPECT_EQ(entry.size, 5000u);
      EXPECT_LT(entry.packed_size, 5000u);
      EXPECT_EQ(entry.mode & 0777, 0755u);
      EXPECT_EQ(entry.mode & 0xF000, 0x8000u);
    }
  }

  // The longest comment a ZIP can carry still leaves the end record within the tail that is read.
  ASSERT_TRUE(testing::run_in(work.path(), "head -c 65535 /dev/zero | tr '\\0' 'z' | zip -qz shell.zip"));
  auto commented = zip_entries(work / "shell.zip", "shell.zip");
  ASSERT_TRUE(commented) << commented.error();
  EXPECT_EQ(commented->size(), listed->size());

  ASSERT_TRUE(testing::run_in(work.path(), "ln -s chrome-headless-shell shell/link && zip -qry links.zip shell"));
  auto link = zip_entries(work / "links.zip", "links.zip");
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error(), "links.zip has \"shell/link\", a symbolic link, which an add-on part never holds, so nothing was installed");

  auto missing = zip_entries(work / "absent.zip", "absent.zip");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "can't read absent.zip: No such file or directory");
}

TEST(ZipDirectory, RefusesDamagedAndHostileDirectories) {
  const std::string damaged = "c.zip is damaged (its directory can't be read)";
  const std::string outside = ", outside the folder it unpacks into, so nothing was installed";
  struct Case {
    std::string what;
    std::string bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"shorter than an end record", "PK\x05\x06", damaged},
      {"no end record", std::string(100, '\0'), damaged},
      {"directory past the end", zip_of({{.name = "a"}}, 1, "", 1000), damaged},
      {"more entries than records", zip_of({{.name = "a"}}, 2), damaged},
      {"ZIP64 offset field", zip_of({{.name = "a"}}, 1, "", 0xFFFFFFFF), damaged},
      {"ZIP64 size", zip_of({{.name = "a", .size = 0xFFFFFFFF}}, 1), damaged},
      {"ZIP64 entry offset", zip_of({{.name = "a", .offset = 0xFFFFFFFF}}, 1), damaged},
      {"parent segment", zip_of({{.name = "../a"}}, 1), "c.zip has an entry named \"../a\"" + outside},
      {"absolute", zip_of({{.name = "/a"}}, 1), "c.zip has an entry named \"/a\"" + outside},
      {"backslash", zip_of({{.name = "a\\..\\b"}}, 1), "c.zip has an entry named \"a\\\\..\\\\b\"" + outside},
      {"unsafe after a ZIP64 entry", zip_of({{.name = "a", .size = 0xFFFFFFFF}, {.name = "../b"}}, 2), damaged},
      {"symbolic link", zip_of({{.name = "l", .attributes = 0120777u << 16}}, 1),
       "c.zip has \"l\", a symbolic link, which an add-on part never holds, so nothing was installed"},
  };
  for (const Case& c : cases) {
    auto result = zip_entries_of(c.bytes, "c.zip");
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.message) << c.what;
  }

  // A link's mode bits mean nothing from a host other than Unix; a signature too near the end of the file to
  // start an end record is passed over.
  auto foreign = zip_entries_of(zip_of({{.name = "l", .attributes = 0120777u << 16, .host = 0}}, 1, "PK\x05\x06"), "c.zip");
  ASSERT_TRUE(foreign) << foreign.error();
  ASSERT_EQ(foreign->size(), 1u);
  EXPECT_EQ((*foreign)[0], (ZipEntry{.name = "l", .size = 1, .packed_size = 1, .header_offset = 0, .crc32 = 0xCAFEF00D,
                                     .mode = 0, .method = 8, .is_dir = false}));
}

}  // namespace
}  // namespace corvelin::graphics_cache::addon
