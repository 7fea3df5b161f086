/*
 * Turns a plain snapshot of a project into titled sections of label and value texts. project_info
 * builds them in display order, formatting the rate and the lock through info_rate and lock_text,
 * and moves each finished section into the result. Nothing is kept between calls, and the sections
 * own their texts, so the result does not depend on the input staying alive.
 */
#include "app/inspector/read/project_info.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/inspector/read/clock.h"

namespace corvelin::app::inspector::read {
namespace {

constexpr std::size_t kMostPictureWarnings = 6;

}  // namespace

std::string info_rate(FrameRate rate) {
  // A zero denominator is caught before the division, so 1/0 and 0/0 both go on as 0.
  double fps = rate.denominator != 0 ? static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator) : 0;
  if (!std::isfinite(fps)) fps = 0;
  // 59996/1000 is 59.996, only 0.004 from 60, so it falls through to the whole-number text;
  // 2401/100 is 0.01 off and keeps two decimals.
  if (std::fabs(fps - std::round(fps)) >= 0.005) return fmt::format("{:.2f} fps", fps);
  // Rounded here, so a rate just under a half-way never prints "-0".
  const double whole = std::round(fps);
  return fmt::format("{:.0f} fps", whole == 0 ? 0.0 : whole);
}

std::string lock_text(const std::optional<SessionLock>& lock) {
  if (!lock) return "none";
  return fmt::format("{}, pid {}", lock->owner == SessionOwner::cli ? "cli" : "app", lock->pid);
}

std::vector<InfoSection> project_info(const ProjectInfoInput& in) {
  std::vector<InfoSection> sections;
  InfoSection project{"Project", {}, {}};
  project.facts = {
      {"Name", in.name},
      {"Duration", clock(in.duration)},
      {"Canvas", fmt::format("{} \u00D7 {}", in.width, in.height)},
      {"Frame rate", info_rate(in.rate)},
      {"Media", in.media == 1 ? std::string("1 file") : fmt::format("{} files", in.media)},
  };
  sections.push_back(std::move(project));

  InfoSection engine{"Engine", {}, {}};
  engine.facts.emplace_back("Revision", fmt::format("{}", in.revision));
  engine.facts.emplace_back("Changes", fmt::format("{}", in.changes));
  // An absent value leaves its row out and later rows move up, so a row's index here is not fixed.
  if (in.last) engine.facts.emplace_back("Last", fmt::format("{} by {}", in.last->words, in.last->author));
  engine.facts.emplace_back("API", fmt::format("Hosted, port {}", in.port));
  engine.facts.emplace_back("Lock", lock_text(in.lock));
  if (in.brought_in) {
    engine.facts.emplace_back("Brought in",
                              fmt::format("{} take(s), {} playing", in.brought_in->takes, in.brought_in->playing));
  }
  sections.push_back(std::move(engine));

  if (!in.warnings.empty()) {
    InfoSection picture{"Picture", {}, {}};
    // Bounds the iterator range below: eight warnings give six lines, two give two.
    const std::size_t shown = std::min(in.warnings.size(), kMostPictureWarnings);
    picture.lines.assign(in.warnings.begin(), in.warnings.begin() + static_cast<std::ptrdiff_t>(shown));
    sections.push_back(std::move(picture));
  }
  return sections;
}

}  // namespace corvelin::app::inspector::read
