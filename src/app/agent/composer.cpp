/*
 * Builds the strings that pass between the composer, the chat and the agent, and converts a
 * comment's time to flicks. The functions keep no state and work from what the caller passes; only
 * `set_composer` changes anything, the text area it is given.
 */
#include "app/agent/composer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"
#include "core/time/time.h"

namespace corvelin::app::agent_view {

namespace {

// The clock text of a time in seconds, from its whole milliseconds.
std::string clock_of(double seconds) {
  // NaN and infinities count as 0 and so do negative times; 1.5 s gives 1500 ms. The cap below
  // keeps the cast within 64 bits.
  const double ms = std::isfinite(seconds) ? std::trunc(std::max(seconds, 0.0) * 1000.0) : 0.0;
  return agent::refs::clock_text(static_cast<std::int64_t>(std::min(ms, 9.0e15)));
}

}  // namespace

std::string composer_message(const std::vector<agent::refs::Link>& pills, std::string_view typed) {
  std::string message;
  for (const agent::refs::Link& pill : pills) {
    if (!message.empty()) message += ' ';
    message += pill.source();
  }
  const std::string_view text = trim_whitespace_and_newlines(typed);
  if (!text.empty()) {
    if (!message.empty()) message += ' ';
    message += text;
  }
  return message;
}

std::string_view composer_hint(const HintScene& scene) {
  // The first match wins, so an open menu hides the other hints and a waiting card outranks the
  // phase.
  if (scene.menu) return "↑↓ choose · ⏎ picks · esc closes";
  if (scene.commenting) return "⏎ leaves the comment on the timeline";
  if (scene.card_waiting) return "keys choose · or type an answer";
  if (scene.phase == agent::Phase::Idle) return "⏎ send · ⇧⏎ new line";
  return "⏎ queues it for after this turn";
}

std::string with_waiting_text(std::string_view waiting, std::string_view current) {
  if (current.empty()) return std::string(waiting);
  return fmt::format("{}\n\n{}", waiting, current);
}

std::int64_t comment_flicks(double seconds) {
  // Rounding to whole samples first keeps the result on the grid: 1 s is 48000 samples, times
  // 14700 is 705600000 flicks.
  const std::int64_t samples = round_half_away<std::int64_t>(seconds * 48000.0);
  return saturating_mul(samples, std::int64_t{14700});
}

std::string comment_chat_line(double seconds, std::string_view text) {
  return fmt::format("Comment at {} for the next round: {}", clock_of(seconds), text);
}

std::string comment_note(double seconds, std::string_view text) {
  return fmt::format("The person left a comment on the timeline at {}: \"{}\". The comments tool lists it.",
                     clock_of(seconds), text);
}

std::string fold_label(std::size_t rows, bool open) {
  return fmt::format("Did {} thing{} {}", rows, rows == 1 ? "" : "s", open ? "▾" : "▸");
}

void set_composer(const ui::Entity<ui::TextArea>& input, std::string_view text) {
  (void)input.update([&](ui::TextArea& area, ui::Context<ui::TextArea>& cx) {
    area.set_value(text);
    // Measured on the value the area now holds, so it must follow `set_value`.
    area.set_caret(area.value().size());
    cx.notify();
  });
}

}  // namespace corvelin::app::agent_view
