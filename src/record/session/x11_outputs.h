#pragma once
// What RandR tells about the outputs behind the displays: each output's name ("HDMI-1"), the monitor's own name
// from its EDID, the EDID's base block itself, and which output is the primary one. Virtual servers have outputs
// without EDID.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/screen/x11_connection.h"

namespace corvelin::record::session {

struct OutputFacts {
  std::string name;                    // the output's name; empty when it can't be read
  std::optional<std::string> edid;     // the EDID's first 128 bytes
  std::optional<std::string> monitor;  // the EDID's monitor name, trimmed
};

// None when the id is no output (a monitor set up over part of one) or the server doesn't answer.
std::optional<OutputFacts> output_facts(screen::XConnection& x, std::uint32_t output);

// The primary output; none when no output is primary.
std::optional<std::uint32_t> primary_output(screen::XConnection& x);

// The display treated as the main one among `ids`: the primary output, else the first; none without ids.
std::optional<std::uint32_t> main_display(screen::XConnection& x, const std::vector<std::uint32_t>& ids);

// The monitor name descriptor (0xFC) of an EDID base block: the text up to the line feed, spaces trimmed; none
// without one.
std::optional<std::string> edid_monitor_name(std::string_view edid);

// The EDID base block's SHA-256 cut to 16 bytes, as "8-4-4-4-12" upper-case hexadecimal.
std::string edid_uuid(std::string_view edid);

// A laptop's own panel: an output named eDP*, LVDS* or DSI*.
bool builtin_output_name(std::string_view name);

}  // namespace corvelin::record::session
