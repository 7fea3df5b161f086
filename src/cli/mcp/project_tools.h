#pragma once
// The project tools: each call carried to the project's engine, over the application's local API when the
// application holds the project, else on a headless session that this process opens as the command-line
// holder on its first call and keeps until `close`. With the agent panel, "agent_prompt" carries a
// permission prompt to the application's engine server, which asks the person.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/host/project_client.h"
#include "cli/mcp/tool_set.h"
#include "core/json/json_value.h"

namespace corvelin::mcp {

inline constexpr std::string_view kPromptTool = "agent_prompt";

class ProjectTools : public ToolSet {
 public:
  // `place` is what `--project` names (see project_file_of); when it names no project, every call answers
  // with the refusal. `periods` are how long a call waits for a project busy elsewhere.
  ProjectTools(const std::filesystem::path& place, bool agent_panel, ProjectClient::Periods periods = {});
  ~ProjectTools() override;

  Array list() const override;
  std::optional<ToolReply> call(std::string_view name, const Object& arguments) override;

  // Lets the headless session go (a final save, the lock released). Calls after it open one again.
  void close();

  const std::optional<std::string>& refusal() const { return refusal_; }

 private:
  ToolReply prompt(const Object& arguments) const;
  void hold_if_free();

  std::optional<std::string> refusal_;
  ProjectClient client_;
  bool agent_panel_;
  std::vector<JSONValue> checks_;  // what each tool's arguments are checked against, built once
  Array listed_;
  std::mutex mutex_;
  bool held_ = false;
};

// The project file that `--project` names: the project file inside a package, or a project file itself;
// otherwise a sentence saying why it is no project.
Result<std::filesystem::path, std::string> project_file_of(const std::filesystem::path& place);

}  // namespace corvelin::mcp
