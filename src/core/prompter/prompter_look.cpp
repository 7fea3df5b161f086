/*
 * Turns the teleprompter's look, colours and window frame into JSON and back, and into the short
 * texts shown or compared elsewhere. The codecs read with early returns: the first key that fails
 * ends the read with its error, so no half-filled value gets out. Colours stay in the form they
 * were written in, and `rgb` converts them on demand; the colour codec calls it only to validate.
 * The text functions handle NaN and the infinities before formatting or converting a number to an
 * integer. There is no shared state, so calls need no particular order.
 */
#include "core/prompter/prompter_look.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/numeric/saturating.h"
#include "core/params/debug_text.h"
#include "core/text/ascii_text.h"

namespace corvelin::prompter {

namespace {

// Strips every "#" at both ends but none in the middle, so "#FF#8800" still holds one and later
// fails the length check. The result points into the caller's characters and must not outlive
// them.
std::string_view without_hashes(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  while (!text.empty() && text.back() == '#') text.remove_suffix(1);
  return text;
}

// Six bytes read as one hexadecimal number, which may carry a "+" sign in front of five digits.
std::optional<RGBA> hex_rgb(std::string_view text) {
  std::string_view digits = without_hashes(text);
  // The length is checked while a leading "+" still counts as a character. "+0000F" therefore
  // passes with five digits, whereas "+FF8800" has seven characters and is refused.
  if (digits.size() != 6) return std::nullopt;
  if (digits.front() == '+') digits.remove_prefix(1);
  std::uint32_t value = 0;
  for (char c : digits) {
    const int digit = ascii_hex_value(c);
    // A negative digit means that the character is not hexadecimal, which also refuses spaces, a
    // minus sign and a second "+".
    if (digit < 0) return std::nullopt;
    // Six digits fill at most 24 bits, so the value cannot overflow.
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  // Red sits in the top byte, blue in the lowest. For "ff8800" the bytes are 255, 136 and 0,
  // giving 1.0, 136 / 255 and 0.0; alpha is fixed at 1.
  return RGBA{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1.0};
}

// A number with fixed decimals; the words for NaN and the infinities as the digest's spacing writes them.
std::string fixed_text(double x, int decimals) {
  // The formatting library would write "nan" and "inf" in its own way, so values that are not
  // finite take the other route.
  if (!std::isfinite(x)) return display_double_text(x);
  return fmt::format("{:.{}f}", x, decimals);
}

const char* bool_text(bool b) { return b ? "true" : "false"; }

}  // namespace

std::optional<std::array<RGBA, 3>> PrompterColours::rgb(const PrompterColours& colours) {
  const auto background = hex_rgb(colours.background), text = hex_rgb(colours.text), accent = hex_rgb(colours.accent);
  // All or nothing: one unreadable colour discards the other two, so a caller never gets a partly
  // valid set.
  if (!background || !text || !accent) return std::nullopt;
  return std::array<RGBA, 3>{*background, *text, *accent};
}

std::string PrompterColours::describe(const PrompterColours& colours) {
  // Hashes are stripped and exactly one is put back, so "##101010" is logged as "#101010". The
  // colours are not validated here, which lets a refused set be described as well. A missing font
  // and a font named "-" look the same in the line.
  return fmt::format("bg #{} text #{} accent #{} font {}", without_hashes(colours.background),
                     without_hashes(colours.text), without_hashes(colours.accent),
                     debug_quoted(colours.font ? std::string_view(*colours.font) : std::string_view("-")));
}

std::string speed_text(double speed) { return fixed_text(speed, 2) + "x"; }

double clamp_speed(double speed) {
  // `std::clamp` would hand NaN straight back, since its comparisons are false for NaN. The check
  // also sends infinity to 1 rather than to the upper limit of 10.
  if (!std::isfinite(speed)) return 1.0;
  return std::clamp(speed, 0.25, 10.0);
}

std::string duration_text(double seconds) {
  // -0.0 is not less than 0 and passes this check, but it converts to 0 and gives the same text.
  if (!std::isfinite(seconds) || seconds < 0) return "00:00";
  // The fraction is dropped, so 65.9 becomes 65 and shows as 01:05. Converting a double beyond the
  // integer's range is undefined in C++, and a huge finite time would reach that with a plain
  // cast.
  const std::int64_t whole = saturating_cast<std::int64_t>(seconds);
  return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
}

std::string progress_text(double fraction) {
  if (!std::isfinite(fraction)) return "0%";
  // Clamping comes before the cast so that the product always fits an int. Truncation keeps 0.999
  // at 99%, so 100% does not appear early.
  return fmt::format("{}%", static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100));
}

// The digest is compared as text, so both sides must build it with the same field order and
// decimals. It leaves out the cue's colour, opacity, thickness and width, the clocks' opacity and
// the voice settings: looks that differ only there have equal digests. The font is the product of
// size and multiplier, so 32 × 1.5 and 24 × 2 both give 48.0.
std::string look_digest(const PrompterLook& look, bool countdown) {
  return fmt::format(
      "font={} margin={} width={} mirror={} cue={}:{}:{} clocks={} bar={} count={} edge={}:{} scan={}:{}:{}",
      fixed_text(look.fontSize * look.fontMultiplier, 1), fixed_text(look.margin, 2), word_of(look.textWidth),
      bool_text(look.mirror), bool_text(look.cueEnabled), word_of(look.cueStyle), fixed_text(look.cuePosition, 2),
      bool_text(look.showClocks), bool_text(look.showProgressBar), bool_text(countdown),
      bool_text(look.edgeBlurEnabled), fixed_text(look.edgeBlurHeight, 2), bool_text(look.scanlinesEnabled),
      fixed_text(look.scanlinesOpacity, 2), display_double_text(look.scanlinesSpacing));
}

}  // namespace corvelin::prompter

namespace corvelin {

using prompter::CueStyle;
using prompter::Frame;
using prompter::PrompterColours;
using prompter::PrompterLook;
using prompter::TextWidth;

Result<PrompterLook, DecodeError> JsonCodec<PrompterLook>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  // Fallbacks come from a default-constructed look, so the initial values in the struct are the
  // only place where defaults are set.
  const PrompterLook d;
  PrompterLook l;
  // Each `TRY` leaves the function on an error, so with several bad keys the one read first is
  // reported. A new field needs a line here and one in `write`; otherwise it falls back to its
  // default after a round trip.
  l.fontSize = TRY(o.get_or<double>("fontSize", d.fontSize));
  l.fontMultiplier = TRY(o.get_or<double>("fontMultiplier", d.fontMultiplier));
  l.margin = TRY(o.get_or<double>("margin", d.margin));
  l.textWidth = TRY(o.get_or<TextWidth>("textWidth", d.textWidth));
  l.mirror = TRY(o.get_or<bool>("mirror", d.mirror));
  l.cueEnabled = TRY(o.get_or<bool>("cueEnabled", d.cueEnabled));
  l.cueStyle = TRY(o.get_or<CueStyle>("cueStyle", d.cueStyle));
  l.cuePosition = TRY(o.get_or<double>("cuePosition", d.cuePosition));
  l.cueColorHex = TRY(o.get_or<std::string>("cueColorHex", d.cueColorHex));
  l.cueOpacity = TRY(o.get_or<double>("cueOpacity", d.cueOpacity));
  l.cueThickness = TRY(o.get_or<double>("cueThickness", d.cueThickness));
  l.cueWidth = TRY(o.get_or<double>("cueWidth", d.cueWidth));
  l.showProgressBar = TRY(o.get_or<bool>("showProgressBar", d.showProgressBar));
  l.showClocks = TRY(o.get_or<bool>("showClocks", d.showClocks));
  l.clocksOpacity = TRY(o.get_or<double>("clocksOpacity", d.clocksOpacity));
  l.edgeBlurEnabled = TRY(o.get_or<bool>("edgeBlurEnabled", d.edgeBlurEnabled));
  l.edgeBlurHeight = TRY(o.get_or<double>("edgeBlurHeight", d.edgeBlurHeight));
  l.scanlinesEnabled = TRY(o.get_or<bool>("scanlinesEnabled", d.scanlinesEnabled));
  l.scanlinesOpacity = TRY(o.get_or<double>("scanlinesOpacity", d.scanlinesOpacity));
  l.scanlinesSpacing = TRY(o.get_or<double>("scanlinesSpacing", d.scanlinesSpacing));
  l.voiceSyncStrictness = TRY(o.get_or<double>("voiceSyncStrictness", d.voiceSyncStrictness));
  l.voiceSyncLookaheadSeconds = TRY(o.get_or<double>("voiceSyncLookaheadSeconds", d.voiceSyncLookaheadSeconds));
  l.voiceSyncBacktrackingEnabled = TRY(o.get_or<bool>("voiceSyncBacktrackingEnabled", d.voiceSyncBacktrackingEnabled));
  l.voiceKaraokeEnabled = TRY(o.get_or<bool>("voiceKaraokeEnabled", d.voiceKaraokeEnabled));
  return l;
}

// Key names and types have to mirror `read`. Numbers go out as they are held, without clamping, so
// an unusual value survives being saved and loaded.
Json JsonCodec<PrompterLook>::write(const PrompterLook& l) {
  return Json::from(ObjOut()
                        .put("fontSize", l.fontSize)
                        .put("fontMultiplier", l.fontMultiplier)
                        .put("margin", l.margin)
                        .put("textWidth", l.textWidth)
                        .put("mirror", l.mirror)
                        .put("cueEnabled", l.cueEnabled)
                        .put("cueStyle", l.cueStyle)
                        .put("cuePosition", l.cuePosition)
                        .put("cueColorHex", l.cueColorHex)
                        .put("cueOpacity", l.cueOpacity)
                        .put("cueThickness", l.cueThickness)
                        .put("cueWidth", l.cueWidth)
                        .put("showProgressBar", l.showProgressBar)
                        .put("showClocks", l.showClocks)
                        .put("clocksOpacity", l.clocksOpacity)
                        .put("edgeBlurEnabled", l.edgeBlurEnabled)
                        .put("edgeBlurHeight", l.edgeBlurHeight)
                        .put("scanlinesEnabled", l.scanlinesEnabled)
                        .put("scanlinesOpacity", l.scanlinesOpacity)
                        .put("scanlinesSpacing", l.scanlinesSpacing)
                        .put("voiceSyncStrictness", l.voiceSyncStrictness)
                        .put("voiceSyncLookaheadSeconds", l.voiceSyncLookaheadSeconds)
                        .put("voiceSyncBacktrackingEnabled", l.voiceSyncBacktrackingEnabled)
                        .put("voiceKaraokeEnabled", l.voiceKaraokeEnabled));
}

Result<PrompterColours, DecodeError> JsonCodec<PrompterColours>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  PrompterColours c;
  c.background = TRY(o.req<std::string>("background"));
  c.text = TRY(o.req<std::string>("text"));
  c.accent = TRY(o.req<std::string>("accent"));
  c.font = TRY(o.opt<std::string>("font"));
  c.fontFiles = TRY(o.get_or<std::vector<std::string>>("fontFiles", std::vector<std::string>{}));
  // Runs after every key has been read, so a missing key or a wrong type is reported ahead of a
  // malformed colour. Only the verdict is used: the strings stay as given, "#" included, and are
  // written back that way.
  if (!PrompterColours::rgb(c)) return unexpected(DecodeError::create("a colour is six hex digits"));
  return c;
}

Json JsonCodec<PrompterColours>::write(const PrompterColours& c) {
  return Json::from(ObjOut()
                        .put("background", c.background)
                        .put("text", c.text)
                        .put("accent", c.accent)
                        .put_opt("font", c.font)
                        .put("fontFiles", c.fontFiles));
}

Result<Frame, DecodeError> JsonCodec<Frame>::read(const Json& j) {
  const auto numbers = JsonCodec<std::vector<double>>::read(j);
  // The size must be known to be 4 before the elements are indexed below. The list's own error is
  // dropped on purpose of uniformity: whatever is wrong with the input, the caller sees the same
  // message.
  if (!numbers || numbers->size() != 4)
    return unexpected(DecodeError::create("a frame is four numbers, its size positive"));
  const Frame f{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
  const bool finite = std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.width) && std::isfinite(f.height);
  // Only the size must be positive. x and y may be negative, so a frame at -20 is accepted.
  if (!finite || !(f.width > 0) || !(f.height > 0))
    return unexpected(DecodeError::create("a frame is four numbers, its size positive"));
  return f;
}

// The order has to match the indices used in `read`, since the list carries no names.
Json JsonCodec<Frame>::write(const Frame& f) { return to_json(std::vector<double>{f.x, f.y, f.width, f.height}); }

}  // namespace corvelin
