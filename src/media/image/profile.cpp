/*
 * Adds up GPU times per pass label and writes a table of averages per frame. set_pending parks a
 * frame's ticks; collect takes them, turns them into durations and hands those to add, while a
 * caller with its own times takes the labels and calls add itself. One mutex guards the record and
 * the totals. add still holds it while print calls the writer, so a writer must not call back into
 * the profile.
 */
#include "media/image/profile.h"

#include <algorithm>
#include <compare>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

namespace corvelin::image {
namespace {

constexpr std::uint64_t kPrintEvery = 30;
constexpr std::size_t kMostRows = 24;

}  // namespace

std::optional<std::string> profile_switch() {
  const char* value = std::getenv("CORVELIN_CI_PROFILE");
  // A variable set to nothing gives an empty string, not none.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

Profile::Profile(Writer writer) : writer_(std::move(writer)) {
  if (!writer_) writer_ = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); };
}

void Profile::set_pending(std::vector<PassLabel> passes, std::vector<std::uint64_t> ticks) {
  const std::lock_guard lock(mutex_);
  pending_ = Pending{std::move(passes), std::move(ticks)};
}

std::optional<std::vector<PassLabel>> Profile::take_pending_labels() {
  const std::lock_guard lock(mutex_);
  if (!pending_) return std::nullopt;
  std::vector<PassLabel> labels = std::move(pending_->passes);
  pending_.reset();
  return labels;
}

void Profile::collect() {
  std::optional<Pending> frame;
  {
    const std::lock_guard lock(mutex_);
    // The record is taken out under the lock, which is let go before add locks the same mutex;
    // holding it until then would deadlock.
    frame = std::exchange(pending_, std::nullopt);
  }
  if (!frame) return;
  const std::vector<std::uint64_t>& ticks = frame->ticks;
  std::vector<double> times;
  std::uint64_t first_start = 0;
  std::uint64_t last_end = 0;
  // A last tick without a partner is dropped: 5 ticks give two pairs.
  for (std::size_t i = 0; 2 * i + 1 < ticks.size(); ++i) {
    const std::uint64_t start = ticks[2 * i];
    const std::uint64_t end = ticks[2 * i + 1];
    // Ticks are unsigned, so an end before its start would wrap to a huge time; it counts as 0.
    times.push_back(end > start ? static_cast<double>(end - start) : 0.0);
    // A start of 0 is left out of the span, though its pass keeps its time: ticks {0, 2, 3, 5}
    // give times 2 and 2 and a span of 5 - 3 = 2.
    if (start != 0 && (first_start == 0 || start < first_start)) first_start = start;
    last_end = std::max(last_end, end);
  }
  const double span = last_end > first_start ? static_cast<double>(last_end - first_start) : 0.0;
  {
    const std::lock_guard lock(mutex_);
    // Added before add is called, so a table printed there already includes this frame's span.
    span_ns_ += span;
  }
  add(frame->passes, times);
}

void Profile::add(const std::vector<PassLabel>& passes, const std::vector<double>& ns) {
  const std::lock_guard lock(mutex_);
  double frame_ns = 0;
  for (std::size_t i = 0; i < std::min(passes.size(), ns.size()); ++i) {
    Totals& t = by_label_[passes[i].label];
    t.passes += 1;
    t.texels += passes[i].texels;
    t.ns += ns[i];
    frame_ns += ns[i];
  }
  frames_ += 1;
  busy_ns_ += frame_ns;
  if (profile_switch() == "frame" || frames_ % kPrintEvery == 0) print(frame_ns);
}

void Profile::print(double frame_ns) const {
  const auto frames = static_cast<double>(frames_);
  std::string text =
      fmt::format("ci profile: {} frames, GPU {:.1f} ms a frame (this one {:.1f} ms), first pass to last {:.1f} ms\n",
                  frames_, busy_ns_ / frames / 1e6, frame_ns / 1e6, span_ns_ / frames / 1e6);
  std::vector<std::pair<std::string, Totals>> rows(by_label_.begin(), by_label_.end());
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    // strong_order ranks even NaN, so the sort keeps a valid order; equal times stay in the map's
    // label order.
    return std::strong_order(a.second.ns, b.second.ns) == std::strong_ordering::greater;
  });
  rows.resize(std::min(rows.size(), kMostRows));
  for (const auto& [label, t] : rows) {
    // A label without texels is divided by 1, so its ns/texel column shows its whole time.
    text += fmt::format("  {:<14} {:>7.2f} ms/frame  {:>6.1f} passes/frame  {:>7.2f} Mtexel/frame  {:>6.2f} ns/texel\n",
                        label, t.ns / frames / 1e6, static_cast<double>(t.passes) / frames, t.texels / frames / 1e6,
                        t.ns / std::max(t.texels, 1.0));
  }
  writer_(text);
}

std::uint64_t Profile::frames() const {
  const std::lock_guard lock(mutex_);
  return frames_;
}

double Profile::busy_ns() const {
  const std::lock_guard lock(mutex_);
  return busy_ns_;
}

double Profile::span_ns() const {
  const std::lock_guard lock(mutex_);
  return span_ns_;
}

std::map<std::string, Profile::Totals> Profile::by_label() const {
  const std::lock_guard lock(mutex_);
  return by_label_;
}

}  // namespace corvelin::image
