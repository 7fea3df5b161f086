/*
 * Turns facts about a take into the sentences shown to the person. Before a take, gather() and
 * portal_warnings() word what is known of the destination, encoder, microphone and screen sharing,
 * and first_error() picks the text that blocks recording. During a take, Notices::hear() turns
 * each event into at most one notice while it runs, and keeps in `gone` the inputs that are out,
 * so that the end of the take can name those still missing. The events must be heard in the order
 * they happened, since a return only cancels a stop heard before it. Latency stands apart and sums
 * up a sliding window of samples.
 */
#include "app/record/warnings.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "app/record/rec_room.h"
#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "core/overloaded.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::record {
namespace {

namespace session = ::corvelin::record::session;
namespace take_event = ::corvelin::record::take_event;
using ::corvelin::record::Input;
using ::corvelin::record::TakeEnding;

// Compared as a whole with the reason of a stopped system sound in died_text(), so it must match
// the sender's text byte for byte; any difference gives the general wording instead.
constexpr std::string_view kScreenGoneReason = "The screen's picture has gone, and a screen movie can't be only sound.";

std::string_view plural(std::uint64_t n) { return n == 1 ? "" : "s"; }

// Only lowCapacity is a Warning; the other four issues are Errors and so block the take through
// first_error(). A preflight without an issue says nothing, however little space it reports.
std::optional<std::pair<Level, std::string>> destination_warning(const session::Preflight& p) {
  if (!p.issue) return std::nullopt;
  const std::string_view said = session::preflight_sentence(p.issue);
  switch (*p.issue) {
    case session::PreflightIssue::destinationUnavailable:
    case session::PreflightIssue::destinationNotWritable:
    case session::PreflightIssue::capacityUnavailable: return std::pair{Level::error, std::string(said)};
    case session::PreflightIssue::insufficientCapacity:
      return std::pair{Level::error, fmt::format("{} {} free; a take needs at least {}.", said,
                                                 session::bytes_text(p.available), session::bytes_text(p.minimum))};
    case session::PreflightIssue::lowCapacity:
      return std::pair{Level::warning,
                       fmt::format("{} {} free, about {} of recording.", said, session::bytes_text(p.available),
                                   minutes_text(p.available, p.bytes_per_second))};
  }
  return std::nullopt;
}

// The first character and the rest, split at a whole UTF-8 sequence.
std::pair<std::string_view, std::string_view> first_and_rest(std::string_view text, char32_t* first = nullptr,
                                                             char32_t* second = nullptr) {
  // Decoding moves `i` past the first character, which makes it the split point. For an empty text
  // it stays 0 and both parts are empty.
  std::size_t i = 0;
  const char32_t a = text.empty() ? U'\0' : utf8::decode_next(text, i);
  if (first) *first = a;
  // The second character is read with a copy of the index, so looking ahead doesn't move the
  // split. It is 0 when there is none.
  if (second) {
    std::size_t j = i;
    *second = j < text.size() ? utf8::decode_next(text, j) : U'\0';
  }
  // Both parts are views into `text` and last only as long as its storage.
  return {text.substr(0, i), text.substr(i)};
}

// The reason as the middle of a sentence: its first letter lower-cased when it starts a word ("Disconnected"),
// not when it starts an acronym ("USB bus reset").
std::string mid_sentence(std::string_view reason) {
  const std::string_view trimmed = trim_whitespace_and_newlines(reason);
  char32_t first = 0;
  char32_t second = 0;
  const auto [head, rest] = first_and_rest(trimmed, &first, &second);
  // Two characters decide: "Mic unplugged" has a capital then a small letter and becomes "mic
  // unplugged", while "XShm" has two capitals and stays. A lone "X" has 0 as its second character,
  // so it stays too.
  if (is_uppercase(first) && is_lowercase(second)) return to_lower(head) + std::string(rest);
  return std::string(trimmed);
}

// Tries three wordings from the most particular to the most general. The exact screen-gone reason
// comes first, because the sound then went with the screen rather than by a fault of its own.
std::string died_text(Input input, std::string_view reason) {
  const std::string_view word = ::corvelin::record::noun(input);
  if (input == Input::system_sound && reason == kScreenGoneReason) {
    return "The system sound is off for the rest of the take: the screen's picture stopped, and a screen recording "
           "can't be sound alone.";
  }
  // A reason that already names the input stands alone: "Camera disconnected" contains "camera",
  // so "The camera stopped:" would say it twice. The reason is lower-cased for the search only;
  // the sentence keeps its capitals.
  if (to_lower(reason).find(word) != std::string::npos) {
    return fmt::format("{} The take goes on without it.", sentence(reason));
  }
  return fmt::format("The {} stopped: {} The take goes on without it.", word, sentence(mid_sentence(reason)));
}

// Does nothing when the input isn't listed. Calling it before adding an input is what keeps `gone`
// at one pair per input.
void forget(std::vector<std::pair<Input, std::optional<double>>>& gone, Input input) {
  std::erase_if(gone, [&](const auto& pair) { return pair.first == input; });
}

// A key that orders doubles in the IEEE total order: -NaN, -inf, ..., -0, +0, ..., +inf, +NaN.
std::int64_t total_order_key(double x) {
  // For a negative number the signed shift gives all ones, and halving that as unsigned leaves
  // every bit but the sign. The XOR then flips the magnitude, so a larger negative sorts lower; a
  // positive number is unchanged. For example -0 becomes -1 and +0 stays 0.
  const auto bits = std::bit_cast<std::int64_t>(x);
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

// The index nearest to `fraction` of the way through n sorted samples, halves rounding up: n = 5
// gives 2 for 0.5 and round(3.8) = 4 for 0.95. `n` must be at least 1, or n - 1 wraps round.
std::size_t rank(std::size_t n, double fraction) {
  return std::min(round_half_away<std::size_t>(static_cast<double>(n - 1) * fraction), n - 1);
}

}  // namespace

// The order of the blocks is the order of the list: destination, encoder, microphone, note. An
// absent argument adds nothing, so a fact not yet known is not a warning.
Warnings Warnings::gather(const std::optional<session::Preflight>& preflight,
                          const std::optional<EncoderFacts>& encoder, const std::optional<MeterFacts>& meter,
                          const std::optional<std::string>& note) {
  Warnings out;
  if (preflight) {
    if (auto warning = destination_warning(*preflight)) out.list.push_back(std::move(*warning));
  }
  if (encoder) {
    if (auto said = session::software_encoder_sentence(encoder->width, encoder->height, encoder->hardware)) {
      out.list.emplace_back(Level::warning, std::move(*said));
    }
  }
  // Every signal other than Sound gets a sentence, so a kind of signal added later would warn by
  // default.
  if (meter && !std::holds_alternative<::corvelin::record::sound::mic_signal::Sound>(meter->signal)) {
    out.list.emplace_back(Level::warning, ::corvelin::record::sound::no_signal_sentence(meter->name, meter->signal));
  }
  if (note) out.list.emplace_back(Level::warning, *note);
  return out;
}

std::vector<std::string> portal_warnings(const std::optional<session::PortalSharing>& portal,
                                         const session::ScreenChoice& screen) {
  std::vector<std::string> said;
  // Without a portal, or with no screen chosen, none of the limits below apply.
  if (!portal || std::holds_alternative<session::screen_choice::None>(screen)) return said;
  if (std::holds_alternative<session::screen_choice::Display>(screen)) {
    // The advice to record a window is given only where the portal offers windows.
    said.emplace_back(portal->windows
                          ? "The system's screen sharing can't leave this program's windows out of a screen: they "
                            "will be recorded too. Record a window instead to leave them out."
                          : "The system's screen sharing can't leave this program's windows out of a screen: they "
                            "will be recorded too.");
  }
  // Applies to a window as well as a display, so it stands outside the display test.
  if (portal->pointer_in_picture) {
    said.emplace_back(
        "The system's screen sharing draws the pointer into the picture, so no pointer effects or "
        "zooms can be made from this take.");
  }
  return said;
}

// Searches in gathered order and passes over Warnings, so none means that nothing in the list
// blocks the take.
std::optional<std::string> Warnings::first_error() const {
  const auto it = std::find_if(list.begin(), list.end(), [](const auto& w) { return w.first == Level::error; });
  if (it == list.end()) return std::nullopt;
  return it->second;
}

std::string minutes_text(std::uint64_t bytes, std::uint64_t bytes_per_second) {
  // The floor of 1 keeps an unknown rate of 0 from dividing by zero. Whole seconds are rounded
  // down.
  const std::uint64_t seconds = bytes / std::max<std::uint64_t>(bytes_per_second, 1);
  const std::uint64_t hours = seconds / 3600;
  // Minutes past the full hour: 3660 s are 61 minutes, and 61 % 60 leaves 1.
  const std::uint64_t minutes = seconds / 60 % 60;
  // Under an hour the minutes are always given, so 59 s reads "0 minutes"; from an hour on, zero
  // minutes are left out.
  if (seconds < 3600) return fmt::format("{} minute{}", minutes, plural(minutes));
  if (minutes == 0) return fmt::format("{} hour{}", hours, plural(hours));
  return fmt::format("{} hour{} {} minute{}", hours, plural(hours), minutes, plural(minutes));
}

std::string Notice::line() const { return at ? fmt::format("{}  {}", take_clock(*at), text) : text; }

void Notices::hear(const ::corvelin::record::TakeEvent& event, std::optional<double> at) {
  const auto say = [&](std::string text, Level level = Level::warning) {
    list.push_back({at, std::move(text), level});
  };
  std::visit(
      Overloaded{
          [&](const take_event::InputDied& e) {
            // Removing the old pair first means that a second stop of the same input replaces the
            // time, and the end of the take names the latest one.
            forget(gone, e.input);
            gone.emplace_back(e.input, at);
            say(died_text(e.input, e.reason));
          },
          [&](const take_event::InputBackIn& e) {
            forget(gone, e.input);
            say(fmt::format("The {} is back, and back in the take.", ::corvelin::record::noun(e.input)));
          },
          [&](const take_event::InputStaysOut& e) {
            // This input is out for good, but the person is told so here; left in `gone`, it would
            // be named again at the end as never having come back.
            forget(gone, e.input);
            say(
                fmt::format("The {} came back, but this recording has gone on without it, so it stays out of this "
                            "take.",
                            ::corvelin::record::noun(e.input)));
          },
          [&](const take_event::NewSitting&) {
            say("The camera and microphone have both stopped, so the rest of the take goes on as a new recording of "
                "the screen.");
          },
          [&](const take_event::DiskLow& e) {
            say(fmt::format("The disk is nearly full ({} free), so the take stopped itself and kept everything it "
                            "recorded.",
                            session::bytes_text(e.available)),
                Level::error);
          },
          [&](const take_event::WriterFailed& e) {
            // The reason goes inside brackets in the middle of a sentence, so all its closing dots
            // are dropped: "refused the frame..." becomes "refused the frame".
            std::string_view reason = e.reason;
            while (reason.ends_with('.')) reason.remove_suffix(1);
            say(fmt::format("Writing the {} movie failed ({}); it goes on in a new file.", e.source, reason));
          },
          [&](const take_event::WriterStuck& e) {
            say(fmt::format("Writing the {} movie got stuck; it goes on in a new file.", e.source));
          },
          [&](const take_event::Refused& e) {
            // Only a refusal whose text starts with "retake" is told; the others pass in silence.
            if (e.what.starts_with("retake")) say("There's nothing to retake yet.");
          },
          [&](const take_event::Warning& e) { say(sentence(e.sentence)); },
          [&](const take_event::Ended& e) {
            // Other endings get no sentence of their own here. An ending for a low disk, for one,
            // is worded by the DiskLow event.
            if (e.ending == TakeEnding::all_sources_died) {
              say("Every source stopped, so the take ended by itself and kept what it had.", Level::error);
            } else if (e.ending == TakeEnding::disk_full) {
              say("The disk filled up: the take stopped and kept everything that reads.", Level::error);
            }
            // Takes the list and leaves `gone` empty in one step, so a second Ended would not name
            // the same inputs again.
            const auto stopped = std::exchange(gone, {});
            // Looked up over the whole list before the loop, because the sound may have stopped
            // before the screen did.
            const bool screen_gone = std::any_of(stopped.begin(), stopped.end(),
                                                 [](const auto& pair) { return pair.first == Input::screen_picture; });
            for (const auto& [input, when] : stopped) {
              // Without the screen there is no screen movie for the system sound to come back into.
              if (input == Input::system_sound && screen_gone) continue;
              const std::string who = capitalised(fmt::format("the {}", ::corvelin::record::noun(input)));
              std::string text = when ? fmt::format("{} never came back: the take has nothing from it after {}.", who,
                                                    take_clock(*when))
                                      : fmt::format("{} never came back.", who);
              // Added directly rather than through say(), which would stamp the time of the end;
              // the sentence already carries the time the input stopped.
              list.push_back({std::nullopt, std::move(text), Level::warning});
            }
          },
          [](const auto&) {},
      },
      event);
}

std::string sentence(std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  if (trimmed.ends_with('.') || trimmed.ends_with('!') || trimmed.ends_with('?')) return std::string(trimmed);
  return fmt::format("{}.", trimmed);
}

std::string capitalised(std::string_view text) {
  // Splitting at a whole character keeps a multi-byte first letter intact: "éclair" becomes
  // "Éclair".
  const auto [head, rest] = first_and_rest(text);
  if (head.empty()) return {};
  return to_upper(head) + std::string(rest);
}

void Latency::note(double seconds) {
  // Counts every sample, also those dropped later, so it can pass the size of `samples`.
  ++count;
  // The oldest goes before the new one is added, so the window doesn't grow past kKept.
  if (samples.size() >= kKept) samples.pop_front();
  samples.push_back(seconds);
}

std::optional<std::pair<double, double>> Latency::summary() const {
  if (samples.empty()) return std::nullopt;
  // Sorted as a copy, since `samples` must stay in order of arrival for note() to drop the oldest.
  std::vector<double> sorted(samples.begin(), samples.end());
  // Plain < gives no consistent order once a NaN is among the samples, and std::sort requires one;
  // the integer keys always have an order.
  std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return total_order_key(a) < total_order_key(b); });
  const std::size_t n = sorted.size();
  return std::pair{sorted[rank(n, 0.5)], sorted[rank(n, 0.95)]};
}

}  // namespace corvelin::app::record
