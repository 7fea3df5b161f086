#pragma once
// The project info card's sections: what the open project is, what its engine has seen, and the first
// warnings of its built picture. Plain facts in, labelled lines out; the view draws them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "api/session/session_lock.h"
#include "core/time/frame_rate.h"
#include "core/time/time.h"

namespace corvelin::app::inspector::read {

struct ProjectInfoInput {
  std::string name;
  Time duration;  // the built composition's when there is one, else the project's
  std::int64_t width = 0;
  std::int64_t height = 0;
  FrameRate rate;
  std::size_t media = 0;
  std::int64_t revision = 0;
  std::uint64_t changes = 0;  // landed by other writers since the project opened
  struct Last {
    std::string words;  // the change's own words ("Undo Trim")
    std::string author;
  };
  std::optional<Last> last;
  std::uint16_t port = 0;  // the project's local API
  std::optional<SessionLock> lock;
  struct BroughtIn {
    std::size_t takes = 0;
    std::size_t playing = 0;
  };
  std::optional<BroughtIn> brought_in;
  std::span<const std::string> warnings;  // the built picture's, in order
};

struct InfoSection {
  std::string title;
  std::vector<std::pair<std::string, std::string>> facts;  // label, value
  std::vector<std::string> lines;                          // plain lines under the facts
  friend bool operator==(const InfoSection&, const InfoSection&) = default;
};

// "Project" and "Engine", then "Picture" with at most six warnings when there are any.
std::vector<InfoSection> project_info(const ProjectInfoInput& in);

// "29.97 fps" when the rate lies 0.005 or more from a whole number, else "30 fps"; a rate with a zero
// denominator, or not a number, reads 0.
std::string info_rate(FrameRate rate);
// "{kind}, pid {pid}" of the lock's holder; "none" without a readable lock.
std::string lock_text(const std::optional<SessionLock>& lock);

}  // namespace corvelin::app::inspector::read
