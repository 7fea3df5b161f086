/*
 * Wraps the renderer that seams::render_backend() hands out and passes each operation to it,
 * arguments and answer unchanged. A test derives from the class, overrides the operation it wants
 * to count or alter, and calls the base method or real_ for the genuine result. Calls travel one
 * way: real_ knows nothing of the wrapper, so work it does internally by calling its own
 * operations does not pass through a test's override.
 */
#pragma once
// For tests only: the media side's renderer behind a backend whose operations a test overrides one by one, to
// count calls or to change one answer while everything else renders for real.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/seams/render_backend.h"
#include "api/seams/rendered_export.h"

namespace corvelin {

class ForwardingBackend : public seams::RenderBackend {
 public:
  Result<seams::RenderedFrame, ServiceError> frame(const seams::RenderContext& context, Time time,
                                                   std::optional<std::pair<double, double>> max_size) override {
    return real_->frame(context, time, max_size);
  }
  // The progress callback and the control are taken by value and moved on, so an override that
  // wants to watch the fractions has to wrap progress before it calls this method; afterwards its
  // own copies are spent.
  Result<seams::RenderedExport, ServiceError> export_controlled(const seams::RenderContext& context,
                                                                const render::ExportPreset& preset,
                                                                const std::filesystem::path& output, bool engine_export,
                                                                seams::ExportProgress progress,
                                                                std::optional<render::ExportControl> control) override {
    return real_->export_controlled(context, preset, output, engine_export, std::move(progress), std::move(control));
  }
  Result<std::vector<FrameStats>, ServiceError> scan(const seams::RenderContext& context,
                                                     const std::vector<TimeRange>& ranges, std::int64_t width,
                                                     bool bands) override {
    return real_->scan(context, ranges, width, bands);
  }
  Result<seams::MixLoudness, ServiceError> loudness(const seams::RenderContext& context, Time start, Time end,
                                                    Time step) override {
    return real_->loudness(context, start, end, step);
  }
  Result<std::vector<seams::GainFollow>, ServiceError> check_gains(const seams::RenderContext& context, Time start,
                                                                   Time end,
                                                                   const std::vector<std::string>& tracks) override {
    return real_->check_gains(context, start, end, tracks);
  }
  Result<std::vector<std::uint8_t>, ServiceError> compose_contact_sheet(const std::vector<seams::SheetFrame>& frames,
                                                                        int columns, int cell_width,
                                                                        int cell_height) override {
    return real_->compose_contact_sheet(frames, columns, cell_width, cell_height);
  }
  // The answer is a plain BakedLookRender and not a Result, so an override cannot hand back a
  // ServiceError here as it can from frame or scan.
  seams::BakedLookRender bake_look(const Project& project, const std::optional<TimeRange>& range,
                                   const std::filesystem::path& folder, const std::string& plate_path) override {
    return real_->bake_look(project, range, folder, plate_path);
  }
  std::vector<std::filesystem::path> register_project_fonts(const std::filesystem::path& folder) override {
    return real_->register_project_fonts(folder);
  }
  std::vector<render::MissingFont> missing_fonts(const Project& project) override {
    return real_->missing_fonts(project);
  }
  // The font questions are forwarded separately. Overriding this one alone leaves missing_fonts
  // and installed_font_files answering from the real renderer, so a test that pretends a family is
  // absent must override each question its code asks.
  bool is_font_available(const std::string& family) override { return real_->is_font_available(family); }
  std::vector<std::filesystem::path> installed_font_files(const std::string& family) override {
    return real_->installed_font_files(family);
  }
  std::vector<seams::FontFace> font_faces(const std::filesystem::path& file) override {
    return real_->font_faces(file);
  }

 protected:
  // Fetched once, when the object is constructed, so a later change in what
  // seams::render_backend() returns does not reach it. It must not be null, since the methods
  // above dereference it unchecked. Protected, so that an override can go straight to the real
  // renderer.
  std::shared_ptr<seams::RenderBackend> real_ = seams::render_backend();
};

}  // namespace corvelin
