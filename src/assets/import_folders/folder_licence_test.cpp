/*
 * Checks how a folder's licence file is read from disk and how its signature is formed. The tests
 * write text into a scratch folder under the licence's own file name, read it back through
 * FolderLicence::read and compare fields or signatures. The helper writes to the same path each
 * time, so the order of steps matters: a read sees the last text written.
 */
#include "assets/import_folders/folder_licence.h"

#include <fstream>

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

std::optional<FolderLicence> read_text(const testing_support::ScratchFolder& scratch, const std::string& text) {
  // The stream is a temporary, closed at the end of this statement, so the bytes are flushed
  // before the read below. Binary mode keeps them as given, and truncation leaves no tail of a
  // longer text written earlier.
  std::ofstream(scratch.path() / FolderLicence::kFileName, std::ios::binary | std::ios::trunc) << text;
  return FolderLicence::read(scratch.path());
}

TEST(FolderLicence, MissingAndEmptyFiles) {
  testing_support::ScratchFolder scratch("folder-licence-empty");
  EXPECT_EQ(FolderLicence::read(scratch.path()), std::nullopt);
  EXPECT_EQ(FolderLicence::signature(std::nullopt), "none");

  // An empty object is a licence made of defaults, not a missing one, so its signature is a hash
  // and not "none".
  const auto empty = read_text(scratch, "{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, FolderLicence{});
  EXPECT_EQ(empty->source, "Import folder");
  EXPECT_EQ(empty->licence, "Unknown licence");
  EXPECT_EQ(empty->licence_class, LicenceClass::unknown);
  const std::string sig = FolderLicence::signature(empty);
  EXPECT_EQ(sig.size(), 16u);
  EXPECT_EQ(sig.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Writing the defaults out says the same thing.
  EXPECT_EQ(FolderLicence::signature(read_text(
                scratch, R"({"source":"Import folder","licence":"Unknown licence","licenceClass":"unknown"})")),
            sig);
}

TEST(FolderLicence, BrokenFilesAreNoLicenceAtAll) {
  testing_support::ScratchFolder scratch("folder-licence-broken");
  // One bad field costs the whole file, even where the other keys could keep their defaults. The
  // last text is well-formed but adds 13 bytes of JSON around kMaxBytes letters, so only its size
  // rules it out.
  const std::vector<std::string> broken = {
      R"({"url": "https://bad host/licence"})",
      R"({"url": ""})",
      R"({"licenceClass": "free"})",
      R"({"kind": 3})",
      R"({"kind": "poster"})",
      R"({"source": ["a"]})",
      R"({"credit": true})",
      "[]",
      "\"text\"",
      "{\"source\": \"cut",
      "\xff\xfe{}",
      std::string(64, '[') + std::string(64, ']'),
      std::string(100000, '[') + std::string(100000, ']'),
      "{\"source\":\"" + std::string(FolderLicence::kMaxBytes, 'a') + "\"}",
  };
  for (const std::string& text : broken) EXPECT_EQ(read_text(scratch, text), std::nullopt) << text.substr(0, 40);

  // A folder with the name of the licence file is no licence either.
  fs::remove(scratch.path() / FolderLicence::kFileName);
  // The regular file has to be removed first, because a directory can't be created under a name
  // already taken by a file.
  fs::create_directory(scratch.path() / FolderLicence::kFileName);
  EXPECT_EQ(FolderLicence::read(scratch.path()), std::nullopt);
}

TEST(FolderLicence, SignatureFollowsValuesNotLayout) {
  testing_support::ScratchFolder scratch("folder-licence-signature");
  const auto full = read_text(scratch, R"({"source":"Studio A","licence":"CC-BY 4.0","licenceClass":"creditNeeded",
      "url":"https://example.com/licence","credit":"Music by A","certificate":"c-1","kind":"music","notes":"n",
      "extra": {"ignored": true}})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->kind, AssetKind::music);
  EXPECT_EQ(full->url, "https://example.com/licence");
  const auto reordered = read_text(scratch, R"({
    "notes" : "n", "kind" : "music", "certificate" : "c-1", "credit" : "Music by A",
    "url" : "https://example.com/licence", "licenceClass" : "creditNeeded", "licence" : "CC-BY 4.0",
    "source" : "Studio A"
  })");
  // The two texts differ in key order, spacing and the unread "extra" key, and none of these may
  // reach the hash.
  EXPECT_EQ(FolderLicence::signature(full), FolderLicence::signature(reordered));
  FolderLicence other_credit = *full;
  other_credit.credit = "Music by B";
  EXPECT_NE(FolderLicence::signature(other_credit), FolderLicence::signature(full));
  // What is written reads back as the same licence.
  auto again = JsonCodec<FolderLicence>::read(JsonCodec<FolderLicence>::write(*full));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *full);
}

}  // namespace
}  // namespace corvelin
