/*
 * Writes a teleprompter link event as one line of text for the log. `debug_text` picks the format
 * by the event's type; a state event goes on to `state_text`, and values that may be missing go
 * through `optional_text`. Strings and doubles pass through shared helpers that quote them or give
 * them their decimal form.
 */
#include "record/prompter/link_event_text.h"

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/params/debug_text.h"

namespace corvelin::prompter {
namespace {

// A missing value gives None, 77 gives Some(77), and the string ab gives Some("ab"), with its
// quotes.
template <class T>
std::string optional_text(const std::optional<T>& value) {
  if (!value) return "None";
  // Decided at compile time, so the quoting call is not compiled for numbers.
  if constexpr (std::is_same_v<T, std::string>) {
    return fmt::format("Some({})", debug_quoted(*value));
  } else {
    return fmt::format("Some({})", *value);
  }
}

std::string state_text(const PrompterState& s) {
  // Values are matched to names by position alone: swapping two doubles would still compile and
  // print them under each other's names. Doubled braces print as single ones. Doubles don't go to
  // fmt directly, because it would print zero as 0 and not 0.0.
  return fmt::format(
      "PrompterState {{ progress: {}, chapter: {}, is_playing: {}, wpm: {}, shown: {}, applied: {}, elapsed: {}, "
      "remaining: {}, countdown: {}, chapters: {}, position_revision: {}, word: {}, words: {}, offset: {}, "
      "content_height: {}, viewport_height: {}, look: {} }}",
      debug_double_text(s.progress), optional_text(s.chapter), s.is_playing, debug_double_text(s.wpm), s.shown,
      s.applied, debug_double_text(s.elapsed), debug_double_text(s.remaining), optional_text(s.countdown), s.chapters,
      s.position_revision, optional_text(s.word), s.words, debug_double_text(s.offset),
      debug_double_text(s.content_height), debug_double_text(s.viewport_height), optional_text(s.look));
}

}  // namespace

std::string debug_text(const LinkEvent& event) {
  // The return type is spelled out because the branches return both literals and strings, and
  // std::visit needs one type.
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, LinkEvent::Up>) {
          return fmt::format("Up {{ launch: {}, pid: {}, window: {}, excluded_by_self: {}, video: {} }}", e.launch,
                             e.pid, optional_text(e.window), e.excluded_by_self, optional_text(e.video));
        } else if constexpr (std::is_same_v<E, LinkEvent::Window>) {
          return fmt::format("Window({})", e.id);
        } else if constexpr (std::is_same_v<E, LinkEvent::State>) {
          return fmt::format("State({})", state_text(e.state));
        } else if constexpr (std::is_same_v<E, LinkEvent::Moved>) {
          return fmt::format("Moved(Frame {{ x: {}, y: {}, width: {}, height: {} }})", debug_double_text(e.frame.x),
                             debug_double_text(e.frame.y), debug_double_text(e.frame.width),
                             debug_double_text(e.frame.height));
        } else if constexpr (std::is_same_v<E, LinkEvent::Closed>) {
          return "Closed";
        } else if constexpr (std::is_same_v<E, LinkEvent::Down>) {
          return fmt::format("Down {{ launch: {}, pid: {}, status: {}, relaunching: {} }}", e.launch, e.pid,
                             debug_quoted(e.status), e.relaunching);
        } else if constexpr (std::is_same_v<E, LinkEvent::GaveUp>) {
          return fmt::format("GaveUp {{ deaths: {} }}", e.deaths);
        } else {
          // Takes whatever type the branches above don't name. A new event type without a `text`
          // member stops compiling here; one that has it would print under this name.
          return fmt::format("CouldNotStart({})", debug_quoted(e.text));
        }
      },
      event.value);
}

}  // namespace corvelin::prompter
