#pragma once
// "setTranscriptWords": a misheard stretch of a media file's transcript says what was really said. The
// transcript itself is never edited: the operation checks the request against the media and its
// transcript (so a fix never lands where nothing was said), adds a word fix to the media item as one
// undoable edit, and answers with the words as every reader of the transcript now reads them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "api/ops/transcript/transcript_records.h"
#include "api/service/call_context.h"
#include "core/json/json_codec.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "core/script/transcript_fixes.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;

struct SetTranscriptWordsRequest {
  std::string media;  // its ID, the ID of a clip that plays it, or its path
  Time start;         // seconds into the file
  Time end;
  std::string text;  // blanks at both ends do not count; empty takes the fixes over the stretch away
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;

  friend bool operator==(const SetTranscriptWordsRequest&, const SetTranscriptWordsRequest&) = default;
};

struct SetTranscriptWordsResult {
  std::int64_t revision = 0;      // read after the edit
  std::string media;              // the ID, however the request named it
  std::vector<WordTiming> words;  // the fixed stretch as it now reads, in file time
  ApplyResult applied;

  friend bool operator==(const SetTranscriptWordsResult&, const SetTranscriptWordsResult&) = default;
};

// "media", "start" and "end" required; "text", "label", "author" and "expectedRevision" optional.
template <>
struct JsonCodec<SetTranscriptWordsRequest> {
  static Result<SetTranscriptWordsRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<SetTranscriptWordsResult> {
  static Json write(const SetTranscriptWordsResult& result);
};

// A copy of the item without its word fixes, so the analysis source answers the transcript as recognised.
struct MediaWithoutFixes {
  static MediaItem item(MediaItem item);
};

namespace transcript_fixes {

inline constexpr std::string_view kDefaultLabel = "Fix Word";

// "badRequest" with the message.
ServiceError bad(std::string message);

// Checks the request, applies the fix as one batch on the revision it was checked against (so an edit in
// between refuses it as stale) and reads back the fixed words. On every failure the project is unchanged.
Result<SetTranscriptWordsResult, ServiceError> set_transcript_words(EngineService& service,
                                                                    const SetTranscriptWordsRequest& request,
                                                                    const CallContext& caller);

// The words of the media's transcript (fixes applied) that the fix covers or that lie wholly inside its
// stretch, in transcript order and file time; empty when the item or its transcript is gone. Reads the
// project afresh.
std::vector<WordTiming> fixed_words(EngineService& service, const std::string& media_id, const WordFix& fix);

}  // namespace transcript_fixes
}  // namespace corvelin
