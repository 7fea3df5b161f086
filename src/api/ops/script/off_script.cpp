/*
 * Reports spoken runs that match no Script word and play on the timeline, along with the takes
 * that read no line at all. After the JSON request is decoded, off_script takes one snapshot,
 * refuses a project without a Script or a `min` below 1, and has the take texts built from that
 * project. The finder turns raw word runs into placed, ordered records, and off_script then drops
 * those shorter than `min`.
 */
#include "api/ops/script/off_script.h"

#include <algorithm>

#include "api/codecs/time_text.h"
#include "api/ops/script/script_ops.h"
#include "api/seams/analysis_source.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"

namespace corvelin {

// The first field that fails to decode ends the read with its error; the range of `min` is left to
// off_script.
Result<OffScriptRequest, DecodeError> JsonCodec<OffScriptRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  OffScriptRequest request;
  request.min = TRY(o.opt<std::int64_t>("min"));
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  return request;
}

// The line fields can each be absent: a stretch ahead of every reading in its take has no `after`,
// and one past every reading has no `before`.
Json JsonCodec<OffScriptStretch>::write(const OffScriptStretch& s) {
  return Json::from(ObjOut()
                        .put("take", s.take)
                        .put("timeline", s.timeline)
                        .put("text", s.text)
                        .put_opt("after", s.after)
                        .put_opt("before", s.before)
                        .put_opt("inside", s.inside)
                        .put("start", s.start)
                        .put("end", s.end)
                        .put("words", s.words));
}

Json JsonCodec<OffScriptResult>::write(const OffScriptResult& r) {
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("stretches", r.stretches)
                        .put("unscripted", r.unscripted)
                        .put("missing", r.missing));
}

namespace script_cuts {

std::vector<FoundStretch> off_script_stretches_with_source(const std::vector<SharedTakeText>& takes,
                                                           const Project& project, std::optional<Time> from,
                                                           std::optional<Time> to) {
  const TakePlacements placements(project);
  std::vector<FoundStretch> found;
  for (ScriptToolsStretch& raw : script_tools::stretches(takes)) {
    const ScriptToolsTakeText& text = *raw.take;
    const auto count = static_cast<std::int64_t>(text.words.size());
    if (raw.first < 0 || raw.last < raw.first || raw.last >= count) continue;
    const Time start = text.words[static_cast<std::size_t>(raw.first)].start;
    // A last word that ends before the first one starts gives an empty span, not a negative one.
    const Time end = std::max(text.words[static_cast<std::size_t>(raw.last)].end, start);
    ScriptToolsPlacement placed = placements.place(start, end - start, text.take);
    // A 2 s stretch with 1 s played has share 0.5 and stays; with 0.9 s played it has 0.45 and
    // goes. The code below relies on the timeline having a range.
    if (placed.share < 0.5 || placed.timeline.empty()) continue;
    // Touching a bound is not enough: with `from` at 10 s, a last range ending at exactly 10 s is
    // out.
    if (from && placed.timeline.back().end() <= *from) continue;
    if (to && placed.timeline.front().start >= *to) continue;

    OffScriptStretch stretch;
    stretch.take = text.take.id;
    stretch.timeline = std::move(placed.timeline);
    stretch.text = text.said(raw.first, raw.last);
    // The stretch comes after the line read before it and before the line read after it.
    stretch.after = raw.before;
    stretch.before = raw.after;
    stretch.inside = raw.inside;
    stretch.start = start;
    stretch.end = end;
    stretch.words = raw.last - raw.first + 1;
    found.emplace_back(std::move(stretch), std::move(raw));
  }
  // Equal starts keep the finder's order, by take text and then by word.
  std::stable_sort(found.begin(), found.end(), [](const FoundStretch& a, const FoundStretch& b) {
    return a.first.timeline.front().start < b.first.timeline.front().start;
  });
  return found;
}

// script_tools::stretches passes over takes with no readings, so their words show up in no stretch
// and are reported here by take instead.
std::vector<std::string> unscripted(const std::vector<SharedTakeText>& takes) {
  std::vector<std::string> ids;
  for (const SharedTakeText& text : takes)
    if (!text->words.empty() && text->readings.empty()) ids.push_back(text->take.id);
  return ids;
}

// Unknown IDs leave no gap, so the result can be shorter than `ids` and must not be paired with it
// by index.
std::vector<std::string> media_paths(const std::vector<std::string>& ids, const Project& project) {
  std::vector<std::string> paths;
  for (const std::string& id : ids)
    if (const MediaItem* item = project.media_item(id)) paths.push_back(item->path);
  return paths;
}

Result<OffScriptResult, ServiceError> off_script(EngineService& service, const OffScriptRequest& request) {
  // Revision and project come from the same snapshot, so the revision reported is that of the
  // project measured.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  if (!project.production || project.production->scripts.empty()) return unexpected(script_ops::no_script());
  const std::int64_t min = request.min.value_or(1);
  if (min <= 0) {
    return unexpected(ServiceError::create(ServiceErrorCode::badRequest, "`min` is a number of words, 1 or more."));
  }

  const ScriptToolsTexts texts = script_tools::texts(project, *service.analysis());
  OffScriptResult result;
  result.revision = snapshot.revision;
  for (FoundStretch& found : off_script_stretches_with_source(texts.takes, project, request.from, request.to))
    if (found.first.words >= min) result.stretches.push_back(std::move(found.first));
  result.unscripted = unscripted(texts.takes);
  result.missing = texts.missing;
  return result;
}

}  // namespace script_cuts

namespace {

// Constructing this object registers the handler, which ignores the call context because
// off_script needs just the service and the request.
const operation_catalogue::Registrar off_script_operation(
    ServiceOperation::offScript,
    operation_catalogue::typed<OffScriptRequest>([](EngineService& service, const OffScriptRequest& request,
                                                    const CallContext&) {
      return script_cuts::off_script(service, request);
    }));

}  // namespace
}  // namespace corvelin
