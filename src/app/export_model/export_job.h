#pragma once
// One export from start to finish on the calling thread: the 9:16 short laid out first when a portrait
// export needs one (a real, undoable edit), a snapshot of the project, the render into a hidden temporary file
// beside the destination, the written file's video codec read back, and only then the move to its final
// name. Progress comes as phases through a callback; the job ends in Done, Failed or Cancelled, and the
// temporary file never outlives it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "app/export_model/export_options.h"
#include "core/result.h"
#include "media/export/export_control.h"

namespace corvelin {
class EngineService;
struct ExportOutcome;
}  // namespace corvelin

namespace corvelin::app::exporting {

// What the person asked the queue for.
struct NewJob {
  ExportOptions options;
  std::optional<SecondsRange> range;  // "this take" and chapter files
  std::filesystem::path path;         // the destination
  bool exact = false;                 // replace what is at `path` rather than take a free name beside it
  std::string label;                  // the preset's or the file's name

  friend bool operator==(const NewJob&, const NewJob&) = default;
};

// The path's last component (invalid UTF-8 replaced), or the whole path's text when it has none.
std::string file_name_of(const std::filesystem::path& path);

// The result of an export that was saved.
struct Finished {
  std::optional<double> integrated_lufs;  // measured on the written mix
  std::optional<double> true_peak;        // dBTP
  std::optional<double> loudness_target;  // what the mix was mastered to
  std::filesystem::path path;
  std::vector<std::string> warnings;  // the engine's
  std::string codec_label;
  double seconds = 0;
  std::int64_t width = 0;  // 0 when the engine reported none
  std::int64_t height = 0;
  std::uint64_t bytes = 0;     // 0 when the file's size can't be read
  std::uint64_t revision = 0;  // the project revision the export was made from

  static Finished of(const ExportOutcome& outcome, const std::filesystem::path& path, Codec codec,
                     std::uint64_t revision);

  // "1:05:00 · 1920 × 1080 · H.264 · 12 MB · −14.0 LUFS, peak −1.2 dBTP" (the loudness part only when both
  // were measured).
  std::string summary() const;
  // "The mix is too quiet to reach {} LUFS: the master adds at most 30 dB." when the measured loudness is more
  // than 1 LU below the target; none otherwise.
  std::optional<std::string> level_note() const;
  // file_name_of the final path.
  std::string file_name() const;

  friend bool operator==(const Finished&, const Finished&) = default;
};

struct Phase {
  struct Waiting {
    friend bool operator==(const Waiting&, const Waiting&) = default;
  };
  struct Starting {
    friend bool operator==(const Starting&, const Starting&) = default;
  };
  struct LayingOut {
    friend bool operator==(const LayingOut&, const LayingOut&) = default;
  };
  struct LaidOut {
    std::uint64_t revision = 0;  // right after the layout edit
    friend bool operator==(const LaidOut&, const LaidOut&) = default;
  };
  struct Rendering {
    double fraction = 0;  // 0..1
    friend bool operator==(const Rendering&, const Rendering&) = default;
  };
  struct Checking {
    friend bool operator==(const Checking&, const Checking&) = default;
  };
  // Shared, so a copy of the queue on every poll copies no record.
  struct Done {
    std::shared_ptr<const Finished> finished;
    friend bool operator==(const Done& a, const Done& b) {
      return a.finished == b.finished || (a.finished && b.finished && *a.finished == *b.finished);
    }
  };
  struct Failed {
    std::string sentence;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };

  std::variant<Waiting, Starting, LayingOut, LaidOut, Rendering, Checking, Done, Failed, Cancelled> value;

  static Phase done(Finished finished) { return Phase{Done{std::make_shared<const Finished>(std::move(finished))}}; }
  static Phase failed(std::string sentence) { return Phase{Failed{std::move(sentence)}}; }

  // "waiting", "starting", "laying out the short", "rendering {:.0}%", "checking the file", "done", "failed",
  // "cancelled".
  std::string words() const;
  // Done, Failed or Cancelled.
  bool finished() const;
  // Starting through Checking.
  bool active() const;
  template <class Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }

  friend bool operator==(const Phase&, const Phase&) = default;
};

// Given each phase of a job; may be called from several threads at once (rendering reports come from the
// engine's render threads), so it must not take the project coordinator's lock.
using PhaseReport = std::function<void(const Phase&)>;
// Success, or the failure sentence for the person.
using CodecCheck = std::function<Result<void, std::string>(const std::filesystem::path&, Codec)>;

// The cloud link's export for sharing: H.264 with capped bit rates.
struct UploadMode {
  friend bool operator==(const UploadMode&, const UploadMode&) = default;
};

// The file-system steps of a job, so a test can reach failures (a read-only disk) its machine can't make.
struct JobFiles {
  // Makes the folder with its missing parents.
  std::function<std::error_code(const std::filesystem::path& folder)> make_folder;
  // Creates the hidden temporary file, refusing one that is already there or a link at its name.
  std::function<std::error_code(const std::filesystem::path& hidden)> make_hidden;
  // Moves the finished file into place: onto `path` itself when `exact` (replacing what is there), else
  // under the first free name for `path` at that moment; the name it got, or why not.
  std::function<Result<std::filesystem::path, std::error_code>(const std::filesystem::path& hidden,
                                                               const std::filesystem::path& path, bool exact)>
      move_into_place;

  static JobFiles system();
};

// Deletes the file at its path when it goes away, ignoring errors (after the move nothing is there).
class HiddenFile {
 public:
  explicit HiddenFile(std::filesystem::path path) : path_(std::move(path)) {}
  HiddenFile(const HiddenFile&) = delete;
  HiddenFile& operator=(const HiddenFile&) = delete;
  ~HiddenFile();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs one export on the calling thread and gives its final phase: Done, Failed or Cancelled. An empty report
// is allowed (nothing is told); the check is required.
Phase run_export_within(EngineService& service, const NewJob& job, const std::optional<UploadMode>& upload,
                        const render::ExportControl& control, const PhaseReport& report, const CodecCheck& check,
                        const JobFiles& files = JobFiles::system());

// Reads the movie's structure back and compares its first video track's format with the codec's ('avc1',
// 'hvc1', 'apcn').
Result<void, std::string> check_written_codec(const std::filesystem::path& path, Codec codec);

// "Export failed: {}." of the control's recorded failure, else of `text`, trailing full stops dropped; a text
// that already begins "Export failed" keeps its own words.
std::string plain_failure(const render::ExportControl& control, std::string_view text);

// "Can't save to {folder}: {reason}. Choose another folder."
std::string folder_problem(const std::filesystem::path& folder, std::error_code error);

}  // namespace corvelin::app::exporting
