#pragma once
// A handle, usable from any thread but the main and web threads, to one off-screen web page that has loaded
// a prepared composition: evaluate scripts in it, seek its animations and snapshot it over transparency at a
// chosen pixel width. The page, its browser and its profile live on the web thread under the session's id;
// the handle owns only the id, and dropping it closes the page, ends its browser and removes its profile
// (waiting for that, at most a few seconds, unless dropped on the main or web thread). A session does not
// serialise its own callers: two threads drawing frames of one session hold a lock of their own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "media/web/prepared.h"

namespace corvelin::web {

// Premultiplied RGBA, 8 bits a channel, sRGB, rows from the top, width × 4 bytes a row.
struct Pixels {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const Pixels&, const Pixels&) = default;
};

// What a snapshot hands back: the browser's PNG in Base64, as it came.
struct Snapshot {
  std::string base64;
};

// Why PNG bytes gave no picture, with libpng's own words.
struct PngProblem {
  enum class Kind : std::uint8_t { Unreadable, Empty, TooLarge };
  Kind kind = Kind::Unreadable;
  std::string text;
};
// The pixels of PNG bytes as premultiplied 8-bit RGBA, whatever the file's depth, palette or alpha; at most
// 2^27 pixels.
Result<Pixels, PngProblem> png_pixels(std::string_view png);

// The snapshot's pixels, decoded on the calling thread.
Result<Pixels, std::string> pixels_of(const Snapshot& snapshot);

// The page scripts, for tests and the benchmark: the variables script (run before the page's own scripts),
// the load check and the seek set-up.
std::string variables_script(std::string_view variables_json);
std::string_view load_check_script();
std::string_view seek_setup_script();
// "window.__nimbrelloSeek(t, mask)" with the time as the JSON layer writes it.
std::string seek_call(double seconds, bool mask);
// The file: address of an absolute path, its bytes percent-encoded where an address needs it.
std::string file_url(const std::filesystem::path& path);

class WebSession {
 public:
  static constexpr int kLoadSeconds = 30;
  static constexpr int kDropSeconds = 5;

  // Opens a page on the prepared composition, its browser's profile made under `folder` ("webkit-rules"), with
  // the variables (a compact JSON object; anything else counts as no variables) and the snapshot width in
  // pixels: the page lays out at its declared size and snapshots come out that wide.
  static Result<WebSession, std::string> open(const Prepared& prepared, const std::filesystem::path& folder,
                                              std::string_view variables, std::uint32_t pixel_width);

  WebSession(WebSession&& other) noexcept;
  WebSession& operator=(WebSession&&) = delete;
  WebSession(const WebSession&) = delete;
  ~WebSession();

  std::uint64_t id() const { return id_; }

  // The script's value when it is a number (true and false come back as 1 and 0), else none.
  Result<std::optional<double>, std::string> evaluate(std::string_view label, std::string_view script) const;
  // The script's value when it is a string, else none.
  Result<std::optional<std::string>, std::string> evaluate_text(std::string_view label, std::string_view script) const;
  // Seeks every animation to the time, with the glass-mask class set or not, and snapshots the page.
  Result<Pixels, std::string> frame_as(double seconds, bool mask) const;
  // The same snapshot before it is decoded, so that a caller drawing frames on several threads decodes one
  // while the page draws the next.
  Result<Snapshot, std::string> snapshot_as(double seconds, bool mask) const;
  // The addresses the page asked for and was refused, each once, in order.
  Result<std::vector<std::string>, std::string> refused() const;
  // The process id of the session's browser (its bubblewrap), or none: for tests.
  std::optional<int> browser_pid() const;
  // Ends the page's renderer as a crash would: for tests.
  void crash_page_for_testing() const;

 private:
  explicit WebSession(std::uint64_t id) : id_(id) {}
  // After no answer within the limit the browser is ended, so that a hung page holds nothing.
  template <class T>
  Result<T, std::string> ended_on_silence(Result<T, std::string> outcome, std::string_view label) const;

  std::uint64_t id_ = 0;  // 0 once moved from
};

}  // namespace corvelin::web
