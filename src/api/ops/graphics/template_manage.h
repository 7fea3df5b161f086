#pragma once
// The saved templates as agents and the Library panel manage them: "templateList" describes My templates and
// the templates of the project's kit; "templateRename" and "templateDelete" change one. A My template is
// renamed in place and deleted to the Trash; a kit template is never changed in place: each change writes the
// kit's next version, and the earlier versions keep the template as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/graphics/graphics_ops.h"
#include "core/json/json.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
struct Project;
struct TemplateLibrary;

namespace project_folder {
class ProjectFolder;
}

struct SavedTemplateInfo {
  TemplateInfo info;
  std::optional<std::string> savedAt;
  bool poster = false;  // the folder holds poster.png

  static SavedTemplateInfo of(const graphic_templates::GraphicTemplate& saved);
};

struct TemplateListRequest {
  std::optional<std::string> library;
};

struct TemplateListResult {
  std::vector<SavedTemplateInfo> mine;
  std::optional<std::string> kit;
  std::optional<std::string> kitName;
  std::optional<std::int64_t> kitVersion;
  std::vector<SavedTemplateInfo> kitTemplates;
  std::string folder;
};

// The request of both templateRename and templateDelete.
struct TemplateChangeRequest {
  std::string template_text;  // JSON key "template"
  std::optional<std::string> name;
  std::optional<std::string> library;
};

struct TemplateChangeResult {
  std::string id;
  std::string name;
  std::optional<std::int64_t> kitVersion;
  std::optional<std::string> trashed;
  std::string message;
};

template <>
struct JsonCodec<SavedTemplateInfo> {
  static Json write(const SavedTemplateInfo& saved);
};
template <>
struct JsonCodec<TemplateListRequest> {
  static Result<TemplateListRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<TemplateListResult> {
  static Json write(const TemplateListResult& result);
};
template <>
struct JsonCodec<TemplateChangeRequest> {
  static Result<TemplateChangeRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<TemplateChangeResult> {
  static Json write(const TemplateChangeResult& result);
};

namespace templates {

TemplateListResult list_for(const TemplateLibrary& library, const Project& project,
                            const project_folder::ProjectFolder& folder);
Result<TemplateChangeResult, ServiceError> rename(const TemplateLibrary& library, std::string_view text,
                                                  std::string_view name);
// `delete` is a keyword.
Result<TemplateChangeResult, ServiceError> remove(const TemplateLibrary& library, std::string_view text);

Result<TemplateListResult, ServiceError> template_list(EngineService& service, const TemplateListRequest& request);
Result<TemplateChangeResult, ServiceError> template_rename(const TemplateChangeRequest& request);
Result<TemplateChangeResult, ServiceError> template_delete(const TemplateChangeRequest& request);

}  // namespace templates
}  // namespace corvelin
