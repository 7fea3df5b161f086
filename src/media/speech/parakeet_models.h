#pragma once
// The store of the speech model's four files in a folder of the shared support folder: whether they are installed,
// checked against their expected SHA-256 digests (each file hashed at most once per process and per file state,
// with stamps a caller keeps between runs so a start-up check costs only file facts), and the fetching of missing
// files with progress, cancellation and the person's consent.
//
// Process-wide, never torn down: the stamps of files that matched in this process, a lock that lets one fetch run
// at a time, and the count of installs a person started. A job needing the model waits while a person's install
// runs, then checks again under the fetch lock, so it normally finds the person's files and fetches nothing.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/jobs/job_scheduler.h"

namespace corvelin {

class JobContext;

namespace net {
class DownloadWatch;
}

// One required file: its name in the folder (and the last piece of its address) and its expected digest.
struct ParakeetModelFile {
  std::string name;
  std::string sha256;  // 64 lower-case hexadecimal digits
  friend bool operator==(const ParakeetModelFile&, const ParakeetModelFile&) = default;
};

// A verification a caller keeps between runs (the application's settings hold these as "path", "sha256", "size"
// and "modified").
struct CheckedModelFile {
  std::filesystem::path path;
  std::string sha256;      // the expected digest the file matched
  std::uint64_t size = 0;  // bytes, at verification
  double modified = 0;     // seconds since 1970-01-01 UTC, at verification
  friend bool operator==(const CheckedModelFile&, const CheckedModelFile&) = default;
};

class ParakeetModels {
 public:
  // Takes a file's address; gives a fully written temporary file of its bytes, which the store removes.
  using Fetch =
      std::function<Result<std::filesystem::path, MediaError>(const std::string& address, net::DownloadWatch& watch)>;
  using Checksum = std::function<Result<std::string, MediaError>(const std::filesystem::path& path)>;
  // (index among the missing files, number of missing files, file name), before each file of an install.
  using OnFile = std::function<void(std::size_t index, std::size_t count, const std::string& name)>;

  // What tests replace: the hashing (to count it) and the sleep of a job waiting for a person's install.
  struct Seams {
    Checksum checksum;
    std::function<void(std::chrono::nanoseconds)> sleep;
    static Seams system();
  };

  // Held by a caller for as long as an install it runs for a person goes on, whatever its outcome.
  class PersonInstall {
   public:
    PersonInstall();
    ~PersonInstall();
    PersonInstall(const PersonInstall&) = delete;
    PersonInstall& operator=(const PersonInstall&) = delete;
  };

  // A store over any folder, table and fetch; copies share the fetch.
  ParakeetModels(std::filesystem::path folder, std::string base_url, std::vector<ParakeetModelFile> files,
                 std::shared_ptr<const Fetch> fetch, Seams seams = Seams::system());

  // The standard address and table over the folder, with a fetch that always fails.
  static ParakeetModels create(std::filesystem::path folder);
  // The standard folder and table with the standard fetcher, which reads its variables now.
  static ParakeetModels standard();

  // CORVELIN_SPEECH_MODELS when set and not empty, else the support folder's "Models/parakeet-tdt-0.6b-v2".
  static std::filesystem::path standard_folder();
  // The four files in their fixed order: encoder, decoder and joint network, vocabulary, configuration. In a test
  // process the listing CORVELIN_SPEECH_MODEL_DIGESTS names (sha256sum's lines) gives the digests of the files it
  // lists, so a generated stand-in model installs and loads as the real one does.
  static std::vector<ParakeetModelFile> required_files();
  // "{size}-{seconds since 1970}" from the file's facts, the seconds with ".0" when whole; none without facts.
  static std::optional<std::string> stamp(const std::filesystem::path& path);
  static std::string stamp_of(std::uint64_t size, double modified);

  const std::filesystem::path& folder() const { return folder_; }
  const std::string& base_url() const { return base_url_; }
  const std::vector<ParakeetModelFile>& files() const { return files_; }

  // Whether every file passes `verified`; stops at the first that does not.
  bool is_installed() const;
  std::vector<ParakeetModelFile> missing_files() const;
  // The files whose stamp is still the one recorded when they matched in this process, with their current facts.
  std::vector<CheckedModelFile> checked_files() const;
  // Records as matched, without hashing, each file whose first check naming its path with its expected digest still
  // has the file's size and modification time exactly; the count of files so trusted.
  std::size_t trust_checked(const std::vector<CheckedModelFile>& checks) const;
  // Whether the file in the folder matched its digest in this process at its current stamp, else whether it does
  // now (hashing it without any lock held). Missing or unreadable files are simply not verified.
  bool verified(const ParakeetModelFile& file) const;

  // Fetches one file, checks it and puts it in place; nothing is installed on a mismatch.
  Result<void, MediaError> fetch_file(const ParakeetModelFile& file, net::DownloadWatch& watch) const;
  // For a transcription job: the folder once every file is there, fetching what is missing.
  Result<std::filesystem::path, MediaError> installed_directory(JobContext& job) const;
  // For a person's download: fetches every missing file in order under the fetch lock.
  Result<std::filesystem::path, MediaError> install(net::DownloadWatch& watch, const OnFile& on_file) const;

 private:
  std::filesystem::path folder_;
  std::string base_url_;
  std::vector<ParakeetModelFile> files_;
  std::shared_ptr<const Fetch> fetch_;
  Seams seams_;
};

// The standard fetcher: refuses without the person's consent; without a source folder downloads from the address
// (unless the model folder was overridden or this is a test run); with one copies the file of the address's name
// from it, throttled to CORVELIN_SPEECH_MODEL_RATE megabytes a second when that is a number above 0.
struct SpeechModelFetcher {
  std::optional<std::filesystem::path> source;  // CORVELIN_SPEECH_MODEL_SOURCE
  bool folder_overridden = false;               // whether CORVELIN_SPEECH_MODELS was set
  bool testing = false;                         // whether this process is a test run
  JobTiming timing = JobTiming::system();       // the copy's clock and sleep

  // The variables as they are now (an empty value counts as unset).
  static SpeechModelFetcher from_environment();

  Result<std::filesystem::path, MediaError> operator()(const std::string& address, net::DownloadWatch& watch) const;
};

}  // namespace corvelin
