#pragma once
// Names that come from outside the program (a microphone, a camera, a screen or a window, as the sound server,
// the camera's driver or another program's window tells them) as they may be drawn in one line or written to the
// log. Such a name may hold what no person would name a device: a line break that starts a forged log line, an
// escape sequence a terminal obeys, a bell, a bidirectional override that shows the rest of the text reversed, a
// character drawn as nothing that makes one name look like another.

#include <string>
#include <string_view>

namespace corvelin {

// The name with its control characters (C0, DEL and C1), line and paragraph separators and format characters
// (general category Cf: the zero-width space and joiners, the bidirectional marks, embeddings, overrides and
// isolates, the soft hyphen, the byte-order mark) written as escapes, as debug texts write them: "\t", "\r",
// "\n", "\0", else "\u{hex}" ("\u{1b}", "\u{200b}"); a backslash is written "\\", so that what is drawn reads
// one way only. A zero-width joiner or non-joiner between two visible characters (neither escaped nor white
// space) stays, as an emoji sequence or a joined script needs it. Ill-formed UTF-8 becomes U+FFFD; every other
// character, combining marks included, stays as it is.
std::string controls_escaped(std::string_view name);

// Appends the escape of one character as above: "\t", "\r", "\n", "\0" for those four, "\u{hex}" (lower-case
// hexadecimal digits) for any other.
void append_escaped_character(std::string& out, char32_t c);

}  // namespace corvelin
