#pragma once
// What the engine tells watchers: changes to the project, analysis job progress and export progress, each
// numbered by the service's event hub.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/time/date.h"
#include "media/analysis_model/analysis_types.h"

namespace corvelin {

enum class ServiceEventKind { edit, undo, redo, reload, jobs, export_ };

template <>
struct EnumWords<ServiceEventKind> {
  using K = ServiceEventKind;
  static constexpr std::string_view type_name = "ServiceEventKind";
  static constexpr std::array words = {
      EnumWord<K>{K::edit, "edit"},     EnumWord<K>{K::undo, "undo"}, EnumWord<K>{K::redo, "redo"},
      EnumWord<K>{K::reload, "reload"}, EnumWord<K>{K::jobs, "jobs"}, EnumWord<K>{K::export_, "export"},
  };
};

// Edits, undos, redos and reloads: the kinds that change the project.
inline bool is_change(ServiceEventKind kind) {
  return kind == ServiceEventKind::edit || kind == ServiceEventKind::undo || kind == ServiceEventKind::redo ||
         kind == ServiceEventKind::reload;
}

enum class ExportJobState { running, done, failed };

template <>
struct EnumWords<ExportJobState> {
  using S = ExportJobState;
  static constexpr std::string_view type_name = "ExportJobState";
  static constexpr std::array words = {EnumWord<S>{S::running, "running"}, EnumWord<S>{S::done, "done"},
                                       EnumWord<S>{S::failed, "failed"}};
};

struct ExportJob {
  std::string id;
  std::string output;  // the output file
  std::string preset;
  double progress = 0;  // 0 to 1
  ExportJobState state = ExportJobState::running;
  std::optional<std::string> message;

  // Progress 0, running, no message.
  static ExportJob create(std::string id, std::string output, std::string preset) {
    return ExportJob{std::move(id), std::move(output), std::move(preset), 0, ExportJobState::running, std::nullopt};
  }

  friend bool operator==(const ExportJob&, const ExportJob&) = default;
};

struct ServiceEvent {
  std::int64_t seq = 0;
  ServiceEventKind kind = ServiceEventKind::edit;
  Date date;
  std::optional<std::int64_t> revision;  // change events: the revision after the change
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::vector<JobStatus>> jobs;
  std::optional<ExportJob> export_;

  friend bool operator==(const ServiceEvent&, const ServiceEvent&) = default;
};

// "id", "output", "preset", "progress", "state", optional "message".
template <>
struct JsonCodec<ExportJob> {
  static Result<ExportJob, DecodeError> read(const Json& j);
  static Json write(const ExportJob& job);
};

// "seq", "kind", "date" (whole-second ISO text) required; "revision", "label", "author", "jobs", "export"
// optional and left out when absent.
template <>
struct JsonCodec<ServiceEvent> {
  static Result<ServiceEvent, DecodeError> read(const Json& j);
  static Json write(const ServiceEvent& event);
};

}  // namespace corvelin
