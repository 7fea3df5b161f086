/*
 * Runs create_draft against real folders under the system's temporary directory. The fixture gives
 * a test its own empty folder and a helper that fixes the creator, time zone, creation time and,
 * by default, the id, so package names can be spelled out in full. With the name fixed, calling
 * the helper twice for one title and folder is a collision, which the refusal and racing tests
 * provoke on purpose.
 */
#include "format/package/prompter_project_factory.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/files/read_whole_file.h"

namespace corvelin::format {
namespace {

namespace fs = std::filesystem;

// The first eight digits, in lower case, close the package names expected below: 0a1b2c3d.
const Uuid kId = *Uuid::parse("0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D");
const Uuid kScript = *Uuid::parse("11111111-2222-4333-8444-555555555555");
const TimeZone kUtc{.fixed_offset = 0};
const UuidMaker kFixedId = [] { return kId; };

class PrompterProjectFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs apart; a folder left behind by an
    // earlier run with the same pair is removed first.
    dir_ = fs::temp_directory_path() / ("corvelin-draft-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Result<PrompterProjectDraft, PrompterProjectFactoryCreationError> create(
      std::optional<std::string> title, const fs::path& folder, const UuidMaker& make_id = kFixedId,
      std::optional<PrompterProjectMetadataScriptReference> script_ref = std::nullopt) const {
    // The 3600.5 seconds count from 2001-01-01 00:00 UTC, so the folder name reads 010000 while
    // the half second survives only in the metadata.
    return PrompterProjectFactory::create_draft(title, script_ref, folder, "Corvelin 1.0", kUtc, Date{3600.5}, make_id);
  }

  fs::path dir_;
};

TEST_F(PrompterProjectFactoryTest, MakesTheFoldersAndADraftProjectFile) {
  const auto script_ref = PrompterProjectMetadataScriptReference{.id = kScript, .source = ScriptSource::local};
  const auto draft = create("  Launch: Q3\n", dir_ / "Projects", kFixedId, script_ref).value();
  // The blanks and the newline around the title are gone in both places, but the colon turns into
  // "-" only in the folder name.
  const fs::path package = dir_ / "Projects" / "2001-01-01 010000 — Launch- Q3 — 0a1b2c3d.scrivala";
  EXPECT_EQ(draft.package, package);
  EXPECT_EQ(draft.metadata, (PrompterProjectMetadata{
                                .version = 3,
                                .id = kId,
                                .title = "Launch: Q3",
                                .created_at = Date{3600.5},
                                .modified_at = Date{3600.5},
                                .created_with = "Corvelin 1.0",
                                .state = PrompterProjectMetadataState::draft,
                                .origin = PrompterProjectMetadataOrigin::recording,
                                .script_ref = script_ref,
                            }));
  for (const char* folder : {"camera", "exports", "assets/backdrops"}) EXPECT_TRUE(fs::is_directory(package / folder));

  const std::string text = read_whole_file(package / "project.json").value();
  EXPECT_EQ(text, PrompterProjectCodec::encode_metadata(draft.metadata));
  // The draft's empty backdrop list is written out, while its absent recordings list leaves no key
  // at all.
  EXPECT_NE(text.find("\"artifacts\" : {\n    \"backdrops\" : [\n\n    ]\n  }"), std::string::npos) << text;
  EXPECT_EQ(text.find("recordings"), std::string::npos);
  EXPECT_EQ(PrompterProjectStore::load_metadata(package), draft.metadata);
}

TEST_F(PrompterProjectFactoryTest, ABlankTitleIsUntitledProject) {
  for (const auto& title : {std::optional<std::string>(), std::optional<std::string>(" \t\u3000 ")}) {
    // With the fixed id both rounds make the same name, so the second would otherwise end in
    // AlreadyExists.
    fs::remove_all(dir_ / "p");
    const auto draft = create(title, dir_ / "p").value();
    EXPECT_EQ(draft.metadata.title, "Untitled Project");
    EXPECT_EQ(draft.package.filename(), "2001-01-01 010000 — Untitled Project — 0a1b2c3d.scrivala");
  }
}

TEST_F(PrompterProjectFactoryTest, RefusesAPathThatIsTakenAndCreatesNothing) {
  ASSERT_TRUE(create("Demo", dir_));
  const auto second = create("Demo", dir_);
  ASSERT_FALSE(second);
  const fs::path package = dir_ / "2001-01-01 010000 — Demo — 0a1b2c3d.scrivala";
  EXPECT_EQ(second.error(),
            (PrompterProjectFactoryCreationError{PrompterProjectFactoryCreationError::AlreadyExists{package}}));
  EXPECT_EQ(second.error().error_description(), "A recording already exists at " + package.string() + ".");

  // A file or a dangling link at the path counts as taken too, and is left alone.
  const fs::path other = dir_ / "Other";
  fs::create_directory(other);
  std::ofstream(other / "2001-01-01 010000 — Demo — 0a1b2c3d.scrivala") << "x";
  EXPECT_TRUE(
      std::holds_alternative<PrompterProjectFactoryCreationError::AlreadyExists>(create("Demo", other).error().value));
  const fs::path links = dir_ / "Links";
  fs::create_directory(links);
  // mkdir does not follow a link in the last part of the path, so the link itself counts as an
  // existing entry and its target is not created.
  fs::create_symlink(dir_ / "nowhere", links / "2001-01-01 010000 — Demo — 0a1b2c3d.scrivala");
  EXPECT_TRUE(
      std::holds_alternative<PrompterProjectFactoryCreationError::AlreadyExists>(create("Demo", links).error().value));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

  // Fresh ids give fresh names.
  const UuidMaker random = [] { return Uuid::new_v4(); };
  const auto a = create("Demo", dir_, random).value();
  const auto b = create("Demo", dir_, random).value();
  EXPECT_NE(a.package, b.package);
}

TEST_F(PrompterProjectFactoryTest, OfCreatorsRacingForOneNameExactlyOneWins) {
  constexpr int kCreators = 8;
  std::atomic<int> created = 0;
  std::atomic<int> refused = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < kCreators; ++i)
    threads.emplace_back([&] {
      // The threads share the id, time and title, so they compete for one path. Any other kind of
      // error raises neither counter, which makes the check for seven refusals fail.
      const auto r = create("Race", dir_);
      if (r)
        ++created;
      else if (std::holds_alternative<PrompterProjectFactoryCreationError::AlreadyExists>(r.error().value))
        ++refused;
    });
  // Joining first makes both counts final before they are compared.
  for (auto& t : threads) t.join();
  EXPECT_EQ(created, 1);
  EXPECT_EQ(refused, kCreators - 1);
}

TEST_F(PrompterProjectFactoryTest, FolderFailuresAreIoErrors) {
  // A regular file stands where a parent folder is needed, so the failure comes from making the
  // parents, before the package's own mkdir is tried.
  std::ofstream(dir_ / "file") << "x";
  const auto r = create("Demo", dir_ / "file" / "inside");
  ASSERT_FALSE(r);
  const auto* io = std::get_if<PrompterProjectFactoryCreationError::Io>(&r.error().value);
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(r.error().error_description(), io->error.message());
  EXPECT_FALSE(io->error.message().empty());
}

}  // namespace
}  // namespace corvelin::format
