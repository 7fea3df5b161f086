/*
 * Decodes a word-fix request, checks it, stores it as an edit and answers with the corrected
 * words. Control runs from the registered operation into set_transcript_words, which validates
 * against one project snapshot and the transcript as recognised, then sends a single command
 * through the normal apply path. The readback comes last and takes a new snapshot, since the first
 * one does not hold the fix. Each check returns before the apply step, so a refusal leaves nothing
 * to undo.
 */
#include "api/ops/transcript/transcript_fix_ops.h"

#include <utility>

#include <fmt/format.h>

#include "api/ops/resolve_media.h"
#include "api/ops/status_media.h"
#include "api/seams/analysis_source.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin {

// Checks presence and type, stopping at the first field that fails; whether the times make sense
// is left to set_transcript_words.
Result<SetTranscriptWordsRequest, DecodeError> JsonCodec<SetTranscriptWordsRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  SetTranscriptWordsRequest request;
  request.media = TRY(o.req<std::string>("media"));
  request.start = TRY(o.req<Time>("start"));
  request.end = TRY(o.req<Time>("end"));
  // A missing text reads as empty, which means taking fixes away.
  request.text = TRY(o.get_or<std::string>("text", std::string()));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Json JsonCodec<SetTranscriptWordsResult>::write(const SetTranscriptWordsResult& result) {
  return Json::from(ObjOut()
                        .put("revision", result.revision)
                        .put("media", result.media)
                        .put("words", result.words)
                        .put("applied", result.applied));
}

// Takes the item by value, so clearing the fixes never touches the project's own item.
MediaItem MediaWithoutFixes::item(MediaItem item) {
  item.transcriptFixes.clear();
  return item;
}

namespace transcript_fixes {

ServiceError bad(std::string message) { return ServiceError::create(ServiceErrorCode::badRequest, std::move(message)); }

Result<SetTranscriptWordsResult, ServiceError> set_transcript_words(EngineService& service,
                                                                    const SetTranscriptWordsRequest& request,
                                                                    const CallContext& caller) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));

  // The request may name a path or a clip; from here on the resolved item's ID is used in the
  // command and the answer.
  const std::vector<MediaItem> resolved = TRY(resolve_media(service, {request.media}, project));
  if (resolved.empty()) return unexpected(bad("Which media? Give media: its ID or path."));
  const MediaItem& item = resolved.front();
  // Equal times are refused as well, so a fix always has a length above zero.
  if (request.start < Time{} || request.start >= request.end)
    return unexpected(
        bad("start and end are seconds into the file, start first: the times `transcript <media>` lists."));
  if (!item.hasAudio) return unexpected(bad(fmt::format("{} has no sound, so it has no transcript.", item.path)));

  // Earlier fixes are left out so that a word they merged away can still be corrected. If "Howdy"
  // over 0-1 s left one word at 0.6-1, a later fix of 0-0.5 would find nothing there, though
  // "Hello" was heard.
  const std::optional<Transcript> heard = service.analysis()->transcript(MediaWithoutFixes::item(item));
  if (!heard) {
    return unexpected(
        ServiceError::create(ServiceErrorCode::unavailable, status_media::no_transcript_yet(service, item, project)));
  }

  // Trimming comes first, so text of blanks alone becomes an empty fix and the stored text has no
  // outer blanks.
  const WordFix fix{std::string(trim_whitespace_and_newlines(request.text)), request.start, request.end};
  bool covers_a_word = false;
  for (const TranscriptWord& word : heard->words) covers_a_word = covers_a_word || fix.covers(word.start, word.end);
  // An empty fix may pass over silence, as it adds no words.
  if (!covers_a_word && !fix.tokens().empty()) {
    return unexpected(bad(fmt::format(
        "{} says nothing between {} and {}: `transcript {}` lists its words with their times (seconds into the file).",
        item.path, display_text(request.start), display_text(request.end), item.id)));
  }

  SetTranscriptWordsArgs command;
  command.media = item.id;
  command.start = fix.start;
  command.end = fix.end;
  command.text = fix.text;
  ApplyRequest batch;
  batch.commands.emplace_back(std::move(command));
  batch.label = request.label.value_or(std::string(kDefaultLabel));
  batch.author = request.author;
  // The checked snapshot's revision is passed on even when the request named none, because the
  // checks above hold for that state alone.
  batch.expectedRevision = snapshot.revision;
  ApplyResult applied = TRY(apply_ops::apply(service, batch, caller.author));

  SetTranscriptWordsResult result;
  result.media = item.id;
  result.words = fixed_words(service, item.id, fix);
  result.revision = service.coordinator()->revision();
  result.applied = std::move(applied);
  return result;
}

std::vector<WordTiming> fixed_words(EngineService& service, const std::string& media_id, const WordFix& fix) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const MediaItem* item = snapshot.project->media_item(media_id);
  if (!item) return {};
  // The item goes in with its fixes this time, so the source can answer the corrected words.
  const std::optional<Transcript> transcript = service.analysis()->transcript(*item);
  if (!transcript) return {};
  std::vector<WordTiming> words;
  for (const TranscriptWord& word : transcript->words) {
    // The bounds are inclusive: a fix of 0.6-1 s lists a word at exactly 0.6-1. A word reaching
    // past the stretch is still listed when the fix covers it.
    const bool inside = word.start >= fix.start && word.end <= fix.end;
    if (!inside && !fix.covers(word.start, word.end)) continue;
    // The recognised text and its confidence travel with the new text, so a reader can see what
    // was replaced.
    words.push_back(WordTiming{word.text, word.start, word.end, std::nullopt, word.confidence, word.heard});
  }
  return words;
}

}  // namespace transcript_fixes

namespace {

// A namespace-scope object, so the operation is registered during static initialisation and needs
// no call from elsewhere.
const operation_catalogue::Registrar set_transcript_words_operation(
    ServiceOperation::setTranscriptWords,
    operation_catalogue::typed<SetTranscriptWordsRequest>(
        [](EngineService& service, const SetTranscriptWordsRequest& request, const CallContext& caller) {
          return transcript_fixes::set_transcript_words(service, request, caller);
        }));

}  // namespace
}  // namespace corvelin
