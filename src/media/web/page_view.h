#pragma once
// One web page from the network in an off-screen view, for capture: the worker-side handle of a browser (one
// per view) under bubblewrap whose only way out is the relay to this view's egress gate. Scripts run in the
// page, the view resizes, and snapshots of the visible part come out at a chosen scale. The page is someone
// else's code: file: and every scheme but http(s), ws(s), data, blob and about are refused by the browser's
// request interception, downloads are denied, dialogs dismissed, new windows closed, sound muted and media
// never starts by itself.
//
// The view owns its work folder ("nimbrello-page-{pid}-{id}" in the temporary folder, made 0700 and
// exclusively: a name another user made first is a failure, never a folder we share), which holds the
// browser's profile and the gate's socket, and is removed with the view.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "media/web/egress_gate.h"
#include "media/web/web_session.h"

namespace corvelin::web {

// The waits of page capture, in one place so that tests may shorten them.
struct PageTimes {
  std::chrono::milliseconds answer{20'000};        // each step's answer from the web thread
  std::chrono::milliseconds load{30'000};          // leaving about: after opening
  std::chrono::milliseconds first_settle{20'000};  // settling after loading
  std::chrono::milliseconds later_settle{5'000};   // settling after a scroll
  std::chrono::milliseconds quiet{600};            // what counts as settled
  std::chrono::milliseconds settle_poll{50};
  std::chrono::milliseconds picture_wait{1'500};
  std::chrono::milliseconds picture_poll{5};
  std::chrono::milliseconds paint_wait{60};
  std::chrono::milliseconds paint_poll{2};
};

// What the view adds to its browser's user agent.
inline constexpr std::string_view kPageAgentSuffix = "Version/18.0 Safari/605.1.15";

class View {
 public:
  // Opens the page with the script injected at the start of every document of every frame, laid out at the
  // size in points. Returns once the load has begun; the session waits for it.
  static Result<View, std::string> open(std::string_view address, std::string_view start_script, double width,
                                        double height, const EgressPolicy& policy = {}, const PageTimes& times = {});

  View(View&& other) noexcept;
  View& operator=(View&&) = delete;
  View(const View&) = delete;
  // Closes the page, ends its browser, stops the gate and removes the work folder.
  ~View();

  std::uint64_t id() const { return id_; }
  const std::filesystem::path& folder() const { return folder_; }
  const PageTimes& times() const { return times_; }

  Result<std::optional<std::string>, std::string> evaluate_text(std::string_view label, std::string_view script) const;
  // Booleans read as 1 and 0.
  Result<std::optional<double>, std::string> evaluate_number(std::string_view label, std::string_view script) const;
  Result<void, std::string> resize(double width, double height) const;
  // The visible part at its scroll position, width × scale by height × scale pixels.
  Result<Pixels, std::string> snapshot(double width, double height, double scale) const;
  // The same shot as the browser's PNG, as it came: decoding it (`pixels_of`) may then run on another thread
  // while the page goes on.
  Result<Snapshot, std::string> shot(double width, double height, double scale) const;

  // Where the page's own document was led that the view doesn't load (a refused scheme, or an address the
  // gate refused), if it was; an error only when the view is gone.
  Result<std::optional<std::string>, std::string> led_outside(std::string_view href) const;
  // Why the page the view shows its error page for didn't load: the gate's reason when it couldn't reach the
  // page's own address or the last document it asked for, and the browser's word for the failure. An error
  // only when the view is gone.
  struct LoadFailure {
    std::optional<std::string> unreached;  // "example.com has no address (...)"
    std::optional<std::string> browser;    // "net::ERR_EMPTY_RESPONSE"
  };
  Result<LoadFailure, std::string> load_failure(std::string_view href) const;
  // Every refusal of the gate, for tests.
  std::vector<EgressRefusal> gate_refusals() const;
  // Every address the browser's interception refused, for tests.
  Result<std::vector<std::string>, std::string> refused() const;

 private:
  View(std::uint64_t id, std::filesystem::path folder, PageTimes times)
      : id_(id), folder_(std::move(folder)), times_(times) {}
  template <class T>
  Result<T, std::string> ended_on_silence(Result<T, std::string> outcome, std::string_view label) const;

  std::uint64_t id_ = 0;  // 0 once moved from
  std::filesystem::path folder_;
  PageTimes times_;
  std::unique_ptr<EgressGate> gate_;
};

}  // namespace corvelin::web
