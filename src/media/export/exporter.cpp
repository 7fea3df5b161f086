/*
 * Runs one export from its stored inputs through an ExportPipeline, keeping the machine awake
 * meanwhile and telling an optional control how it ended. A cancel can come from another thread
 * before or during the run; the mutex guards the cancelled flag and the current pipeline, which
 * run and cancel share.
 */
#include "media/export/exporter.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "core/files/project_folder.h"
#include "core/text/path_parts.h"
#include "media/export/export_control.h"
#include "media/export/export_pipeline.h"
#include "media/export/power_assertion.h"

namespace corvelin::render {
namespace exporter {

bool trace_on(const char* value) { return value != nullptr; }

std::string trace_lines(const std::vector<std::pair<std::string, double>>& timings) {
  std::string lines;
  for (const auto& [stage, seconds] : timings) lines += fmt::format("export {}: {:.2f} s\n", stage, seconds);
  return lines;
}

std::string power_reason(const std::filesystem::path& output) {
  return fmt::format("{} is exporting {}", "Nimbrello", last_path_component(project_folder::path_text(output)));
}

}  // namespace exporter

// Held by pointer; a default-constructed Exporter has none, and its run fails at once.
struct Exporter::Inputs {
  RenderContext context;
  ExportPreset preset;
  std::filesystem::path output;
  std::optional<ExportControl> control;
  bool engine_export = false;
};

Exporter::Exporter() = default;

Exporter::Exporter(RenderContext context, ExportPreset preset, std::filesystem::path output,
                   std::optional<ExportControl> control, bool engine_export)
    : inputs_(std::make_unique<Inputs>(
          Inputs{std::move(context), std::move(preset), std::move(output), std::move(control), engine_export})) {}

// Defined here, where Inputs is complete, as the unique_ptr needs to delete it.
Exporter::~Exporter() = default;

void Exporter::cancel() {
  std::shared_ptr<ExportPipeline> running;
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    running = current_;
  }
  // Called after the lock is released, so the pipeline's own work never runs under it; the shared
  // pointer keeps the pipeline alive.
  if (running) running->cancel();
}

Result<ExportResult, ExportError> Exporter::run(std::function<void(double)> progress) {
  if (!inputs_) return unexpected(ExportError::failed("there is nothing to export"));
  const Inputs& in = *inputs_;
  auto pipeline =
      std::make_shared<ExportPipeline>(in.context, in.output, in.preset, std::move(progress), in.engine_export);
  bool cancelled = false;
  {
    // Publishing the pipeline and reading the flag under one lock leaves no gap: a cancel either
    // came earlier and is seen here, or comes later and finds the pipeline.
    const std::lock_guard lock(mutex_);
    current_ = pipeline;
    cancelled = cancelled_;
  }
  // Attaching also reports a cancel made through the control before the run.
  if (in.control && in.control->attach(pipeline)) cancelled = true;
  // Returns before power is asked for or the pipeline runs, and without telling the control of an
  // end.
  if (cancelled) return unexpected(ExportError::cancelled());

  std::unique_ptr<PowerAssertion> awake =
      PowerAssertion::create(false, exporter::power_reason(in.output), power ? *power : logind_power_blocker());
  Result<ExportResult, ExportError> result = pipeline->run();
  if (exporter::trace_on(std::getenv("CORVELIN_EXPORT_TRACE"))) {
    const std::string lines = exporter::trace_lines(pipeline->timings());
    std::fwrite(lines.data(), 1, lines.size(), stderr);
  }
  // May be null when the power request was refused; the export runs all the same.
  if (awake) awake->release();
  if (in.control) in.control->finished(result ? std::nullopt : std::optional<std::string>(result.error().text()));
  return result;
}

}  // namespace corvelin::render
