/*
 * Exercises the speech model store on tiny files whose digests are computed on the spot, so what
 * gets hashed, fetched, refused or installed can be asserted exactly. The fixture gives a test its
 * own folder and builds stores over a three-file table; their fetch records addresses under a
 * mutex and writes into the temporary folder, which must be empty again once the store has taken
 * or deleted the file. Replaced seams count hashes or stand in for waiting, while scripted jobs
 * and clocks make cancellation land on a known step. Environment variables and the download
 * consent belong to the whole process, so tests put them back.
 */
#include "media/speech/parakeet_models.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "core/files/modification_date.h"
#include "core/files/suite_names.h"
#include "core/hash/sha256.h"
#include "core/online/privacy_switches.h"
#include "core/time/date.h"
#include "media/io/net/download_watch.h"
#include "media/io/testing/scripted_http_server.h"
#include "media/jobs/job_context.h"
#include "media/jobs/model_store.h"
#include "media/jobs/testing/job_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so comparing it with expected bytes fails
// the test instead of throwing.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, closed at the end of its statement, so the size and digest are final
// when the path is returned. Writing over an existing file replaces its bytes and moves its
// modification time, so a fixed time has to be set afterwards.
fs::path put_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

// Date counts from another epoch than Unix time, hence the subtraction. A failed assertion here
// leaves only this helper; the calling test carries on.
void set_unix_time(const fs::path& path, double unix_seconds) {
  ASSERT_TRUE(fingerprint::set_modification_date(path, Date{unix_seconds - Date::unix_offset}));
}

// An absent value removes the variable while an empty string sets it to empty; the tests need
// both, because the store is expected to treat the two alike.
void set_variable(const char* name, std::optional<std::string> value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

// A job whose cancellation check passes `passes` times and then fails (never, when absent).
class ScriptedJob final : public JobContext {
 public:
  explicit ScriptedJob(std::optional<int> passes = std::nullopt) : passes_(passes) {}
  Result<void, MediaError> check_cancellation() override {
    ++checks;
    // The call is counted before it is compared: with 3 passes, calls 1 to 3 succeed and call 4
    // fails, and with 0 the very first call fails.
    if (passes_ && checks > *passes_) return unexpected(cancellation_error());
    return {};
  }
  void progress(double) override {}
  void progress_message(double, std::string message) override { messages.push_back(std::move(message)); }
  void note(std::string) override {}
  // Checkpoints draw on the same count as plain checks, so a scripted limit covers both kinds of
  // call together.
  Result<void, MediaError> checkpoint() override { return check_cancellation(); }
  void acquire_encoder() override {}

  int checks = 0;
  std::vector<std::string> messages;

 private:
  std::optional<int> passes_;
};

// A clock that only moves when the copy sleeps, and the sleeps it asked for.
struct PacedClock {
  // Doubles as the clock's reading: time stands still between sleeps, so the work itself appears
  // to take no time and each sleep is the full amount owed.
  std::chrono::nanoseconds slept{0};
  std::vector<std::chrono::nanoseconds> sleeps;
  std::function<void()> on_sleep;

  // Both functions hold a pointer to this object, so it has to outlive the fetcher that uses them
  // and must not be moved meanwhile.
  JobTiming timing() {
    return {[this] { return std::chrono::steady_clock::time_point(slept); },
            [this](std::chrono::nanoseconds d) {
              slept += d;
              sleeps.push_back(d);
              // Runs after the sleep is recorded, so a hook that looks at sleeps.size() already
              // counts the current one.
              if (on_sleep) on_sleep();
            }};
  }
};

// Each test gets a folder of its own, which is also the process's temporary folder, so leftovers show.
class ParakeetModelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder is looked up before TMPDIR is redirected below, so the root lies in the
    // real one. The process id and the test's name keep parallel runs apart.
    root_ = fs::temp_directory_path() / ("parakeet-models-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "tmp");
    const char* tmpdir = std::getenv("TMPDIR");
    saved_tmpdir_ = tmpdir ? std::optional<std::string>(tmpdir) : std::nullopt;
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    // No test writes this path, so the privacy switches are pointed at a file that does not exist.
    online::follow_file(root_ / "no-privacy-file.json");
    set_speech_model_download_allowed(true);
  }
  void TearDown() override {
    // TMPDIR must stop naming this test's folder before the folder is deleted, because the next
    // SetUp asks for the temporary folder again.
    set_variable("TMPDIR", saved_tmpdir_);
    // Tests that set the rate leave it set and rely on this line to clear it.
    set_variable("CORVELIN_SPEECH_MODEL_RATE", std::nullopt);
    set_speech_model_download_allowed(true);
    fs::remove_all(root_);
  }

  bool temporary_folder_empty() const { return fs::is_empty(root_ / "tmp"); }

  // Three small files with digests of the bytes in `contents_`, whose fetch hands out those bytes (or `served` in
  // their place) and notes the addresses asked for.
  std::vector<ParakeetModelFile> table() const {
    // The map iterates in name order, so index 0 is a.onnx, 1 is b.onnx and 2 is c.txt; tests pick
    // files by these positions.
    std::vector<ParakeetModelFile> files;
    for (const auto& [name, bytes] : contents_) files.push_back({name, sha256_hex(bytes)});
    return files;
  }
  // The fetch holds a pointer to the fixture, so a store must not outlive the test. Without
  // `served`, an address whose last part is not in `contents_` throws from at().
  ParakeetModels store(const fs::path& folder, std::optional<std::string> served = std::nullopt,
                       ParakeetModels::Seams seams = ParakeetModels::Seams::system()) {
    auto fetch = std::make_shared<const ParakeetModels::Fetch>(
        [this, served](const std::string& address, net::DownloadWatch&) -> Result<fs::path, MediaError> {
          // Held for the whole fetch, since some tests run stores on other threads while the list
          // of addresses is shared.
          std::lock_guard lock(fetched_mutex_);
          fetched_.push_back(address);
          // The part after the last slash names the file: an address ending in /v2/a.onnx gives
          // a.onnx.
          std::string name = address.substr(address.rfind('/') + 1);
          return put_file(root_ / "tmp" / ("fetched-" + name), served ? *served : contents_.at(name));
        });
    return ParakeetModels(folder, "https://models.example/v2", table(), std::move(fetch), std::move(seams));
  }
  // The system's seams with the hashing counted.
  ParakeetModels::Seams counting_seams() {
    // Only the count is added; the real checksum still runs, so matches and mismatches come out as
    // they would with the system's seams.
    auto seams = ParakeetModels::Seams::system();
    seams.checksum = [this](const fs::path& path) {
      ++hashes_;
      return RVMModelStore::checksum(path);
    };
    return seams;
  }
  // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
  std::vector<std::string> fetched() {
    std::lock_guard lock(fetched_mutex_);
    return fetched_;
  }

  fs::path root_;
  std::optional<std::string> saved_tmpdir_;
  std::map<std::string, std::string> contents_ = {
      {"a.onnx", "the encoder's weights"}, {"b.onnx", "the decoder's weights"}, {"c.txt", "the vocabulary"}};
  std::atomic<int> hashes_{0};
  std::mutex fetched_mutex_;
  std::vector<std::string> fetched_;
};

TEST_F(ParakeetModelsTest, StampsAreTheSizeAndTheUnixTime) {
  EXPECT_EQ(ParakeetModels::stamp(root_ / "missing"), std::nullopt);
  const fs::path file = put_file(root_ / "f", "12345");
  // A stamp is the size, a dash and the seconds with at least one decimal: 5 bytes at a quarter
  // past second 1700000000 give 5-1700000000.25, and a whole second ends in .0. A quarter is exact
  // in a double, so no rounding digits appear.
  struct Case {
    double unix_seconds;
    std::string stamp;
  } cases[] = {{1'700'000'000, "5-1700000000.0"}, {1'700'000'000.25, "5-1700000000.25"}, {0, "5-0.0"}};
  for (const auto& c : cases) {
    set_unix_time(file, c.unix_seconds);
    // The stamp read from a real file and the one computed from bare numbers must agree, or facts
    // recorded by one route would not match the other.
    EXPECT_EQ(ParakeetModels::stamp(file), c.stamp);
    EXPECT_EQ(ParakeetModels::stamp_of(5, c.unix_seconds), c.stamp);
  }
}

TEST_F(ParakeetModelsTest, TheStandardTableAndFolder) {
  auto files = ParakeetModels::required_files();
  ASSERT_EQ(files.size(), 4u);
  const char* names[] = {"encoder-model.int8.onnx", "decoder_joint-model.int8.onnx", "vocab.txt", "config.json"};
  // The order counts as well as the names, since other tests address this table by index.
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].name, names[i]);
    // Finding no character outside the set means that all are lower-case hexadecimal digits; the
    // length is checked separately because an empty string would pass this line.
    EXPECT_EQ(files[i].sha256.find_first_not_of("0123456789abcdef"), std::string::npos) << files[i].name;
    EXPECT_EQ(files[i].sha256.size(), 64u) << files[i].name;
  }

  const char* saved = std::getenv("CORVELIN_SPEECH_MODELS");
  // Copied into a string before the variable is changed, because the pointer from getenv may not
  // survive a later setenv. TearDown does not restore this variable, so the test does it itself.
  std::optional<std::string> kept = saved ? std::optional<std::string>(saved) : std::nullopt;
  set_variable("CORVELIN_SPEECH_MODELS", (root_ / "mine").string());
  EXPECT_EQ(ParakeetModels::standard().folder(), root_ / "mine");
  set_variable("CORVELIN_SPEECH_MODELS", "");  // empty counts as unset
  EXPECT_EQ(ParakeetModels::standard_folder(), SuiteNames::support("Models/parakeet-tdt-0.6b-v2"));
  set_variable("CORVELIN_SPEECH_MODELS", kept);

  ParakeetModels plain = ParakeetModels::create(root_ / "plain");
  EXPECT_EQ(plain.files(), ParakeetModels::required_files());
  net::DownloadWatch watch;
  // A store made with create alone comes with a fetch that refuses, so it can inspect a folder but
  // not fill it.
  EXPECT_EQ(plain.fetch_file(plain.files()[0], watch).error(), MediaError::failed("downloads are off for this store"));
  EXPECT_FALSE(plain.is_installed());
}

// A stand-in model's files carry their own digests; the listing's lines that name no file of the table, or
// whose digest is not 64 lower-case hexadecimal digits, change nothing.
TEST_F(ParakeetModelsTest, ATestProcessTakesTheDigestsOfItsListing) {
  // The listing is expected to count in a test process, so the rest of this test would mean
  // nothing in another kind of process.
  ASSERT_TRUE(suite_names::is_test_process());
  const std::vector<ParakeetModelFile> standard = ParakeetModels::required_files();
  const std::string a(64, 'a');
  const std::string b(64, 'b');
  // Covers both separators that sha256sum writes, two spaces and a space with an asterisk. The
  // upper-case digest, the unknown name and the malformed line must be skipped without spoiling
  // the good lines, so only entries 0 and 3 change.
  const fs::path listing =
      put_file(root_ / "SHA256SUMS", a + "  encoder-model.int8.onnx\n" + b + " *config.json\n" + std::string(64, 'C') +
                                         "  vocab.txt\n" + a + "  other.onnx\nnot a line\n");
  set_variable("CORVELIN_SPEECH_MODEL_DIGESTS", listing.string());
  std::vector<ParakeetModelFile> expected = standard;
  expected[0].sha256 = a;
  expected[3].sha256 = b;
  EXPECT_EQ(ParakeetModels::required_files(), expected);

  // Installed through the store's own check: the listed digest is what the copy must match.
  const fs::path source = root_ / "source";
  put_file(source / "encoder-model.int8.onnx", "stand-in encoder");
  const std::string digest = *RVMModelStore::checksum(source / "encoder-model.int8.onnx");
  // Overwriting the listing and asking again shows that it is read on each call and not kept from
  // the first one.
  put_file(listing, digest + "  encoder-model.int8.onnx\n");
  const std::vector<ParakeetModelFile> listed = ParakeetModels::required_files();
  ASSERT_EQ(listed[0].sha256, digest);
  set_variable("CORVELIN_SPEECH_MODEL_SOURCE", source.string());
  // The fetcher takes its source folder from the environment when it is built, so the variable can
  // be unset before the install runs. Hosts under .invalid do not resolve, so success means that
  // the bytes came from the local folder.
  const ParakeetModels store(root_ / "models", "https://models.invalid/x", {listed[0]},
                             std::make_shared<const ParakeetModels::Fetch>(SpeechModelFetcher::from_environment()));
  set_variable("CORVELIN_SPEECH_MODEL_SOURCE", std::nullopt);
  net::DownloadWatch watch;
  ASSERT_TRUE(store.install(watch, {}));
  EXPECT_TRUE(store.is_installed());

  set_variable("CORVELIN_SPEECH_MODEL_DIGESTS", std::nullopt);
  EXPECT_EQ(ParakeetModels::required_files(), standard);
}

TEST_F(ParakeetModelsTest, HashesEachFileOncePerStateAndAgainAfterAChange) {
  ParakeetModels models = store(root_ / "models", std::nullopt, counting_seams());
  const fs::path a = root_ / "models/a.onnx";
  EXPECT_FALSE(models.verified(models.files()[0]));
  EXPECT_EQ(hashes_, 0) << "a missing file has no stamp and is not hashed";

  put_file(a, contents_["a.onnx"]);
  // A fixed time makes the stamp known, so a later change of time alone can be told from a change
  // of bytes.
  set_unix_time(a, 1'700'000'000.5);
  EXPECT_TRUE(models.verified(models.files()[0]));
  EXPECT_TRUE(models.verified(models.files()[0]));
  // Two checks cost one hash: the first match is remembered under the file's stamp, and the second
  // check finds the stamp unchanged.
  EXPECT_EQ(hashes_, 1);
  EXPECT_FALSE(models.is_installed());
  EXPECT_EQ(models.missing_files(), (std::vector{models.files()[1], models.files()[2]}));
  EXPECT_EQ(hashes_, 1) << "missing files cost no hashing";

  set_unix_time(a, 1'700'000'001.5);  // touched: the same bytes, hashed again
  EXPECT_TRUE(models.verified(models.files()[0]));
  EXPECT_EQ(hashes_, 2);

  put_file(a, contents_["a.onnx"].substr(3));  // truncated
  EXPECT_FALSE(models.verified(models.files()[0]));
  EXPECT_FALSE(models.verified(models.files()[0]));
  // Two hashes came before the truncation, and each of the two failed checks adds one. Remembering
  // a failure could hide a later repair.
  EXPECT_EQ(hashes_, 4) << "a mismatch is never recorded";
  EXPECT_TRUE(models.checked_files().empty()) << "the file changed since it matched";

  // A folder in the file's place has facts but cannot be read.
  fs::create_directories(root_ / "models/b.onnx");
  EXPECT_FALSE(models.verified(models.files()[1]));

  put_file(a, contents_["a.onnx"]);
  set_unix_time(a, 1'700'000'002);
  put_file(root_ / "models/c.txt", contents_["c.txt"]);
  set_unix_time(root_ / "models/c.txt", 1'700'000'003);
  // This call also hashes a.onnx and c.txt again and records them, which is what fills the
  // checked_files result below; b.onnx stays missing because a folder is in its place.
  EXPECT_EQ(models.missing_files(), std::vector{models.files()[1]});
  EXPECT_EQ(models.checked_files(),
            (std::vector<CheckedModelFile>{
                {a, models.files()[0].sha256, contents_["a.onnx"].size(), 1'700'000'002},
                {root_ / "models/c.txt", models.files()[2].sha256, contents_["c.txt"].size(), 1'700'000'003}}));
}

TEST_F(ParakeetModelsTest, TrustsOnlyTheFirstCheckNamingTheFileWithItsDigestAndExactFacts) {
  const std::string digest = sha256_hex(contents_["a.onnx"]);
  const std::uint64_t size = contents_["a.onnx"].size();
  // At this size neighbouring doubles lie about 0.24 microseconds apart, so the nextafter case
  // below differs by that much and must still be refused.
  const double time = 1'700'000'000.123456;
  struct Case {
    std::string what;
    // The checks are built by a function because they contain the file's path, and each case has a
    // folder of its own.
    std::function<std::vector<CheckedModelFile>(const fs::path& file)> checks;
    bool trusted;
  } cases[] = {
      {"the same facts",
       [&](const fs::path& f) {
         return std::vector<CheckedModelFile>{{f, digest, size, time}};
       },
       true},
      {"the path spelled with a doubled separator",
       [&](const fs::path& f) {
         // std::filesystem::path compares element by element, so a doubled separator inside a path
         // does not make it a different path.
         return std::vector<CheckedModelFile>{{f.parent_path().string() + "//a.onnx", digest, size, time}};
       },
       true},
      {"a time off by the least amount",
       [&](const fs::path& f) {
         return std::vector<CheckedModelFile>{{f, digest, size, std::nextafter(time, 2e9)}};
       },
       false},
      {"another size",
       [&](const fs::path& f) {
         return std::vector<CheckedModelFile>{{f, digest, size + 1, time}};
       },
       false},
      {"a time that is not a number",
       [&](const fs::path& f) {
         // NaN compares unequal to everything, itself included, so such a record can match no
         // file.
         return std::vector<CheckedModelFile>{{f, digest, size, std::nan("")}};
       },
       false},
      {"another digest is passed over for the next check",
       [&](const fs::path& f) {
         // The first record carries a digest the table does not ask for and is skipped, though its
         // size and time are wrong too; the second one then matches.
         return std::vector<CheckedModelFile>{{f, std::string(64, '0'), 0, 0}, {f, digest, size, time}};
       },
       true},
      {"the first check with the digest decides",
       [&](const fs::path& f) {
         // The first record has the right digest but a time one second off. It settles the matter,
         // so the exact record after it is not consulted.
         return std::vector<CheckedModelFile>{{f, digest, size, time + 1}, {f, digest, size, time}};
       },
       false},
      {"another file's check",
       [&](const fs::path& f) {
         return std::vector<CheckedModelFile>{{f.parent_path() / "b.onnx", digest, size, time}};
       },
       false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A folder of its own per case: what this process trusted stays trusted.
    const fs::path folder = root_ / ("case-" + std::to_string(n++));
    const fs::path file = put_file(folder / "a.onnx", contents_["a.onnx"]);
    set_unix_time(file, time);
    ParakeetModels models = store(folder, std::nullopt, counting_seams());
    // The counter belongs to the fixture, so it starts again for each case.
    hashes_ = 0;
    // The result is the number of files accepted; the folder holds one file, so it is 1 or 0.
    EXPECT_EQ(models.trust_checked(c.checks(file)), c.trusted ? 1u : 0u) << c.what;
    EXPECT_EQ(hashes_, 0) << c.what << ": trusting hashes nothing";
    if (c.trusted) {
      EXPECT_EQ(models.checked_files(), (std::vector<CheckedModelFile>{{file, digest, size, time}})) << c.what;
    } else {
      EXPECT_TRUE(models.checked_files().empty()) << c.what;
    }
    // An accepted file passes on its recorded facts with no hash. A refused record does no harm to
    // the file: its bytes are right, so one hash verifies it.
    EXPECT_TRUE(models.verified(models.files()[0])) << c.what;
    EXPECT_EQ(hashes_, c.trusted ? 0 : 1) << c.what << ": an untrusted file is hashed by the next check";
  }
  EXPECT_EQ(store(root_ / "none").trust_checked({{root_ / "none/a.onnx", digest, size, time}}), 0u) << "a missing file";
}

TEST_F(ParakeetModelsTest, TheFetcherRefusesInOrder) {
  net::DownloadWatch watch;
  // Each row leaves later refusals possible to show which one wins. Missing consent beats even a
  // given source; with no source, an overridden folder is reported before testing is; only the
  // last row gets as far as the copy, which fails because the source folder was not made.
  struct Case {
    bool consent;
    SpeechModelFetcher fetcher;
    std::string refusal;
  } cases[] = {
      {false, {root_ / "source", true, true}, "it needs a 661 MB download, which hasn't been agreed to yet"},
      {true,
       {std::nullopt, true, true},
       "CORVELIN_SPEECH_MODELS is set, so nothing is downloaded, and CORVELIN_SPEECH_MODEL_SOURCE isn't"},
      {true, {std::nullopt, false, true}, "downloads are off while testing"},
      {true, {root_ / "source", false, false}, "No such file or directory"},
  };
  for (const auto& c : cases) {
    set_speech_model_download_allowed(c.consent);
    EXPECT_EQ(c.fetcher("https://models.example/v2/a.onnx", watch).error(), MediaError::failed(c.refusal));
  }
  set_speech_model_download_allowed(true);

  // Empty values must read as unset; an empty source taken literally would count as a given
  // folder.
  set_variable("CORVELIN_SPEECH_MODELS", "");
  set_variable("CORVELIN_SPEECH_MODEL_SOURCE", "");
  SpeechModelFetcher unset = SpeechModelFetcher::from_environment();
  EXPECT_EQ(unset.source, std::nullopt);
  EXPECT_FALSE(unset.folder_overridden);
  EXPECT_TRUE(unset.testing);
  set_variable("CORVELIN_SPEECH_MODELS", "/m");
  set_variable("CORVELIN_SPEECH_MODEL_SOURCE", "/s");
  SpeechModelFetcher set = SpeechModelFetcher::from_environment();
  EXPECT_EQ(set.source, fs::path("/s"));
  EXPECT_TRUE(set.folder_overridden);
  // TearDown clears neither variable, so they are unset here to keep them from reaching later
  // tests.
  set_variable("CORVELIN_SPEECH_MODELS", std::nullopt);
  set_variable("CORVELIN_SPEECH_MODEL_SOURCE", std::nullopt);
}

TEST_F(ParakeetModelsTest, ALocalCopyIsPacedToTheRate) {
  // The pattern's length, 251, is prime and does not divide 1 MiB, so each of the ten blocks
  // starts at a different point in it. A lost, repeated or swapped block therefore changes the
  // digest.
  std::string pattern(251, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 7);
  std::string bytes;
  while (bytes.size() < 10'000'000) bytes += pattern;
  // The loop overshoots to 10,000,091 bytes, a whole number of patterns, and this trims it to the
  // exact size.
  bytes.resize(10'000'000);
  put_file(root_ / "source/big.onnx", bytes);
  const std::string digest = sha256_hex(bytes);
  // Pacing needs a positive number. Unset, zero, negative and unreadable rates copy at full speed,
  // and "+2e0" shows that a sign and an exponent are accepted as 2.
  struct Case {
    std::optional<std::string> rate;
    bool paced;
  } cases[] = {{std::nullopt, false}, {"0", false}, {"-2", false}, {"fast", false}, {"2", true}, {"+2e0", true}};
  for (const auto& c : cases) {
    set_variable("CORVELIN_SPEECH_MODEL_RATE", c.rate);
    PacedClock clock;
    // The folder override and testing flags are both on, yet the copy goes ahead, since a given
    // source comes before either refusal.
    SpeechModelFetcher fetcher{root_ / "source", true, true, clock.timing()};
    net::DownloadWatch watch;
    auto copied = fetcher("https://models.example/v2/big.onnx", watch);
    ASSERT_TRUE(copied) << copied.error().text();
    EXPECT_EQ(copied->parent_path(), root_ / "tmp");
    EXPECT_TRUE(copied->filename().string().starts_with("corvelin-model-"));
    struct stat facts {};
    ASSERT_EQ(::stat(copied->c_str(), &facts), 0);
    // Only the owner may read or write the temporary copy.
    EXPECT_EQ(facts.st_mode & 0777, 0600u);
    EXPECT_EQ(RVMModelStore::checksum(*copied).value(), digest);
    EXPECT_EQ(watch.progress(), (std::pair<std::uint64_t, std::optional<std::uint64_t>>{10'000'000, 10'000'000}));
    if (c.paced) {
      // Ten blocks of at most 1 MiB at 2 MB/s: a sleep after each, five seconds in all.
      EXPECT_EQ(clock.sleeps.size(), 10u) << *c.rate;
      EXPECT_NEAR(std::chrono::duration<double>(clock.slept).count(), 5.0, 1e-6) << *c.rate;
    } else {
      EXPECT_TRUE(clock.sleeps.empty()) << c.rate.value_or("unset");
    }
    // The caller owns the returned copy and has to delete it.
    fs::remove(*copied);
  }
}

TEST_F(ParakeetModelsTest, ACancelledCopyLeavesNothingBehind) {
  put_file(root_ / "source/a.onnx", std::string(5 << 20, 'x'));
  // At this rate a block owes about a millisecond, and since the clock stands still the copy
  // sleeps after each block, which gives the hook below a place to cancel.
  set_variable("CORVELIN_SPEECH_MODEL_RATE", "1000");
  auto watch = std::make_shared<net::DownloadWatch>();
  PacedClock clock;
  clock.on_sleep = [&] {
    if (clock.sleeps.size() == 2) watch->cancel();
  };
  SpeechModelFetcher fetcher{root_ / "source", true, true, clock.timing()};
  EXPECT_EQ(fetcher("https://models.example/v2/a.onnx", *watch).error(), net::DownloadWatch::cancelled_error());
  // The second sleep follows the second 1 MiB block, so 2,097,152 of the 5,242,880 bytes are
  // counted when the copy stops.
  EXPECT_EQ(watch->progress().first, 2u << 20) << "stopped after the block it was cancelled in";
  EXPECT_TRUE(temporary_folder_empty());

  // Cancelled before it starts, through a person's install: nothing fetched, nothing installed.
  contents_ = {{"a.onnx", std::string(5 << 20, 'x')}};
  auto copying = std::make_shared<const ParakeetModels::Fetch>(SpeechModelFetcher{root_ / "source", true, true});
  // The table is built after `contents_` was replaced, so it lists one file with the digest of the
  // new bytes, and only the cancelled watch can stop this install.
  ParakeetModels models(root_ / "models", "https://models.example/v2", table(), copying);
  int announced = 0;
  EXPECT_EQ(models.install(*watch, [&](std::size_t, std::size_t, const std::string&) { ++announced; }).error(),
            net::DownloadWatch::cancelled_error());
  EXPECT_EQ(announced, 0);
  // A fresh watch cancelled before use, so the fetcher's own check at the start is tested apart
  // from the install's.
  net::DownloadWatch cancelled;
  cancelled.cancel();
  EXPECT_EQ(fetcher("https://models.example/v2/a.onnx", cancelled).error(), net::DownloadWatch::cancelled_error());
  EXPECT_FALSE(fs::exists(root_ / "models"));
  EXPECT_TRUE(temporary_folder_empty());
}

TEST_F(ParakeetModelsTest, AMismatchInstallsNothing) {
  // The table still holds the digest of the real contents, so whatever this store fetches fails
  // its check.
  ParakeetModels models = store(root_ / "models", "forged bytes");
  net::DownloadWatch watch;
  EXPECT_EQ(models.fetch_file(models.files()[1], watch).error(),
            MediaError::failed("The Parakeet model's b.onnx didn't match its checksum"));
  EXPECT_EQ(fetched(), std::vector<std::string>{"https://models.example/v2/b.onnx"});
  EXPECT_FALSE(fs::exists(root_ / "models/b.onnx"));
  // Either no folder or an empty one will do; is_empty also sees dot files, so a half-finished
  // copy under a hidden name would fail this.
  EXPECT_TRUE(!fs::exists(root_ / "models") || fs::is_empty(root_ / "models")) << "no hidden copy either";
  EXPECT_TRUE(temporary_folder_empty());
}

TEST_F(ParakeetModelsTest, InstallFetchesTheMissingFilesInOrder) {
  put_file(root_ / "models/b.onnx", contents_["b.onnx"]);
  ParakeetModels models = store(root_ / "models", std::nullopt, counting_seams());
  net::DownloadWatch watch;
  watch.report(123, 456);
  std::vector<std::tuple<std::size_t, std::size_t, std::string>> announced;
  auto installed = models.install(
      watch, [&](std::size_t i, std::size_t n, const std::string& name) { announced.emplace_back(i, n, name); });
  ASSERT_TRUE(installed) << installed.error().text();
  EXPECT_EQ(*installed, root_ / "models");
  // Positions and the total count only the missing files: b.onnx is already valid, so c.txt is
  // announced as index 1 of 2.
  EXPECT_EQ(announced,
            (std::vector<std::tuple<std::size_t, std::size_t, std::string>>{{0, 2, "a.onnx"}, {1, 2, "c.txt"}}));
  EXPECT_EQ(fetched(),
            (std::vector<std::string>{"https://models.example/v2/a.onnx", "https://models.example/v2/c.txt"}));
  EXPECT_EQ(watch.progress(), (std::pair<std::uint64_t, std::optional<std::uint64_t>>{0, 456}))
      << "each file starts the count again, the total left alone";
  for (const auto& [name, bytes] : contents_) EXPECT_EQ(read_bytes(root_ / "models" / name), bytes);
  EXPECT_TRUE(temporary_folder_empty());

  // Taken after the install, whose own checks may hash; from here on the count must not move.
  const int hashed = hashes_;
  EXPECT_TRUE(models.is_installed());
  EXPECT_EQ(hashes_, hashed) << "files fetched in this process are not hashed again";
  EXPECT_EQ(models.checked_files().size(), 3u);
}

TEST_F(ParakeetModelsTest, AJobFetchesWhatIsMissingOrSaysWhyNot) {
  ParakeetModels models = store(root_ / "models");
  ScriptedJob job;
  auto folder = models.installed_directory(job);
  ASSERT_TRUE(folder) << folder.error().text();
  EXPECT_EQ(*folder, root_ / "models");
  // One message for each of the three files, all with the same text.
  EXPECT_EQ(job.messages, std::vector<std::string>(3, "Downloading the Parakeet speech model (661 MB, once)"));
  EXPECT_EQ(models.installed_directory(job).value(), root_ / "models");
  EXPECT_EQ(fetched().size(), 3u) << "nothing fetched once installed";

  ParakeetModels refusing = ParakeetModels::create(root_ / "elsewhere");
  // The fetch's refusal is wrapped as not applicable, with the folder and the reason in the text,
  // so the caller learns both where the model was looked for and why it could not be had.
  EXPECT_EQ(refusing.installed_directory(job).error(),
            MediaError::not_applicable("The Parakeet speech model isn't in " + (root_ / "elsewhere").string() +
                                       ", and getting it failed: downloads are off for this store"));
  // Fails at its first check, which must come before any fetch: the list of addresses stays at
  // three.
  ScriptedJob cancelled(0);
  EXPECT_EQ(store(root_ / "other").installed_directory(cancelled).error(), cancellation_error());
  EXPECT_EQ(fetched().size(), 3u);
}

TEST_F(ParakeetModelsTest, AJobWaitsForAPersonsInstallAndHonoursCancellation) {
  // While a person's install runs, a cancelled job stops waiting and fetches nothing.
  {
    std::atomic<int> slept{0};
    auto seams = ParakeetModels::Seams::system();
    seams.sleep = [&](std::chrono::nanoseconds d) {
      EXPECT_EQ(d, std::chrono::milliseconds(100));
      ++slept;
    };
    ParakeetModels models = store(root_ / "models", std::nullopt, seams);
    // The install counts as running for as long as this object lives, here until the end of the
    // block.
    ParakeetModels::PersonInstall person;
    // The job checks, then sleeps, in turn: three passes give three sleeps, and the fourth check
    // ends the wait.
    ScriptedJob job(3);
    EXPECT_EQ(models.installed_directory(job).error(), cancellation_error());
    EXPECT_EQ(slept, 3);
    EXPECT_TRUE(fetched().empty());
  }

  // The job waits out the person's install, then finds the files in place.
  testing::Signals signals;
  auto seams = ParakeetModels::Seams::system();
  // Tells the test that the job has reached its waiting loop, and sleeps for a millisecond in
  // place of the usual tenth of a second.
  seams.sleep = [&](std::chrono::nanoseconds) {
    signals.set("job waiting");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  ParakeetModels waiting = store(root_ / "models", std::nullopt, seams);
  auto blocking = std::make_shared<const ParakeetModels::Fetch>([&](const std::string& address, net::DownloadWatch&) {
    // Holds the person's install open until the job is known to be waiting; otherwise it could
    // finish first and the wait would go untested.
    signals.wait("go on");
    std::string name = address.substr(address.rfind('/') + 1);
    std::lock_guard lock(fetched_mutex_);
    fetched_.push_back(address);
    return Result<fs::path, MediaError>(put_file(root_ / "tmp" / name, contents_.at(name)));
  });
  ParakeetModels persons(root_ / "models", "https://models.example/v2", table(), blocking);

  // Made before either thread starts, so the job finds an install under way however the threads
  // are scheduled. It is moved into the installing thread and released only after the install has
  // returned.
  auto person = std::make_unique<ParakeetModels::PersonInstall>();
  std::thread install([&, person = std::move(person)]() mutable {
    net::DownloadWatch watch;
    EXPECT_TRUE(persons.install(watch, nullptr));
    person.reset();
  });
  // A Result needs some value to begin with; this error is what would remain if the job's thread
  // did not store its own.
  Result<fs::path, MediaError> found = unexpected(MediaError::failed("not yet"));
  ScriptedJob job;
  std::thread transcription([&] { found = waiting.installed_directory(job); });
  ASSERT_TRUE(signals.wait("job waiting"));
  signals.set("go on");
  install.join();
  // `found` and the job's messages are plain objects written on that thread, so they are read only
  // after the join.
  transcription.join();
  ASSERT_TRUE(found) << found.error().text();
  EXPECT_EQ(*found, root_ / "models");
  EXPECT_EQ(fetched().size(), 3u) << "only the person's install fetched";
  EXPECT_TRUE(job.messages.empty());
}

TEST_F(ParakeetModelsTest, DownloadsFromTheAddress) {
  net::ScriptedHttpServer server([this](const auto& request, auto& connection) {
    std::string name = request.target.substr(request.target.rfind('/') + 1);
    // The name is looked up with contains first, so the operator[] below does not insert a new
    // entry.
    if (request.target.starts_with("/v2/") && contents_.contains(name)) {
      connection.reply(200, contents_[name]);
    } else {
      connection.reply(404, "missing");
    }
  });
  // No source, no overridden folder and not testing: the one combination here that lets the
  // fetcher go to the network, in this case to the scripted server.
  auto downloading = std::make_shared<const ParakeetModels::Fetch>(SpeechModelFetcher{std::nullopt, false, false});
  ParakeetModels models(root_ / "models", server.url("/v2"), table(), downloading);
  net::DownloadWatch watch;
  auto installed = models.install(watch, nullptr);
  ASSERT_TRUE(installed) << installed.error().text();
  for (const auto& [name, bytes] : contents_) EXPECT_EQ(read_bytes(root_ / "models" / name), bytes);
  EXPECT_EQ(server.requests().size(), 3u);

  // The server answers only under /v2, so this address gets a 404, which must be reported and not
  // saved as a model file.
  ParakeetModels elsewhere(root_ / "other", server.url("/v1"), table(), downloading);
  EXPECT_EQ(elsewhere.fetch_file(elsewhere.files()[0], watch).error(),
            MediaError::failed("Downloading a.onnx failed (HTTP 404)"));
  EXPECT_FALSE(fs::exists(root_ / "other/a.onnx"));
  EXPECT_TRUE(temporary_folder_empty());
}

}  // namespace
}  // namespace corvelin
