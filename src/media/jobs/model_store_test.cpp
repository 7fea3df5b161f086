#include "media/jobs/model_store.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/files/modification_date.h"
#include "core/files/testing/process_limits.h"
#include "core/hash/sha256.h"
#include "core/online/privacy_switches.h"
#include "core/time/date.h"
#include "media/io/net/download_watch.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// The two texts differ in length as well as content (19 and 16 bytes), so neither can pass for the
// other by size or digest.
const std::string kModel = "the model's weights";
const std::string kOther = "some other bytes";

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A temporary folder of its own that is also the process's temporary folder, so leftovers show.
class ModelStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs in parallel processes apart. The path is worked out
    // before TMPDIR is changed below, so the root doesn't end up inside its own "tmp".
    root_ = fs::temp_directory_path() / ("model-store-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "tmp");
    // Copied into a string because the pointer from getenv may not survive the setenv that
    // follows.
    saved_tmpdir_ = std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
  }
  // TMPDIR has to be restored because the next SetUp builds its root from the temporary folder,
  // and this one is about to be deleted.
  void TearDown() override {
    if (saved_tmpdir_) {
      ::setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    // Moves the switches off any file a test wrote, so that a test which turned models off doesn't
    // affect those after it.
    online::follow_file(root_ / "no-privacy-file.json");
    fs::remove_all(root_);
  }

  fs::path write(const fs::path& path, std::string_view bytes) const {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  bool temporary_folder_empty() const { return fs::is_empty(root_ / "tmp"); }
  // A store in `root/models` whose fetch hands out a fresh file of `served` and counts the calls.
  RVMModelStore counting_store(std::string served) {
    RVMModelStore store =
        RVMModelStore::make(root_ / "models", "model.onnx", "https://example.com/model.onnx", sha256_hex(kModel));
    // Captures the fixture, so the store mustn't be used after the test ends. Files are named from
    // the incremented counter, "fetched-1", "fetched-2" and so on, and land in the folder that
    // temporary_folder_empty looks at.
    store.fetch = std::make_shared<const RVMModelStore::Fetch>([this, served](const std::string&) {
      // Each call its own file, also when two calls overlap.
      const int fetch = ++fetches_;
      return Result<fs::path, MediaError>(write(root_ / "tmp" / ("fetched-" + std::to_string(fetch)), served));
    });
    return store;
  }

  fs::path root_;
  std::optional<std::string> saved_tmpdir_;
  std::atomic<int> fetches_{0};
};

TEST_F(ModelStoreTest, UsesAMatchingFileAndReplacesOnlyWithACheckedOne) {
  RVMModelStore store = counting_store(kModel);
  fs::path target = root_ / "models" / "model.onnx";

  write(target, kModel);
  ASSERT_EQ(store.model_file().value(), target);
  // The matching digest alone satisfied the call; the fetch wasn't run.
  EXPECT_EQ(fetches_, 0);

  write(target, kOther);  // a file with another digest is fetched over
  ASSERT_EQ(store.model_file().value(), target);
  EXPECT_EQ(fetches_, 1);
  EXPECT_EQ(read_all(target), kModel);

  // A download that does not match leaves the file in place (or its absence) and is removed.
  RVMModelStore wrong = counting_store(kOther);
  write(target, "old");
  // "old" fails the digest, so a fetch runs; what it serves fails as well, and the error is the
  // install's rather than the fetch's.
  EXPECT_EQ(wrong.model_file().error(), MediaError::failed("The RVM model download didn't match its checksum"));
  EXPECT_EQ(read_all(target), "old");
  fs::remove(target);
  EXPECT_FALSE(wrong.model_file());
  EXPECT_FALSE(fs::exists(target));
  // Both failed calls fetched a file, so this shows that model_file removes the download after a
  // mismatch too.
  EXPECT_TRUE(temporary_folder_empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "models"), {}), 0) << "no hidden copy left";

  // A stated size is checked too, before any hashing.
  RVMModelStore sized = counting_store(kModel);
  // The served file has the right digest but 19 bytes against a stated 20, so the size test is the
  // only thing that can refuse it.
  sized.size = kModel.size() + 1;
  EXPECT_EQ(sized.model_file().error(), MediaError::failed("The RVM model download didn't match its checksum"));
}

TEST_F(ModelStoreTest, TheStandardAndNewStoresNeverDownload) {
  RVMModelStore standard = RVMModelStore::standard();
  EXPECT_EQ(standard.folder, RVMModelStore::standard_folder());
  EXPECT_EQ(standard.sha256.size(), 64u);
  // Moves the store off the user's real model folder before anything is written.
  standard.folder = root_ / "models";
  write(standard.folder / standard.file_name, "truncated");
  EXPECT_EQ(standard.model_file().error(), MediaError::failed("the matte model isn't downloaded"));
  EXPECT_EQ(read_all(standard.folder / standard.file_name), "truncated");
  // Nine bytes of the wrong content still count as here, because is_here goes by the stamp and not
  // by the digest.
  EXPECT_TRUE(standard.is_here());

  RVMModelStore plain = RVMModelStore::make(root_ / "elsewhere", "m.bin", "https://example.com/m.bin", sha256_hex("x"));
  EXPECT_EQ(plain.model_file().error(), MediaError::failed("downloads are off for this store"));
  EXPECT_FALSE(plain.is_here());
}

TEST_F(ModelStoreTest, InstallsIntoAMissingFolderChain) {
  fs::path downloaded = write(root_ / "tmp" / "download", kModel);
  // None of a, b and c exists yet, so the install has to create all three.
  fs::path target = root_ / "a" / "b" / "c" / "model.onnx";
  ASSERT_TRUE(install_checked(downloaded, target, sha256_hex(kModel), "mismatch"));
  EXPECT_EQ(read_all(target), kModel);
  EXPECT_TRUE(fs::exists(downloaded)) << "the download is the caller's to remove";
  // Dropping the first digit leaves 63, which can't equal a full digest. The caller's own wording
  // has to come back unchanged.
  EXPECT_EQ(install_checked(downloaded, target, sha256_hex(kModel).substr(1), "its own words").error(),
            MediaError::failed("its own words"));
  // No size is given, so this fails when checksum can't open the file, not as a mismatch. The
  // check below shows that neither failure touched the installed target.
  EXPECT_FALSE(install_checked(root_ / "missing", target, sha256_hex(kModel), "m"));
  EXPECT_EQ(read_all(target), kModel);
}

// An install cut short by the end of the process (here the file-size limit's signal, at a fixed point of the
// copy) leaves a hidden temporary; the next install into the folder sweeps it.
TEST_F(ModelStoreTest, AKilledInstallLeavesNothingAfterTheNextStart) {
  // Four times the 64 KiB limit set in the child, so the copy can't be completed there.
  const std::string weights(256 * 1024, 'w');
  const fs::path downloaded = write(root_ / "download", weights);
  const fs::path target = root_ / "models" / "model.onnx";
  fs::create_directories(target.parent_path());
  // The block runs in a child process, so neither the limit nor the signal reaches this one.
  // Getting as far as _Exit(0) fails the test, because the predicate wants death by SIGXFSZ.
  EXPECT_EXIT(
      {
        cap_file_size(64 * 1024);
        (void)install_checked(downloaded, target, sha256_hex(weights), "mismatch");
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGXFSZ), "");
  ASSERT_EQ(std::distance(fs::directory_iterator(target.parent_path()), {}), 2)
      << "the killed copy's temporary and its lock";
  ASSERT_TRUE(
      install_checked(write(root_ / "other", kModel), root_ / "models" / "other.onnx", sha256_hex(kModel), "m"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(target.parent_path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"other.onnx"});
}

TEST_F(ModelStoreTest, StampsFromFileFactsOnly) {
  RVMModelStore store = RVMModelStore::make(root_, "model.bin", "", "");
  EXPECT_EQ(store.stamp(), "absent");
  write(root_ / "model.bin", "12345");
  struct Case {
    double unix_seconds;
    // The stamp starts with the size, 5 for "12345". Half a second is exact in a double, so it
    // prints as ".5", and a whole second keeps its ".0".
    std::string stamp;
  } cases[] = {{1'700'000'000.5, "5-1700000000.5"}, {1'700'000'000, "5-1700000000.0"}};
  for (const auto& c : cases) {
    // Takes off the offset that stamp adds back, so the expected text can be written in seconds
    // since 1970.
    ASSERT_TRUE(fingerprint::set_modification_date(root_ / "model.bin", Date{c.unix_seconds - Date::unix_offset}));
    EXPECT_EQ(store.stamp(), c.stamp);
  }
}

// The number of fetches isn't checked, because it depends on timing: one thread may find the file
// the other has just installed, or both may fetch. Overlapping installs don't clash, as each
// copies under its own unique name and renames it into place.
TEST_F(ModelStoreTest, TwoThreadsAskingAtOnceBothGetACompleteFile) {
  RVMModelStore store = counting_store(kModel);
  std::atomic<int> good{0};
  std::thread a([&] { good += store.model_file().has_value(); });
  std::thread b([&] { good += store.model_file().has_value(); });
  a.join();
  b.join();
  EXPECT_EQ(good, 2);
  EXPECT_EQ(read_all(root_ / "models" / "model.onnx"), kModel);
}

TEST_F(ModelStoreTest, DownloadsOverLoopbackOnlyWhenAllowed) {
  net::ScriptedHttpServer server([](const auto& request, auto& connection) {
    if (request.target == "/model.onnx") {
      connection.reply(200, kModel);
    } else {
      connection.reply(404, "missing");
    }
  });
  auto watch = std::make_shared<net::DownloadWatch>();
  // Goes through the real opt-in path, with the server's loopback address getting it past the
  // check-run test. The store states no size, so the download has no byte limit.
  RVMModelStore store =
      RVMModelStore::make(root_ / "models", "model.onnx", server.url("/model.onnx"), sha256_hex(kModel))
          .with_opt_in_fetch(watch);
  ASSERT_TRUE(store.model_file()) << store.model_file().error().text();
  EXPECT_EQ(read_all(root_ / "models" / "model.onnx"), kModel);
  EXPECT_EQ(watch->progress().first, kModel.size());

  // The 404 reply has a body, which must be deleted; the empty-folder check at the end would show
  // it. The message keeps "rvm.onnx" and drops "/dir/".
  auto missing = RVMModelStore::download_watched(server.url("/dir/rvm.onnx"), *watch);
  EXPECT_EQ(missing.error(), MediaError::failed("Downloading rvm.onnx failed (HTTP 404)"));

  // Counted before the two refusals below, so an unchanged count at the end proves that neither
  // reached the server.
  std::size_t asked = server.requests().size();
  auto public_address = opt_in_fetch("https://example.com/rvm.onnx", *watch);
  EXPECT_EQ(public_address.error(),
            MediaError::failed("downloads are off in this check run (a loopback address only)"));

  ASSERT_TRUE(online::write_file(root_ / "privacy", online::Switches::defaults().with(online::Online::models, false)));
  online::follow_file(online::file_in(root_ / "privacy"));
  // This address passes the loopback test and was served before, so the refusal can only come from
  // the switch turned off above.
  auto refused = opt_in_fetch(server.url("/model.onnx"), *watch);
  EXPECT_EQ(refused.error(), MediaError::failed("Model downloads are off in Privacy settings."));
  EXPECT_EQ(server.requests().size(), asked) << "nothing was sent";
  EXPECT_TRUE(temporary_folder_empty());
}

TEST(ModelStore, TellsLoopbackAddressesExactly) {
  struct Case {
    std::string_view url;
    bool loopback;
  } cases[] = {
      {"http://127.0.0.1:8080/m", true},        {"http://[::1]/m", true},     {"http://localhost:1", true},
      {"https://127.0.0.1:8080/m", false},      {"http://localhost", false},  {"http://127.0.0.10/m", false},
      {"http://localhost.example.com/", false}, {"HTTP://127.0.0.1/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_loopback(c.url), c.loopback) << c.url;
}

TEST(ModelStore, SpeechDownloadConsentFollowsTheSwitch) {
  // Holds only if nothing earlier in the process has cleared the flag, which is why the test ends
  // by setting it to true again.
  EXPECT_TRUE(speech_model_download_allowed());
  set_speech_model_download_allowed(false);
  EXPECT_FALSE(speech_model_download_allowed());
  set_speech_model_download_allowed(true);
  EXPECT_TRUE(speech_model_download_allowed());
}

}  // namespace
}  // namespace corvelin
