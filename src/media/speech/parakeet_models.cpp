/*
 * Decides which model files in a folder match their digests, and fetches the ones that don't. A
 * check takes the file's stamp, looks it up in a process-wide map and hashes the file only when
 * the map has no equal stamp. Fetching goes to a temporary file, then through a checked install,
 * and ends by recording the new file's stamp. Installs and jobs take turns on one lock for all of
 * that, while the map's own lock is held just for lookups and copies. The fetcher at the end
 * chooses between refusing, copying from a local folder and downloading.
 */
#include "media/speech/parakeet_models.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/files/modification_date.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/files/suite_names.h"
#include "core/json/number_text.h"
#include "core/numeric/saturating.h"
#include "core/text/text_lines.h"
#include "core/text/unicode_text.h"
#include "core/time/date.h"
#include "media/io/net/check_run.h"
#include "media/io/net/download_watch.h"
#include "media/io/net/unique_suffix.h"
#include "media/jobs/job_context.h"
#include "media/jobs/model_store.h"

namespace corvelin {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderVariable = "CORVELIN_SPEECH_MODELS";
constexpr const char* kSourceVariable = "CORVELIN_SPEECH_MODEL_SOURCE";
constexpr const char* kRateVariable = "CORVELIN_SPEECH_MODEL_RATE";
constexpr const char* kDigestsVariable = "CORVELIN_SPEECH_MODEL_DIGESTS";

// The int8 ONNX export of Parakeet TDT 0.6B v2 on the model host, at the revision whose files the digests below
// describe (the sizes, 652,184,014 + 8,998,286 + 9,384 + 97 bytes, make the 661 MB announced).
constexpr std::string_view kBaseUrl =
    "https://huggingface.co/istupakov/parakeet-tdt-0.6b-v2-onnx/resolve/0bbb45a3365852604aef28b538a8f066f4ccaa85";
struct RequiredFile {
  std::string_view name;
  std::string_view sha256;
};
// Files are checked, listed as missing and fetched in this order.
constexpr RequiredFile kRequiredFiles[] = {
    {"encoder-model.int8.onnx", "3e0581fda6ab843888b51e56d7ee78b6d5bc3237ec113af1f732d1d5286aa155"},
    {"decoder_joint-model.int8.onnx", "a449f49acd68979d418651dd2dcb737cc0f1bf0225e009e29ee326354edbf7d3"},
    {"vocab.txt", "ec182b70dd42113aff6c5372c75cac58c952443eb22322f57bbd7f53977d497d"},
    {"config.json", "666903c76b9798caf2c210afd4f6cd60b08a8dbf9800ec8d7a3bc0d2148ac466"},
};
// Used in messages only; nothing compares a file's size with it.
constexpr int kDownloadMegabytes = 661;

constexpr std::size_t kCopyBlock = 1 << 20;
constexpr auto kPersonInstallPoll = std::chrono::milliseconds(100);

// Files that matched their digest in this process, with the stamp each had then.
struct VerifiedFiles {
  std::mutex mutex;
  // Keyed by the full path, so stores over the same folder share their results and stores over
  // different folders stay apart.
  std::map<fs::path, std::string> stamps;
};

// Never destroyed, so a job thread still running at exit finds them.
VerifiedFiles& verified_files() {
  static auto* files = new VerifiedFiles;
  return *files;
}
// Held through a whole install, downloads included. Whoever gets it next may have waited a long
// time, so the files must be checked after taking it, not before.
std::mutex& fetching() {
  static auto* lock = new std::mutex;
  return *lock;
}
// A count rather than a flag: when two installs overlap, jobs go on waiting until both have ended.
std::atomic<unsigned> person_installs{0};

void record(const fs::path& path, std::string stamp) {
  auto& verified = verified_files();
  std::lock_guard lock(verified.mutex);
  verified.stamps[path] = std::move(stamp);
}

bool recorded(const fs::path& path, const std::string& stamp) {
  auto& verified = verified_files();
  std::lock_guard lock(verified.mutex);
  auto found = verified.stamps.find(path);
  // A path alone isn't enough: a file whose size or modification time has changed since it matched
  // has another stamp and must be hashed again.
  return found != verified.stamps.end() && found->second == stamp;
}

struct Facts {
  std::uint64_t size = 0;
  double modified = 0;  // seconds since 1970
};

std::optional<Facts> facts_of(const fs::path& path) {
  struct stat facts {};
  // A NUL byte would end the C string early, and stat would then describe a different, shorter
  // path.
  if (has_nul_byte(path) || ::stat(path.c_str(), &facts) != 0) return std::nullopt;
  auto modified = fingerprint::modification_date(facts);
  if (!modified) return std::nullopt;
  // The date counts its seconds from another origin, and the offset turns them into seconds since
  // 1970.
  return Facts{static_cast<std::uint64_t>(facts.st_size), modified->seconds + Date::unix_offset};
}

std::optional<fs::path> non_empty_path(const char* variable) {
  auto value = environment_value(variable);
  if (!value || value->empty()) return std::nullopt;
  return fs::path(*value);
}

MediaError system_failure(int error) { return MediaError::failed(std::generic_category().message(error)); }

// The copy rate in decimal megabytes a second, when the variable is a number above 0.
std::optional<double> copy_rate() {
  auto text = environment_value(kRateVariable);
  if (!text) return std::nullopt;
  auto rate = typed_decimal_to_double(*text);
  // Written as "not above 0" so that a NaN, which fails every comparison, is refused as well.
  if (!rate || !(*rate > 0)) return std::nullopt;
  return rate;
}

// The file of the address's last piece from the source folder, copied 1 MiB at a time into a temporary file of
// our own (made exclusively, so nothing planted under the name is followed or written through) and paced to the
// rate. Cancelled or failed, the temporary file goes.
Result<fs::path, MediaError> copy_from(const fs::path& source, const std::string& address, net::DownloadWatch& watch,
                                       const JobTiming& timing) {
  std::string_view name = address;
  // For an address ending in "/vocab.txt" this leaves "vocab.txt"; an address without a slash is
  // used whole.
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const fs::path source_file = source / name;
  if (has_nul_byte(source_file)) return unexpected(system_failure(EINVAL));
  FileDescriptor from(::open(source_file.c_str(), O_RDONLY | O_CLOEXEC));
  if (from.get() < 0) return unexpected(system_failure(errno));
  struct stat facts {};
  if (::fstat(from.get(), &facts) != 0) return unexpected(system_failure(errno));
  const auto length = static_cast<std::uint64_t>(facts.st_size);
  watch.report(0, length);
  // Read once for each copy, so the pace can't change halfway through.
  const std::optional<double> rate = copy_rate();

  std::error_code error;
  fs::path temporary = fs::temp_directory_path(error);
  if (error) return unexpected(MediaError::failed(error.message()));
  temporary /= fmt::format("corvelin-model-{}", net::unique_suffix());
  FileDescriptor to(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (to.get() < 0) return unexpected(system_failure(errno));
  // Every failure after the temporary file exists must leave through here, because the caller gets
  // no path it could remove. The reason is built before the call, so closing and removing can't
  // change errno first, and a failed removal doesn't hide the reason.
  auto discarded = [&](MediaError why) {
    to.close();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return unexpected(std::move(why));
  };
  if (watch.is_cancelled()) return discarded(net::DownloadWatch::cancelled_error());

  std::vector<char> buffer(kCopyBlock);
  const auto started = timing.now();
  std::uint64_t done = 0;
  for (;;) {
    ssize_t n = ::read(from.get(), buffer.data(), buffer.size());
    // A signal interrupted the read before any byte arrived, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return discarded(system_failure(errno));
    if (n == 0) break;
    if (auto written = write_all(to.get(), std::string_view(buffer.data(), static_cast<std::size_t>(n))); !written) {
      return discarded(MediaError::failed(written.error().message()));
    }
    done += static_cast<std::uint64_t>(n);
    watch.report(done, length);
    if (rate) {
      // Paced against everything copied so far, not block by block, so time lost in a slow read is
      // made up later. At a rate of 10, 5 MiB are due after 5,242,880 / 10,000,000 = 0.524 s; if
      // 0.2 s have gone by, the copy sleeps for 0.324 s.
      const double due = static_cast<double>(done) / (*rate * 1e6);
      const double elapsed = std::chrono::duration<double>(timing.now() - started).count();
      if (due > elapsed) {
        // Saturated: a rate that rounds to nothing asks for a very long sleep, never an overflow.
        timing.sleep(std::chrono::nanoseconds(saturating_cast<std::int64_t>((due - elapsed) * 1e9)));
      }
    }
    // Asked after the sleep, so a cancel that came during it stops the copy before the next read.
    if (watch.is_cancelled()) return discarded(net::DownloadWatch::cancelled_error());
  }
  // A write error may surface only on closing, so the file isn't handed over until that has
  // succeeded.
  if (to.close() != 0) return discarded(system_failure(errno));
  return temporary;
}

bool is_digest(std::string_view text) {
  // Digests are compared as text, so upper-case digits would never match and are refused here.
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A test process may be told other digests: a generated stand-in model can't match the real files', and it
// must still go through the same checked install and loading as they do.
void take_test_digests(std::vector<ParakeetModelFile>& files) {
  if (!suite_names::is_test_process()) return;
  const std::optional<fs::path> listing = non_empty_path(kDigestsVariable);
  if (!listing) return;
  const auto text = read_whole_file(*listing);
  if (!text) return;
  for (std::string_view line : lines_of(*text)) {
    const std::vector<std::string_view> words = split_at_whitespace(line);
    // A line that isn't a digest and a name is passed over, and a name outside the table changes
    // nothing. If a name is listed twice, the later line wins.
    if (words.size() != 2 || !is_digest(words[0])) continue;
    std::string_view name = words[1];
    if (name.starts_with('*')) name.remove_prefix(1);  // sha256sum's mark of a file read as binary
    for (ParakeetModelFile& file : files) {
      if (file.name == name) file.sha256 = std::string(words[0]);
    }
  }
}

}  // namespace

ParakeetModels::Seams ParakeetModels::Seams::system() {
  return {&RVMModelStore::checksum, [](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); }};
}

// This makes jobs wait but takes no lock itself; two installs are kept apart by the fetch lock.
ParakeetModels::PersonInstall::PersonInstall() { person_installs.fetch_add(1); }
ParakeetModels::PersonInstall::~PersonInstall() { person_installs.fetch_sub(1); }

ParakeetModels::ParakeetModels(fs::path folder, std::string base_url, std::vector<ParakeetModelFile> files,
                               std::shared_ptr<const Fetch> fetch, Seams seams)
    : folder_(std::move(folder)),
      base_url_(std::move(base_url)),
      files_(std::move(files)),
      fetch_(std::move(fetch)),
      seams_(std::move(seams)) {}

ParakeetModels ParakeetModels::create(fs::path folder) {
  // The store can still check files and accept earlier checks; only getting a missing one fails.
  auto refusing =
      std::make_shared<const Fetch>([](const std::string&, net::DownloadWatch&) -> Result<fs::path, MediaError> {
        return unexpected(MediaError::failed("downloads are off for this store"));
      });
  return ParakeetModels(std::move(folder), std::string(kBaseUrl), required_files(), std::move(refusing));
}

ParakeetModels ParakeetModels::standard() {
  return ParakeetModels(standard_folder(), std::string(kBaseUrl), required_files(),
                        std::make_shared<const Fetch>(SpeechModelFetcher::from_environment()));
}

fs::path ParakeetModels::standard_folder() {
  if (auto folder = non_empty_path(kFolderVariable)) return *folder;
  return SuiteNames::support("Models/parakeet-tdt-0.6b-v2");
}

std::vector<ParakeetModelFile> ParakeetModels::required_files() {
  std::vector<ParakeetModelFile> files;
  for (const auto& file : kRequiredFiles) files.push_back({std::string(file.name), std::string(file.sha256)});
  take_test_digests(files);
  return files;
}

std::optional<std::string> ParakeetModels::stamp(const fs::path& path) {
  auto facts = facts_of(path);
  if (!facts) return std::nullopt;
  return stamp_of(facts->size, facts->modified);
}

std::string ParakeetModels::stamp_of(std::uint64_t size, double modified) {
  // Stamps are compared as text, so each one has to be made here. A file of 97 bytes changed at
  // 1700000000 gives "97-1700000000.0".
  return fmt::format("{}-{}", size, message_number_text(modified));
}

// Can be slow the first time, as files without a recorded stamp are hashed in full; after that a
// file costs one look at its facts while its stamp holds.
bool ParakeetModels::is_installed() const {
  for (const auto& file : files_) {
    if (!verified(file)) return false;
  }
  return true;
}

std::vector<ParakeetModelFile> ParakeetModels::missing_files() const {
  std::vector<ParakeetModelFile> missing;
  for (const auto& file : files_) {
    // A file that is present but has the wrong digest counts as missing and will be fetched again.
    if (!verified(file)) missing.push_back(file);
  }
  return missing;
}

std::vector<CheckedModelFile> ParakeetModels::checked_files() const {
  std::map<fs::path, std::string> snapshot;
  {
    auto& verified = verified_files();
    std::lock_guard lock(verified.mutex);
    // Copied so that the lock isn't held while the files' facts are read from disk.
    snapshot = verified.stamps;
  }
  std::vector<CheckedModelFile> checked;
  for (const auto& file : files_) {
    fs::path path = folder_ / file.name;
    auto recorded_stamp = snapshot.find(path);
    if (recorded_stamp == snapshot.end()) continue;
    auto facts = facts_of(path);
    // The stamp is built from the very facts that are returned, so the size and time given to the
    // caller are the ones the match was recorded for. Nothing is hashed here: a file not yet
    // verified is left out.
    if (!facts || stamp_of(facts->size, facts->modified) != recorded_stamp->second) continue;
    checked.push_back({std::move(path), file.sha256, facts->size, facts->modified});
  }
  return checked;
}

std::size_t ParakeetModels::trust_checked(const std::vector<CheckedModelFile>& checks) const {
  std::size_t trusted = 0;
  for (const auto& file : files_) {
    const fs::path path = folder_ / file.name;
    for (const auto& check : checks) {
      // A check with another digest is passed over without deciding anything. After a change of
      // expected digest, an old check for the same path is skipped and a later one with the new
      // digest still counts.
      if (check.path != path || check.sha256 != file.sha256) continue;
      auto facts = facts_of(path);
      if (facts && facts->size == check.size && facts->modified == check.modified) {
        record(path, stamp_of(check.size, check.modified));
        ++trusted;
      }
      break;  // the first check naming the file decides
    }
  }
  return trusted;
}

bool ParakeetModels::verified(const ParakeetModelFile& file) const {
  const fs::path path = folder_ / file.name;
  // Taken before hashing. If the file changes while it is being read, the recorded stamp is the
  // older one, and the next call finds a difference and hashes again.
  auto current = stamp(path);
  if (!current) return false;
  if (recorded(path, *current)) return true;
  auto digest = seams_.checksum(path);
  // Only a match is recorded, so a failed check is never remembered as a success.
  if (!digest || *digest != file.sha256) return false;
  record(path, std::move(*current));
  return true;
}

// Takes no lock; both callers in this class hold the fetch lock around it.
Result<void, MediaError> ParakeetModels::fetch_file(const ParakeetModelFile& file, net::DownloadWatch& watch) const {
  const fs::path destination = folder_ / file.name;
  // A store built with a null fetch fails with the same message as one from create.
  if (!fetch_) return unexpected(MediaError::failed("downloads are off for this store"));
  const fs::path temporary = TRY((*fetch_)(base_url_ + "/" + file.name, watch));
  auto installed = install_checked(temporary, destination, file.sha256,
                                   fmt::format("The Parakeet model's {} didn't match its checksum", file.name));
  std::error_code ignored;
  // The fetch hands over its temporary file, so it is removed whether or not the install
  // succeeded. The error is ignored, since the install's outcome is what matters.
  fs::remove(temporary, ignored);
  if (!installed) return unexpected(std::move(installed).error());
  // The digest has just been checked, so the stamp is recorded without hashing again. It is read
  // from the destination, whose modification time may differ from the temporary file's. Without a
  // stamp, the next check hashes the file.
  if (auto installed_stamp = stamp(destination)) record(destination, std::move(*installed_stamp));
  return {};
}

Result<fs::path, MediaError> ParakeetModels::installed_directory(JobContext& job) const {
  // Asked before any waiting, so a job whose files are all in place isn't held up by an install
  // that is running.
  if (is_installed()) return folder_;
  // Waits by polling, before taking the lock, because a thread blocked on the mutex couldn't
  // notice that its job was cancelled. Here it looks every 100 ms.
  while (person_installs.load() > 0) {
    TRY(job.check_cancellation());
    seams_.sleep(kPersonInstallPoll);
  }
  std::lock_guard lock(fetching());
  for (const auto& file : files_) {
    // Checked again under the lock: the person's install may have put it in place meanwhile.
    if (verified(file)) continue;
    TRY(job.check_cancellation());
    job.progress_message(0, fmt::format("Downloading the Parakeet speech model ({} MB, once)", kDownloadMegabytes));
    net::DownloadWatch watch;
    if (auto fetched = fetch_file(file, watch); !fetched) {
      // The fetch's own reason is kept inside an error that also names the folder. A cancelled job
      // doesn't end up here: its error leaves through the check above.
      return unexpected(
          MediaError::not_applicable(fmt::format("The Parakeet speech model isn't in {}, and getting it failed: {}",
                                                 project_folder::path_string(folder_), fetched.error().text())));
    }
  }
  return folder_;
}

Result<fs::path, MediaError> ParakeetModels::install(net::DownloadWatch& watch, const OnFile& on_file) const {
  std::lock_guard lock(fetching());
  // Listed under the lock, so files a job has just fetched are no longer in it. With vocab.txt and
  // config.json missing, on_file gets 0 of 2 and then 1 of 2.
  const auto missing = missing_files();
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (watch.is_cancelled()) return unexpected(net::DownloadWatch::cancelled_error());
    if (on_file) on_file(i, missing.size(), missing[i].name);
    watch.report(0);
    // A failure ends the install, but files already put in place stay and are recorded, so the
    // next install fetches just the rest.
    TRY(fetch_file(missing[i], watch));
  }
  return folder_;
}

SpeechModelFetcher SpeechModelFetcher::from_environment() {
  // These settings are fixed from here on, unlike the copy rate, which is read again at each copy.
  SpeechModelFetcher fetcher;
  fetcher.source = non_empty_path(kSourceVariable);
  fetcher.folder_overridden = non_empty_path(kFolderVariable).has_value();
  fetcher.testing = net::running_tests();
  return fetcher;
}

Result<fs::path, MediaError> SpeechModelFetcher::operator()(const std::string& address,
                                                            net::DownloadWatch& watch) const {
  // Consent comes before everything else, so even a copy from a local source folder needs it.
  if (!speech_model_download_allowed()) {
    return unexpected(MediaError::failed(
        fmt::format("it needs a {} MB download, which hasn't been agreed to yet", kDownloadMegabytes)));
  }
  // A source folder wins over the two refusals below, which lets a test run, or a process with its
  // own model folder, go through the whole fetch without the network.
  if (source) return copy_from(*source, address, watch, timing);
  if (folder_overridden) {
    return unexpected(MediaError::failed(
        fmt::format("{} is set, so nothing is downloaded, and {} isn't", kFolderVariable, kSourceVariable)));
  }
  if (testing) return unexpected(MediaError::failed("downloads are off while testing"));
  return RVMModelStore::download_watched(address, watch);
}

}  // namespace corvelin
