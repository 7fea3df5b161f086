#pragma once
// How the desktop reaches the running application: the application interface of the session bus
// (org.freedesktop.Application) served under the application's id, such as "org.example.Editor". The
// desktop activates an application that declares it this way, and a second start of the program hands
// its links over the same way and ends, so one process keeps the open project. Activate arrives as a
// reopen and Open as a request to open links (ui/desktop/app_events.h), on the main thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace corvelin::ui {

class App;

class [[nodiscard]] ApplicationService {
 public:
  struct Served;

  explicit ApplicationService(std::unique_ptr<Served> served);
  ApplicationService(ApplicationService&&) noexcept;
  ApplicationService& operator=(ApplicationService&&) noexcept;
  // Leaves the bus: the id is free for the next start.
  ~ApplicationService();

 private:
  std::unique_ptr<Served> served_;
};

// Fails when there is no session bus, or another process serves the id already.
Result<ApplicationService, std::string> serve_application(App& app, std::string_view id);

// For a second start: hands the links (none: a plain start, which brings the first one forward) to the
// process that serves the id, waiting 2 s at most. False when no process serves it (or there is no
// session bus): this start is the first.
Result<bool, std::string> hand_to_running_instance(std::string_view id, const std::vector<std::string>& urls);

}  // namespace corvelin::ui
