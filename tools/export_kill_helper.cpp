// The export the session's crash test kills: a minute of black pictures with silent sound, 160 by 90, exported to
// the movie given as an export of the engine writes it. Once a fifth of it is written it prints "writing" and
// stops there, its hidden files open, until the process is killed.
//
//   export_kill_helper <movie>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/files/project_folder.h"
#include "core/model/testing/test_timeline.h"
#include "media/composition/render_context.h"
#include "media/export/export_pipeline.h"

int main(int argc, char** argv) {
  using namespace corvelin;
  using namespace corvelin::test_timeline;
  if (argc != 2) {
    std::fprintf(stderr, "usage: export_kill_helper <movie>\n");
    return 1;
  }
  const std::filesystem::path movie = argv[1];
  const std::vector<Clip> clips = {clip_of("s", 0, 60)};
  Project project =
      timeline({video("v1", "Camera", RippleMode::cut, clips), audio("a1", "Sound", RippleMode::cut, clips)});
  project.settings.width = 160;
  project.settings.height = 90;
  render::RenderContext context = render::RenderContext::create(
      project, project_folder::ProjectFolder::create(movie.parent_path()), nullptr, false, std::nullopt);
  bool told = false;
  const auto pipeline = std::make_shared<render::ExportPipeline>(
      std::move(context), movie, render::ExportPreset::delivery(),
      [&told](double progress) {
        if (progress < 0.2 || told) return;
        told = true;
        std::printf("writing\n");
        std::fflush(stdout);
        for (;;) ::pause();
      },
      false);
  const auto exported = pipeline->run();
  std::fprintf(stderr, "export_kill_helper: the export ended before it was killed: %s\n",
               exported ? "done" : exported.error().text().c_str());
  return 1;
}
