// Agents send the body of "setTranscriptWords" and the phrases they search for as bytes: the body reads as its
// request or a decode error; any text splits into tokens that are non-empty, well-formed and free of the
// apostrophes matching ignores; its pause kind is one of the three; and a phrase matched against a transcript
// made of the text's own words gives ranges inside that transcript, in order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/ops/transcript/pauses.h"
#include "api/ops/transcript/transcript_search.h"
#include "api/ops/transcript_fix_ops.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text(bytes);
  if (auto json = parse_bytes(bytes)) {
    if (auto request = JsonCodec<SetTranscriptWordsRequest>::read(*json)) text = request->text;
  }

  for (const std::string& token : transcript_tools::tokens(text)) {
    if (token.empty() || !utf8::is_valid(token)) std::abort();
    if (token.find('\'') != std::string::npos || token.find("\u2019") != std::string::npos) std::abort();
  }
  const PauseKind kind = transcript_tools::pause_kind(text);
  if (kind != PauseKind::sentence && kind != PauseKind::comma && kind != PauseKind::mid) std::abort();

  Transcript transcript;
  for (std::string_view piece : split_at_whitespace(text)) {
    TranscriptWord word;
    word.text = std::string(piece);
    transcript.words.push_back(std::move(word));
  }
  const std::string_view phrase = std::string_view(text).substr(0, text.size() / 2);
  std::size_t previous_last = 0;
  bool first = true;
  for (const TranscriptMatch& match : transcript_tools::matches(phrase, transcript)) {
    if (match.first > match.last || match.last >= transcript.words.size()) std::abort();
    if (!first && match.first < previous_last) std::abort();
    previous_last = match.last;
    first = false;
  }
  return 0;
}
