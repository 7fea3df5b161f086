/*
 * Turns a request naming media into transcript jobs and reports how each file stands. The call
 * resolves the names against one project snapshot, makes its own refusals before any edit, marks
 * the files that need it in a single batch, requests a job for every resolved file, then reads
 * their states or waits. The order matters: jobs are requested with the items as the edit left
 * them, and the wait starts only after the requests.
 */
#include "api/ops/transcribe_ops.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include <fmt/format.h>

#include "api/ops/resolve_media.h"
#include "api/seams/analysis_source.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/utf8.h"
#include "core/model/project.h"
#include "core/text/path_parts.h"

namespace corvelin {

Result<TranscribeRequest, DecodeError> JsonCodec<TranscribeRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TranscribeRequest request;
  // An absent list fails here as a decode error, while an empty one decodes and is refused later
  // by transcribe().
  request.media = TRY(o.req<std::vector<std::string>>("media"));
  request.wait = TRY(o.get_or<bool>("wait", false));
  request.timeout = TRY(o.opt<double>("timeout"));
  request.label = TRY(o.opt<std::string>("label"));
  return request;
}

Json JsonCodec<TranscribeResult>::write(const TranscribeResult& result) {
  return Json::from(ObjOut()
                        .put("revision", result.revision)
                        .put_opt("applied", result.applied)
                        .put("files", result.files)
                        .put_opt("waited", result.waited)
                        .put("headless", result.headless));
}

namespace transcribe_ops {
namespace {

ServiceError refusal(ServiceErrorCode code, std::string text) { return ServiceError::create(code, std::move(text)); }

// One file at takes/a.wav gives "Transcribe a.wav", three files give "Transcribe 3 files". The
// whole path is used when there is no file name or its bytes aren't valid UTF-8.
std::string label_for(const std::vector<const MediaItem*>& marked) {
  if (marked.size() != 1) return fmt::format("Transcribe {} files", marked.size());
  const std::optional<std::filesystem::path> name = file_name_of(marked.front()->path);
  const std::string text = name ? name->string() : std::string();
  return fmt::format("Transcribe {}", name && utf8::is_valid(text) ? text : marked.front()->path);
}

}  // namespace

Result<TranscribeResult, ServiceError> transcribe(EngineService& service, const TranscribeRequest& request,
                                                  const CallContext& caller, const wait_ops::WaitClock& clock) {
  if (request.media.empty())
    return unexpected(refusal(ServiceErrorCode::badRequest,
                              "Name the media to transcribe, like nimbrello transcribe med_x or a path."));
  // Holding the shared pointer keeps this snapshot alive, so names and needs are judged against
  // the same project state.
  const std::shared_ptr<const Project> copy = service.coordinator()->snapshot().project;
  const std::vector<MediaItem> resolved = TRY(resolve_media(service, request.media, *copy));
  for (const MediaItem& item : resolved)
    if (!item.hasAudio)
      return unexpected(refusal(ServiceErrorCode::invalid,
                                fmt::format("{} has no sound, so there's nothing to transcribe.", item.path)));

  seams::AnalysisSource& analysis = *service.analysis();
  std::set<std::string> transcribed_anyway;
  for (const AnalysisNeedsNeed& need : analysis.needs(*copy))
    if (need.kind == AnalysisKind::transcript) transcribed_anyway.insert(need.media_id);

  // Points into `resolved`, which must not change size from here on. An unset flag and an explicit
  // false both count as unmarked.
  std::vector<const MediaItem*> marked;
  for (const MediaItem& item : resolved)
    if (!transcribed_anyway.contains(item.id) && item.transcribe != true) marked.push_back(&item);

  TranscribeResult result;
  // With nothing to mark no edit is applied, `applied` stays empty and a label in the request goes
  // unused.
  if (!marked.empty()) {
    ApplyRequest batch;
    for (const MediaItem* item : marked) {
      JSONObject patch;
      patch.set("transcribe", JSONValue(true));
      batch.commands.emplace_back(UpdateMediaArgs{item->id, JSONValue(std::move(patch))});
    }
    batch.label = request.label ? *request.label : label_for(marked);
    result.applied = TRY(apply_ops::apply(service, batch, caller.author));
  }

  // Taken again because the edit doesn't reach the items in `resolved`, which still carry the old
  // flag. An item no longer in the project falls back to that older copy.
  const std::shared_ptr<const Project> now = service.coordinator()->snapshot().project;
  const auto current = [&](const MediaItem& item) -> const MediaItem& {
    const MediaItem* found = now->media_item(item.id);
    return found ? *found : item;
  };
  for (const MediaItem& item : resolved) analysis.request(AnalysisKind::transcript, current(item), Qos::user_initiated);

  if (!request.wait) {
    for (const MediaItem& item : resolved) {
      AnalysisNeedsNeed need;
      need.media_id = item.id;
      need.kind = AnalysisKind::transcript;
      result.files.push_back(wait_ops::wait_item(analysis, need, current(item)));
    }
  } else {
    WaitRequest wait;
    wait.timeout = request.timeout;
    wait.what = WaitTarget::transcript;
    wait.media.emplace();
    for (const MediaItem& item : resolved) wait.media->push_back(item.id);
    WaitResult waited = TRY(wait_ops::wait(service, wait, clock, caller.gone()));
    // Files follow the order of `resolved`, not the order they finished in. One that the wait puts
    // in neither list gets no entry. The lists are read here, so `waited` is moved only
    // afterwards.
    for (const MediaItem& item : resolved) {
      const auto named = [&](const WaitItem& w) { return w.mediaID == item.id; };
      if (auto it = std::find_if(waited.finished.begin(), waited.finished.end(), named); it != waited.finished.end())
        result.files.push_back(*it);
      else if (auto p = std::find_if(waited.pending.begin(), waited.pending.end(), named); p != waited.pending.end())
        result.files.push_back(*p);
    }
    result.waited = std::move(waited);
  }
  // Read after any wait, so it can be later than the revision this call's own edit made.
  result.revision = service.coordinator()->revision();
  result.headless = service.headless();
  return result;
}

}  // namespace transcribe_ops

namespace {

const operation_catalogue::Registrar transcribe_operation(
    ServiceOperation::transcribe,
    operation_catalogue::typed<TranscribeRequest>([](EngineService& service, const TranscribeRequest& request,
                                                     const CallContext& caller) {
      return transcribe_ops::transcribe(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
