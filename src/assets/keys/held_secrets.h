#pragma once
// The keys this process has read or stored, kept so that any text about to leave a component (an error
// sentence, a log line, a cached body) can be scrubbed of them. Only scrubbing reads them back.

#include <string>
#include <string_view>

namespace corvelin {

// Remembers a key's value; empty text is ignored. Safe from any thread.
void hold_secret(std::string_view value);
// The text with every held key's value replaced by "[redacted]", longest keys first at each place.
std::string scrub_held_secrets(std::string_view text);

}  // namespace corvelin
