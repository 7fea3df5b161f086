#pragma once
// "templateSave": a graphic on the timeline (placed from a template, or an HTML visual) becomes a saved
// template in My templates or in the next version of the project's kit, keeping the texts and colours the
// caller picks as fields. A dry run fills the application's save sheet and writes nothing; the project itself
// is never changed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "core/graphic_templates/template_file.h"
#include "core/graphic_templates/template_save.h"
#include "core/json/json.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
class KitLibrary;
struct KitVersion;

struct TemplateSaveRequest {
  std::string clip;
  std::optional<std::string> name;
  std::optional<std::string> destination;
  std::optional<std::vector<std::string>> fields;
  std::optional<bool> dryRun;
  std::optional<std::string> library;
};

struct CandidateInfo {
  std::string id;
  std::string label;
  std::string kind;
  std::string value;
  std::string source;
  bool on = false;
  bool kept = false;

  static CandidateInfo of(const graphic_templates::Candidate& candidate, bool kept);
};

struct TemplateSaveResult {
  std::string id;
  std::string name;
  std::string destination;
  std::optional<std::string> kit;
  std::optional<std::int64_t> kitVersion;
  std::string folder;
  std::vector<graphic_templates::TemplateField> fields;
  std::vector<CandidateInfo> candidates;
  bool poster = false;
  bool dryRun = false;
  std::vector<std::string> notes;
};

template <>
struct JsonCodec<TemplateSaveRequest> {
  static Result<TemplateSaveRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<CandidateInfo> {
  static Json write(const CandidateInfo& candidate);
};
template <>
struct JsonCodec<TemplateSaveResult> {
  static Json write(const TemplateSaveResult& result);
};

namespace templates {

Result<TemplateSaveResult, ServiceError> template_save(EngineService& service, const TemplateSaveRequest& request);

// The kit's next version: its newest with the files added after its own (the first entry for a name wins,
// so an added file never replaces one of the version's own).
Result<KitVersion, ServiceError> write_kit_version(const KitLibrary& kits, const std::string& kit, std::string note,
                                                   std::vector<std::pair<std::filesystem::path, std::string>> files);

}  // namespace templates
}  // namespace corvelin
