#pragma once
// The pieces of a render by the outside HTML renderer: the stand-in ffmpeg and ffprobe it is handed, the
// bubblewrap confinement that leaves it only its own loopback, the capture preset and frame rate it is asked
// for, the progress lines it prints, watching and stopping the child with its whole process group, the tail of
// what it said, and reading its PNG frames back.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "media/graphics_cache/render_bounds.h"

namespace corvelin::av {
class ChildProcess;
struct ExitStatus;
}  // namespace corvelin::av

namespace corvelin::graphics_cache::hyperframes_graphic {

// The renderer's preflight only asks ffmpeg and ffprobe for "-version"; this script answers that, logs every
// call to $NIMBRELLO_STUB_LOG and refuses everything else.
extern const std::string_view kSubstituteProgram;

// Writes the substitute program to the path, mode 0755: "can't write {}: {}", "can't make {} runnable: {}".
Result<void, std::string> write_program(const std::filesystem::path& path);

// The descriptor the sandbox waits on before it runs the renderer (bubblewrap's --block-fd): the render's watch
// first holds the sandbox's in-memory folders.
constexpr int kReadyDescriptor = 3;
// The descriptor the sandbox reads the render's system call filter from (bubblewrap's --seccomp): render_filter.
constexpr int kFilterDescriptor = 4;
// The most files each process of the render may hold open (its RLIMIT_NOFILE, soft and hard): Node and the
// browser need some hundreds; a page making sockets by the thousand, to hold memory in their buffers, is refused.
constexpr unsigned kOpenFiles = 1024;

// bubblewrap's arguments up to and including "--": every namespace of its own (a network of only loopback, its
// own IPC, so that shared memory segments go with it) and no capabilities in them, no further user namespaces,
// /usr and the font, TLS and loader files read-only, the folders of the programs and the `trees` read-only, the
// `fonts` (files and folders) read-only where they exist, /usr/local hidden unless one of the programs lies under
// it. The rest of the
// sandbox's own file system is read-only. What the render may write is in memory, in tmpfs folders of the
// `scratch` sizes the kernel holds each to (/tmp, /dev/shm, and the work folder itself, with the renderer's home),
// but for two places on the disk below the work folder, where the watch measures what they take: its "output",
// where the frames go, and the substitute programs' "stub-calls.log". Its "composition" and "bin" are seen
// read-only. The sandbox waits on kReadyDescriptor before it runs the command, under the filter it reads from
// kFilterDescriptor.
std::vector<std::string> sandbox_arguments(const std::filesystem::path& work, const ScratchSizes& scratch,
                                           const std::vector<std::filesystem::path>& programs,
                                           const std::vector<std::filesystem::path>& trees = {},
                                           const std::vector<std::filesystem::path>& fonts = {});

// The command as the sandbox runs it: the system's shell, which sets the limit on open files and becomes it.
std::vector<std::string> limited_command(const std::vector<std::string>& command);

// Whether the path lies in the folder, by whole names ("/usr/localish" is not in "/usr/local").
bool lies_under(const std::filesystem::path& path, const std::filesystem::path& folder);

// What a font configuration of the environment needs in sight: the file FONTCONFIG_FILE names, the folders of
// FONTCONFIG_PATH, and the absolute folders and files the file names as <dir> and <include>. Empty when neither
// variable is set, as on a person's desktop; tests set them so that pictures are drawn in the fonts they chose.
std::vector<std::filesystem::path> font_configuration(std::optional<std::string_view> file,
                                                      std::optional<std::string_view> search_path);

// What the renderer's script loads its code and packages from: the outermost "node_modules" folder it lies in
// (the package and everything it needs), else its package's folder (above "bin/").
std::filesystem::path package_tree(const std::filesystem::path& script);

// The "--resolution" preset that captures a smaller composition at a whole scale of 2 or more covering the
// target, the one with the fewest pixels; none when the composition already covers it or no preset fits.
std::optional<std::string_view> capture_preset(std::uint32_t target_width, std::uint32_t target_height,
                                               double composition_width, double composition_height);
// The width and height a "--resolution" preset captures at; none for a name that is no preset.
std::optional<std::pair<std::uint32_t, std::uint32_t>> preset_size(std::string_view name);
// The rate of a frame duration in flicks: "30", "30000/1001".
std::string fps_text(std::int64_t frame_flicks);
// Half the cores, 1 to 4; 2 when they can't be counted.
unsigned frame_threads();
// (done, total) of an "@hf-progress {...}" line whose code is "capture"; none for any other line.
std::optional<std::pair<std::int64_t, std::int64_t>> progress_line(std::string_view line);

// The last 30 meaningful lines the child wrote, oldest first; shared by the two readers.
class OutputTail {
 public:
  void add(std::string line);
  std::vector<std::string> lines() const;
  // The lines trimmed, without blanks and progress bars of "█" and "░", the last 6 joined by " / ".
  std::string summary() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
};

// The end of a watched run: its exit status, or why it has none.
using RunEnd = Result<av::ExitStatus, std::string>;

// The sentence of a bound the run has passed, or none; asked with the child's process id while it runs and
// with 0 once it has ended by itself.
using BoundCheck = std::function<std::optional<std::string>(pid_t child)>;

// Watches the started child until it ends: its standard output goes line by line to `on_line` (and, unless a
// marker or information line, to the tail), its standard error into the tail once it closes. A cancel, a run
// past `limit` or past a bound stops the child ("cancelled", "{} took longer than {} minutes and was stopped",
// the bound's sentence); a bound passed by the time the child ended is the outcome too, whatever its exit
// status. Both readers are joined before it returns.
RunEnd run(av::ChildProcess& child, std::string_view name, std::chrono::milliseconds limit,
           const std::function<void(std::string_view)>& on_line, const std::function<bool()>& cancelled,
           OutputTail& tail, const BoundCheck& bounds = {});

// SIGTERM to the child's process group, up to 3 s for it to end, then SIGKILL to the group and the child, reaped.
void stop(av::ChildProcess& child);

// One frame: the PNG decoded, premultiplied and fitted into the graphic's size; a file longer than `cap` (the
// frame_cap of the frames asked for) is refused unread.
Result<std::vector<std::uint8_t>, std::string> frame_from_png(const std::filesystem::path& png, std::uint32_t width,
                                                              std::uint32_t height, std::uint64_t cap);

// The first call of a substitute program in the log beyond "-version", when there is one.
std::optional<std::string> refused_call(const std::filesystem::path& log);

}  // namespace corvelin::graphics_cache::hyperframes_graphic
