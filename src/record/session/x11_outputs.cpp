/*
 * Reads what RandR knows about an output and derives a monitor's name and a stable identifier from
 * its EDID. The X queries yield none when the extension is absent or a reply fails, while a
 * missing EDID only leaves those facts unset. The EDID helpers work on plain bytes and need no X
 * connection.
 */
#include "record/session/x11_outputs.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstring>

#include "core/hash/sha256.h"

namespace corvelin::record::session {
namespace {

constexpr std::size_t kEdidBlock = 128;

// Trailing NUL bytes are dropped along with the spaces, but only spaces are dropped in front. The
// result still points into the caller's bytes.
std::string_view trimmed_spaces(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

}  // namespace

std::optional<std::string> edid_monitor_name(std::string_view edid) {
  if (edid.size() < kEdidBlock) return std::nullopt;
  // The four 18-byte descriptors start at 54, 72, 90 and 108; the last ends at 126, just before
  // the block's two closing bytes.
  for (std::size_t at = 54; at + 18 <= 126; at += 18) {
    const std::string_view descriptor = edid.substr(at, 18);
    // Two leading zero bytes tell a display descriptor from a detailed timing; the fourth byte
    // holds its type. It is cast because char may be signed, and 0xFC would then never compare
    // equal.
    if (descriptor[0] != 0 || descriptor[1] != 0 || static_cast<unsigned char>(descriptor[3]) != 0xFC) continue;
    std::string_view name = descriptor.substr(5, 13);
    if (const auto end = name.find('\n'); end != std::string_view::npos) name = name.substr(0, end);
    name = trimmed_spaces(name);
    // A blank name descriptor ends the search; later descriptors are not tried.
    if (name.empty()) return std::nullopt;
    return std::string(name);
  }
  return std::nullopt;
}

std::string edid_uuid(std::string_view edid) {
  // Only the base block is hashed, so extension blocks don't change the result. Monitors with
  // identical base blocks get the same identifier.
  const Sha256Digest digest = Sha256::of(edid.substr(0, kEdidBlock));
  // 16 bytes give 32 digits, which the groups 8 + 4 + 4 + 4 + 12 use up exactly.
  const std::string hex = uppercase_hex(std::span<const std::uint8_t>(digest.data(), 16));
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20, 12);
}

bool builtin_output_name(std::string_view name) {
  return name.starts_with("eDP") || name.starts_with("LVDS") || name.starts_with("DSI");
}

std::optional<OutputFacts> output_facts(screen::XConnection& x, std::uint32_t output) {
  if (!x.extensions().randr) return std::nullopt;
  auto info = x.reply<xcb_randr_get_output_info_reply_t>(xcb_randr_get_output_info(x.raw(), output, XCB_CURRENT_TIME));
  if (!info) return std::nullopt;
  OutputFacts facts;
  const int name_length = xcb_randr_get_output_info_name_length(info->get());
  const std::uint8_t* name = xcb_randr_get_output_info_name(info->get());
  // The name in the reply has no terminating NUL, so its length must be passed along.
  if (name != nullptr && name_length > 0) facts.name.assign(reinterpret_cast<const char*>(name), name_length);

  const xcb_atom_t edid_atom = x.atom("EDID");
  if (edid_atom != XCB_ATOM_NONE) {
    // The length is requested in 32-bit units: 128 / 4 = 32 units for one base block.
    auto property = x.reply<xcb_randr_get_output_property_reply_t>(
        xcb_randr_get_output_property(x.raw(), output, edid_atom, XCB_ATOM_INTEGER, 0, kEdidBlock / 4, 0, 0));
    if (property && (*property)->format == 8) {
      const int length = xcb_randr_get_output_property_data_length(property->get());
      // A shorter property is ignored as a whole, because the 128-byte copy below would read past
      // its end.
      if (length >= static_cast<int>(kEdidBlock)) {
        const auto* data = reinterpret_cast<const char*>(xcb_randr_get_output_property_data(property->get()));
        facts.edid = std::string(data, kEdidBlock);
        facts.monitor = edid_monitor_name(*facts.edid);
      }
    }
  }
  return facts;
}

std::optional<std::uint32_t> primary_output(screen::XConnection& x) {
  if (!x.extensions().randr) return std::nullopt;
  auto reply = x.reply<xcb_randr_get_output_primary_reply_t>(xcb_randr_get_output_primary(x.raw(), x.root()));
  if (!reply || (*reply)->output == XCB_NONE) return std::nullopt;
  return (*reply)->output;
}

std::optional<std::uint32_t> main_display(screen::XConnection& x, const std::vector<std::uint32_t>& ids) {
  // The primary output may be missing from the ids given, in which case the first id is used.
  if (const auto primary = primary_output(x); primary && std::find(ids.begin(), ids.end(), *primary) != ids.end()) {
    return primary;
  }
  if (ids.empty()) return std::nullopt;
  return ids.front();
}

}  // namespace corvelin::record::session
