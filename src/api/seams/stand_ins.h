#pragma once
// The seams' answers until the real implementations land: each says what an empty or unbound one says.

#include <memory>

#include "api/seams/analysis_source.h"
#include "api/seams/media_jobs.h"
#include "api/seams/render_backend.h"

namespace corvelin::seams {

// Nothing cached, no jobs, requests ignored, no matte model wanted. Tests derive fakes from it; the engine
// itself reads the project's facade through MediaAnalysisSource.
class EmptyAnalysisSource : public AnalysisSource {
 public:
  std::optional<Transcript> transcript(const MediaItem&) override { return std::nullopt; }
  std::optional<Transcript> raw_transcript(const MediaItem&) override { return std::nullopt; }
  std::optional<Loudness> loudness(const MediaItem&) override { return std::nullopt; }
  bool is_ready(AnalysisKind, const MediaItem&) override { return false; }
  std::vector<JobStatus> jobs() override { return {}; }
  std::uint64_t observe_jobs(JobObserver) override { return 0; }
  void remove_jobs_observer(std::uint64_t) override {}
  void request(AnalysisKind, const MediaItem&, Qos) override {}
  void request_needed(const Project&) override {}
  // Nothing bound makes anything, so nothing is reported as on its way.
  std::vector<AnalysisNeedsNeed> needs(const Project&) override { return {}; }
  bool matte_model_missing() override { return false; }
  std::optional<DenoiseReport> denoise_report(const MediaItem&) override { return std::nullopt; }
  std::optional<DereverbReport> dereverb_report(const MediaItem&) override { return std::nullopt; }
  bool matte_built_in(const MediaItem&) override { return false; }
  std::optional<std::filesystem::path> matte_path(const MediaItem&) override { return std::nullopt; }
  MediaAnalysisResultState state(const AnalysisNeedsNeed&, const MediaItem&) override {
    return {MediaAnalysisResultState::NotStarted{}};
  }
};

// Renders nothing ("notImplemented") and knows no fonts: none missing, none available, none registered; a bake
// gives the project back as it was. Tests derive fakes from it.
class UnavailableRenderBackend : public RenderBackend {
 public:
  Result<RenderedFrame, ServiceError> frame(const RenderContext& context, Time time,
                                            std::optional<std::pair<double, double>> max_size) override;
  Result<RenderedExport, ServiceError> export_controlled(const RenderContext& context,
                                                         const render::ExportPreset& preset,
                                                         const std::filesystem::path& output, bool engine_export,
                                                         ExportProgress progress,
                                                         std::optional<render::ExportControl> control) override;
  Result<std::vector<FrameStats>, ServiceError> scan(const RenderContext& context, const std::vector<TimeRange>& ranges,
                                                     std::int64_t width, bool bands) override;
  Result<MixLoudness, ServiceError> loudness(const RenderContext& context, Time start, Time end, Time step) override;
  Result<std::vector<GainFollow>, ServiceError> check_gains(const RenderContext& context, Time start, Time end,
                                                            const std::vector<std::string>& track_ids) override;
  Result<std::vector<std::uint8_t>, ServiceError> compose_contact_sheet(const std::vector<SheetFrame>& frames,
                                                                        int columns, int cell_width,
                                                                        int cell_height) override;
  BakedLookRender bake_look(const Project& project, const std::optional<TimeRange>& range,
                            const std::filesystem::path& folder, const std::string& plate_path) override;
  std::vector<std::filesystem::path> register_project_fonts(const std::filesystem::path& folder) override;
  std::vector<render::MissingFont> missing_fonts(const Project& project) override;
  bool is_font_available(const std::string& family) override;
  std::vector<std::filesystem::path> installed_font_files(const std::string& family) override;
  std::vector<FontFace> font_faces(const std::filesystem::path& file) override;
};

// Jobs bound to no analysis, for a process that installs no media-jobs maker (the engine's own
// service installs one when it links): no jobs, observer id 0, requests ignored; files probe as they
// are; the scan answers "notImplemented".
class UnboundMediaJobs final : public MediaJobs {
 public:
  std::vector<JobStatus> jobs() override { return {}; }
  std::uint64_t observe(JobObserver) override { return 0; }
  void remove_observer(std::uint64_t) override {}
  void request(AnalysisKind, const MediaItem&, Qos) override {}
  void request_needed(const Project&) override {}
  void cancel_all() override {}
  std::optional<MediaAnalysisResultState> scheduled_state(AnalysisKind, const MediaItem&) override {
    return std::nullopt;
  }
  Result<MediaItem, MediaError> probe(const std::filesystem::path& file, const project_folder::ProjectFolder& folder,
                                      std::string id, MediaRole role) override;
  Result<media_scanner::ScanReport, ServiceError> scan_report(const project_folder::ProjectFolder& folder,
                                                              const Project& project) override;
  bool is_decodable(const std::filesystem::path& file) override;
};

// What media_jobs gives while no maker is installed.
std::shared_ptr<MediaJobs> unbound_media_jobs();

}  // namespace corvelin::seams
