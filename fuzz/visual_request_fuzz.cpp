// Agents send the body of "visualsAdd" as bytes: it reads as its request or a decode error; its composition,
// variable values and track go through the checks up to the batch, and a stored composition lands only inside
// the project folder and goes again on discard.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "api/ops/visuals/visual_ops.h"
#include "api/ops/visuals/visual_store.h"
#include "api/ops/visuals/visual_tracks.h"
#include "core/commands/edit_command.h"
#include "core/files/project_folder.h"
#include "core/json/parse.h"
#include "core/model/project.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() { return scratch_folder("corvelin-visual-fuzz"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  auto json = parse_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!json) return 0;
  auto request = JsonCodec<AddVisualRequest>::read(*json);
  if (!request) return 0;
  const auto folder = project_folder::ProjectFolder::create(scratch());
  // A file named by the request is never read here: only inline compositions go on.
  if (request->file) return 0;
  auto text = visuals::composition_text(request->html, std::nullopt, folder);
  if (!text) return 0;
  auto info = composition::parse_composition(*text);
  if (!info) return 0;
  std::vector<std::string> cleared;
  if (!visuals::checked_values(info->variables, request->variables.value_or(visuals::GivenValues{}), cleared)) return 0;
  Project project = Project::create("Fuzz");
  (void)visuals::canvas_warnings(*info, project);
  std::vector<EditCommand> commands;
  (void)visuals::visual_track(project, request->track, request->at, request->duration.value_or(Time{1}), commands);
  if (request->layout) {
    if (auto preset = visuals::visual_layout_preset(*request->layout))
      (void)visuals::layout_pane_size(project, **preset);
  }
  auto stored = visuals::store(folder, "clip_fuzz", *text);
  if (!stored) return 0;
  const fs::path written = folder.url_for_path(stored->relative_path);
  const auto [end, _] = std::mismatch(scratch().begin(), scratch().end(), written.begin(), written.end());
  if (end != scratch().end()) std::abort();
  stored->discard();
  std::error_code ignored;
  fs::remove_all(scratch() / "assets", ignored);
  return 0;
}
