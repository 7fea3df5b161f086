#pragma once
// Three-state flags: absent, false or true, held as std::optional<bool>. Absent means "not said here"
// (keep the clip's own cut-out switch, the media's role decides transcription), which is why such a flag
// is never tested bare: `if (flag)` asks whether it is present, not whether it is true.

#include <optional>

namespace corvelin {

// The flag's value when present, else `absent` (what not saying anything means for that flag).
constexpr bool flag_or(const std::optional<bool>& flag, bool absent) { return flag.value_or(absent); }

}  // namespace corvelin
