/*
 * Turns prompter messages into one-line JSON and back. Decoding runs in stages: a line is parsed
 * and its kind word taken out, then the reader for that direction picks the fields for the word,
 * and a failure at either stage ends as an empty optional. Encoding visits the variant to fill an
 * object, then adds the kind word found by the variant's index. Nothing is kept between calls, so
 * each line stands on its own.
 */
#include "core/prompter/prompter_messages.h"

#include <cmath>
#include <limits>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/overloaded.h"
#include "core/text/unicode_text.h"

namespace corvelin::prompter {

namespace {

// The kind words in the order of each message variant's alternatives.
constexpr std::string_view kToKinds[] = {"script", "play",        "pause",   "speed", "seek",    "chapter",
                                         "look",   "colours",     "overlay", "place", "elapsed", "show",
                                         "voice",  "voiceTarget", "manual",  "reset", "quit"};
// Index 0 is hello and index 4 is closed. read_from spells the same words again, so a renamed word
// has to change in both places.
constexpr std::string_view kFromKinds[] = {"hello", "window", "state", "moved", "closed"};

// Only the counts are compared. Two swapped words would still compile, and encode would then label
// one message as another, so a new alternative needs its word at the same position.
static_assert(std::size(kToKinds) == std::variant_size_v<decltype(ToPrompter::value)>);
static_assert(std::size(kFromKinds) == std::variant_size_v<decltype(FromPrompter::value)>);

// The object of a line and its kind word; none for a line that holds no such object.
struct Line {
  Json json;
  // A copy of the word, not a view into json, so moving a Line cannot leave it dangling.
  std::string kind;
};

// Finds the kind without looking at other fields. Empty text, an array, a missing kind and a kind
// that is not a string all end as none.
std::optional<Line> read_line(std::string_view line) {
  // Measured on the raw line before trimming, so surrounding spaces count, and before parsing, so
  // an oversized line costs no parse. Exactly 1048576 bytes still passes.
  if (line.size() > kMaxLineBytes) return std::nullopt;
  auto json = parse(trim_whitespace_and_newlines(line));
  if (!json || !json->is_object()) return std::nullopt;
  const Json* kind = json->as_object()->find("kind");
  if (!kind || !kind->is_string()) return std::nullopt;
  // The word must be copied before the next line moves json away, because kind points into that
  // object.
  std::string word = *kind->as_string();
  return Line{std::move(*json), std::move(word)};
}

// Passes an earlier read error through untouched and only tests a value that was read, so it can
// wrap required and defaulted reads alike.
Result<double, DecodeError> finite(Result<double, DecodeError> read, std::string_view key) {
  if (read && !std::isfinite(*read)) return unexpected(DecodeError::create("expected a finite number").at(key));
  return read;
}

Result<double, DecodeError> required_finite(const Obj& o, std::string_view key) {
  return finite(o.req<double>(key), key);
}

// Compares the word exactly, case included, then builds the matching alternative. TRY returns the
// first error to the caller, and fields that are not asked for are ignored.
Result<ToPrompter, DecodeError> read_to(std::string_view kind, const Obj& o) {
  using T = ToPrompter;
  // One read per statement: a failed TRY inside a braced list would leave the members read before it undestroyed.
  if (kind == "script") {
    T::Script script;
    // The key is required, but an empty list is a valid script.
    script.chapters = TRY(o.req<std::vector<std::string>>("chapters"));
    script.keepPlace = TRY(o.get_or<bool>("keepPlace", false));
    return T{std::move(script)};
  }
  if (kind == "play") return T{T::Play{}};
  if (kind == "pause") return T{T::Pause{}};
  // TRY may sit inside the braces when the alternative has one member, since no earlier member has
  // been built by then.
  if (kind == "speed") return T{T::Speed{TRY(required_finite(o, "pointsPerSecond"))}};
  if (kind == "seek") return T{T::Seek{TRY(required_finite(o, "progress"))}};
  if (kind == "chapter") return T{T::Chapter{TRY(o.req<std::uint64_t>("index"))}};
  if (kind == "look") {
    T::Look look;
    look.look = TRY(o.req<PrompterLook>("look"));
    // The default covers an absent key only; a value of the wrong type, such as "yes", fails the
    // whole message.
    look.countdown = TRY(o.get_or<bool>("countdown", true));
    return T{std::move(look)};
  }
  // An absent key and a null both give no colours, while a malformed colours object is still an
  // error.
  if (kind == "colours") return T{T::Colours{TRY(o.opt<PrompterColours>("colours"))}};
  if (kind == "overlay") return T{T::Overlay{TRY(o.req<OverlaySettings>("overlay"))}};
  if (kind == "place") {
    T::Place place;
    place.mode = TRY(o.req<PlaceMode>("mode"));
    place.frame = TRY(o.req<Frame>("frame"));
    return T{place};
  }
  if (kind == "elapsed") return T{T::Elapsed{TRY(required_finite(o, "seconds"))}};
  if (kind == "show") return T{T::Show{}};
  if (kind == "voice") {
    T::Voice v;
    v.on = TRY(o.req<bool>("on"));
    v.state = TRY(o.req<VoiceSyncState>("state"));
    v.confidence = TRY(finite(o.get_or<double>("confidence", 0.0), "confidence"));
    v.highlight = TRY(o.get_or<bool>("highlight", true));
    return T{v};
  }
  if (kind == "voiceTarget") {
    T::VoiceTarget voice_target;
    voice_target.target = TRY(o.opt<std::int64_t>("target"));
    voice_target.spoken = TRY(o.opt<std::int64_t>("spoken"));
    return T{voice_target};
  }
  if (kind == "manual") return T{T::Manual{TRY(o.opt<ManualScroll>("direction"))}};
  if (kind == "reset") return T{T::Reset{}};
  if (kind == "quit") return T{T::Quit{}};
  return unexpected(DecodeError::create("unknown kind"));
}

// Only progress and isPlaying are required. The other fields fall back to the same values
// PrompterState starts with, so a short report equals a default state with those two set.
Result<PrompterState, DecodeError> read_state(const Obj& o) {
  PrompterState s;
  s.progress = TRY(required_finite(o, "progress"));
  s.chapter = TRY(o.opt<std::int64_t>("chapter"));
  s.is_playing = TRY(o.req<bool>("isPlaying"));
  s.wpm = TRY(o.get_or<double>("wpm", 0.0));
  s.shown = TRY(o.get_or<bool>("shown", false));
  s.applied = TRY(o.get_or<std::uint64_t>("applied", std::uint64_t{0}));
  s.elapsed = TRY(o.get_or<double>("elapsed", 0.0));
  s.remaining = TRY(o.get_or<double>("remaining", 0.0));
  s.countdown = TRY(o.opt<std::int64_t>("countdown"));
  s.chapters = TRY(o.get_or<std::uint64_t>("chapters", std::uint64_t{0}));
  s.position_revision = TRY(o.get_or<std::uint64_t>("positionRevision", std::uint64_t{0}));
  s.word = TRY(o.opt<std::int64_t>("word"));
  s.words = TRY(o.get_or<std::uint64_t>("words", std::uint64_t{0}));
  s.offset = TRY(o.get_or<double>("offset", 0.0));
  s.content_height = TRY(o.get_or<double>("contentHeight", 0.0));
  s.viewport_height = TRY(o.get_or<double>("viewportHeight", 0.0));
  s.look = TRY(o.opt<std::string>("look"));
  return s;
}

Result<FromPrompter, DecodeError> read_from(std::string_view kind, const Obj& o) {
  using F = FromPrompter;
  if (kind == "hello") {
    F::Hello h;
    // Read at 64 bits so the range can be tested before narrowing: 4294967296 would otherwise be
    // cast to 0 and look like a valid pid.
    const std::uint64_t pid = TRY(o.req<std::uint64_t>("pid"));
    if (pid > std::numeric_limits<std::uint32_t>::max())
      return unexpected(DecodeError::create("number out of range").at("pid"));
    h.pid = static_cast<std::uint32_t>(pid);
    h.window = TRY(o.opt<std::int64_t>("window"));
    h.excludedBySelf = TRY(o.get_or<bool>("excludedBySelf", false));
    h.video = TRY(o.opt<std::string>("video"));
    return F{h};
  }
  if (kind == "window") return F{F::Window{TRY(o.req<std::int64_t>("id"))}};
  if (kind == "state") return F{F::State{TRY(read_state(o))}};
  if (kind == "moved") return F{F::Moved{TRY(o.req<Frame>("frame"))}};
  if (kind == "closed") return F{F::Closed{}};
  return unexpected(DecodeError::create("unknown kind"));
}

// The steps shared by both directions; the function pointer supplies the kinds that belong to
// Message.
template <class Message>
std::optional<Message> decoded(std::string_view line,
                               Result<Message, DecodeError> (*read)(std::string_view, const Obj&)) {
  auto found = read_line(line);
  if (!found) return std::nullopt;
  auto message = read(found->kind, Obj(*found->json.as_object()));
  // The DecodeError, with the key it names, is dropped here, so callers learn only that the line
  // held no message.
  if (!message) return std::nullopt;
  return std::move(message).value();
}

std::string line_of(ObjOut&& fields, std::string_view kind) {
  fields.put("kind", kind);
  return to_compact(Json::from(std::move(fields)));
}

// The keys must match those in read_state. An optional without a value is left out, which reads
// back as none.
void put_state(ObjOut& out, const PrompterState& s) {
  out.put("progress", s.progress)
      .put_opt("chapter", s.chapter)
      .put("isPlaying", s.is_playing)
      .put("wpm", s.wpm)
      .put("shown", s.shown)
      .put("applied", s.applied)
      .put("elapsed", s.elapsed)
      .put("remaining", s.remaining)
      .put_opt("countdown", s.countdown)
      .put("chapters", s.chapters)
      .put("positionRevision", s.position_revision)
      .put_opt("word", s.word)
      .put("words", s.words)
      .put("offset", s.offset)
      .put("contentHeight", s.content_height)
      .put("viewportHeight", s.viewport_height)
      .put_opt("look", s.look);
}

}  // namespace

std::string ToPrompter::encode() const {
  using T = ToPrompter;
  ObjOut out;
  // The generic lambda is chosen only where no typed one fits. A new alternative with fields but
  // no lambda of its own would compile and send just its kind.
  std::visit(
      Overloaded{
          [&](const T::Script& m) { out.put("chapters", m.chapters).put("keepPlace", m.keepPlace); },
          [&](const T::Speed& m) { out.put("pointsPerSecond", m.pointsPerSecond); },
          [&](const T::Seek& m) { out.put("progress", m.progress); },
          [&](const T::Chapter& m) { out.put("index", m.index); },
          [&](const T::Look& m) { out.put("look", m.look).put("countdown", m.countdown); },
          [&](const T::Colours& m) { out.put_opt("colours", m.colours); },
          [&](const T::Overlay& m) { out.put("overlay", m.overlay); },
          [&](const T::Place& m) { out.put("mode", m.mode).put("frame", m.frame); },
          [&](const T::Elapsed& m) { out.put("seconds", m.seconds); },
          [&](const T::Voice& m) {
            out.put("on", m.on).put("state", m.state).put("confidence", m.confidence).put("highlight", m.highlight);
          },
          [&](const T::VoiceTarget& m) { out.put_opt("target", m.target).put_opt("spoken", m.spoken); },
          [&](const T::Manual& m) { out.put_opt("direction", m.direction); },
          // Play, pause, show, reset and quit carry nothing but their kind.
          [](const auto&) {},
      },
      value);
  // A Seek holds index 4, which gives "seek".
  return line_of(std::move(out), kToKinds[value.index()]);
}

std::optional<ToPrompter> ToPrompter::decode(std::string_view line) { return decoded<ToPrompter>(line, read_to); }

std::string FromPrompter::encode() const {
  using F = FromPrompter;
  ObjOut out;
  // There is no generic lambda here, so a new report without its own case fails to compile.
  std::visit(Overloaded{
                 [&](const F::Hello& m) {
                   // Widening is lossless, as a signed 64-bit integer holds every 32-bit pid.
                   out.put("pid", static_cast<std::int64_t>(m.pid))
                       .put_opt("window", m.window)
                       .put("excludedBySelf", m.excludedBySelf)
                       .put_opt("video", m.video);
                 },
                 [&](const F::Window& m) { out.put("id", m.id); },
                 [&](const F::State& m) { put_state(out, m.state); },
                 [&](const F::Moved& m) { out.put("frame", m.frame); },
                 [](const F::Closed&) {},
             },
             value);
  return line_of(std::move(out), kFromKinds[value.index()]);
}

std::optional<FromPrompter> FromPrompter::decode(std::string_view line) {
  return decoded<FromPrompter>(line, read_from);
}

}  // namespace corvelin::prompter
