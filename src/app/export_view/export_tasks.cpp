// The Export sheet's background reads, and the sheet's tasks that start them while the sheet is open (the
// credits and the stretches' loudness among them, for the description and the checks). Each
// task captures the opening number of the project it reads, copies or shares what it reads, runs its body on
// the background executor and stores the result on the main thread only while that same opening is still
// the open project: a result for a project that closed meanwhile is dropped. A busy flag per kind keeps at
// most one of each in flight; only the task that set it clears it.

#include "app/export_view/export_tasks.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/ops/loudness_ops.h"
#include "api/service/engine_service.h"
#include "api/session/project_session.h"
#include "app/controls/view_tasks.h"
#include "app/export_model/take_spans.h"
#include "app/export_view/export_description.h"
#include "app/export_view/export_sheet.h"
#include "app/inspector/sound/sound_state.h"
#include "app/library_tabs/place.h"
#include "app/open_project/open_project.h"
#include "assets/library/asset_library.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "core/page_capture/page_facts.h"
#include "media/analysis/media_analysis.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/image/image.h"

namespace corvelin::app::exporting {

FactsRead read_facts_and_chapters(const Project& project, const project_folder::ProjectFolder& folder,
                                  EngineService& service, bool with_chapters) {
  FactsRead read;
  read.facts = checks::read_facts(project, folder);
  if (with_chapters) read.chapters = chapters::read(service, project);
  return read;
}

std::string_view chapter_source_words(ChapterSource source) {
  switch (source) {
    case ChapterSource::markers: return "markers";
    case ChapterSource::script: return "the script";
    case ChapterSource::none: break;
  }
  return "none";
}

Result<render::RenderedImage, render::RenderError> render_thumbnail(const FrameMaker& frame, Project project,
                                                                    project_folder::ProjectFolder folder,
                                                                    std::shared_ptr<const MediaAnalysis> analysis,
                                                                    double seconds) {
  return frame(std::move(project), std::move(folder), std::move(analysis), Time::from_seconds(seconds),
               render::PixelSize{kThumbWidth, kThumbHeight});
}

SharedImage thumbnail_image(const render::RenderedImage& frame) {
  const std::uint64_t count = std::uint64_t{frame.width} * frame.height;
  if (count == 0 || frame.pixels.size() / 4 < count) return nullptr;
  std::vector<std::uint32_t> words(static_cast<std::size_t>(count));
  const std::uint8_t* p = frame.pixels.data();
  for (std::uint32_t& word : words) {
    word = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    p += 4;
  }
  auto image = ui::Image::from_pixels(static_cast<int>(frame.width), static_cast<int>(frame.height), std::move(words));
  return image ? *std::move(image) : nullptr;
}

Result<ProjectCredits, std::string> read_credits(const Project& project, const project_folder::ProjectFolder& folder,
                                                 const LibraryOpener& open) {
  auto library = open();
  if (!library) return unexpected(std::move(library).error());
  auto credits = (*library)->credits(project, &folder);
  if (!credits) return unexpected(credits.error().to_string());
  return *std::move(credits);
}

Result<ProjectCredits, std::string> read_credits(const Project& project, const project_folder::ProjectFolder& folder) {
  return read_credits(project, folder, library_tabs::place::asset_library);
}

Result<LoudnessResult, ServiceError> measure_stretch(EngineService& service, SecondsRange stretch) {
  LoudnessRequest request;
  request.from = Time::from_seconds(stretch.first);
  request.to = Time::from_seconds(stretch.second);
  return loudness_ops::loudness(service, request);
}

}  // namespace corvelin::app::exporting

namespace corvelin::app::export_view {
namespace {

namespace fs = std::filesystem;
using exporting::Instant;

constexpr std::chrono::seconds kFactsPeriod{5};

// The open project when it is still the opening a task started for.
OpenProject* still_open(ExportSheetHost& host, std::uint64_t opening) {
  OpenProject* open = host.open_project();
  return open && open->opening == opening ? open : nullptr;
}

}  // namespace

void ExportSheet::poll(ExportSheetHost& host) {
  if (!ui.sheet.open) return;
  tick(host);
  read_facts(host);
  export_read_credits(host);
  export_measure_spans(*this, host);
}

void ExportSheet::tick(ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->host || !open->snapshot || open->take_spans_busy) return;
  const std::int64_t revision = open->timeline.revision;
  if (open->take_spans_revision == revision) return;
  open->take_spans_busy = true;
  controls::start_in_background(
      host,
      [package = open->host->package(), project = open->snapshot] { return exporting::read_takes(package, *project); },
      [opening = open->opening, revision](ExportSheet&, std::vector<exporting::TakeSpan> spans, ExportSheetHost& host) {
        OpenProject* now_open = still_open(host, opening);
        if (!now_open) return;
        now_open->take_spans = std::move(spans);
        // The revision asked about: a project that changed meanwhile is read again on the next poll.
        now_open->take_spans_revision = revision;
        now_open->take_spans_busy = false;
        host.notify();
      });
}

void ExportSheet::ask_availability(ExportSheetHost& host) {
  if (ui.probe_running) {
    // Each probe starts the three encoders; openings in quick succession share the one after this.
    ui.probe_again = true;
    return;
  }
  ui.probe_running = true;
  controls::start_in_background(
      host, [probe = ui.reads.probe] { return exporting::codec_availability(exporting::kCodecs, probe); },
      [](ExportSheet& v, exporting::CodecAvailability answers, ExportSheetHost& host) {
        exporting::ExportUi& sheet_ui = v.ui;
        // What this machine can encode holds whatever project is open.
        sheet_ui.sheet.encoders = std::move(answers);
        sheet_ui.probe_running = false;
        if (std::exchange(sheet_ui.probe_again, false)) v.ask_availability(host);
        host.notify();
      });
}

void ExportSheet::read_facts(ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->host || !open->snapshot || open->export_facts_busy) return;
  const Instant now = host.app().dispatcher().now();
  const std::int64_t revision = open->timeline.revision;
  const bool new_revision = open->export_facts_revision != revision;
  if (!new_revision && open->export_facts_started && now - *open->export_facts_started < kFactsPeriod) return;
  std::shared_ptr<EngineService> service = open->host->service();
  if (!service) return;
  open->export_facts_busy = true;
  open->export_facts_started = now;
  project_folder::ProjectFolder folder = service->session()->folder();
  controls::start_in_background(
      host,
      [project = open->snapshot, service, folder = std::move(folder), new_revision] {
        return exporting::read_facts_and_chapters(*project, folder, *service, new_revision);
      },
      [opening = open->opening, revision, started = now](ExportSheet& v, exporting::FactsRead read,
                                                         ExportSheetHost& host) {
        OpenProject* now_open = still_open(host, opening);
        if (!now_open) return;
        now_open->export_facts_busy = false;
        now_open->export_facts_revision = revision;
        // The checks are evaluated again only for facts that changed.
        if (!now_open->export_facts || *now_open->export_facts != read.facts) {
          now_open->export_facts = std::move(read.facts);
          ++now_open->export_facts_generation;
          host.notify();
        }
        if (!read.chapters) return;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(host.app().dispatcher().now() - started);
        log::diagnostic(fmt::format("the checks read the files, the fonts and {} chapters ({}) in {} ms",
                                    read.chapters->chapters.size(),
                                    exporting::chapter_source_words(read.chapters->source), ms.count()));
        v.ui.sheet.chapters = *std::move(read.chapters);
        host.notify();
      });
}

void ExportSheet::thumb_tick(ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->host || !open->snapshot || ui.thumb_busy) return;
  const double playhead = open->playhead_cell->seconds();
  const std::pair<std::int64_t, std::int64_t> key{open->timeline.revision,
                                                  saturating_cast<std::int64_t>(std::round(playhead * 10))};
  if (ui.thumb_key == key) return;
  std::shared_ptr<EngineService> service = open->host->service();
  if (!service) return;
  ui.thumb_busy = true;
  ui.thumb_key = key;
  controls::start_in_background(
      host,
      [frame = ui.reads.frame, project = *open->snapshot, folder = service->session()->folder(),
       analysis = std::shared_ptr<const MediaAnalysis>(open->host->media_analysis()),
       playhead]() mutable -> Result<exporting::SharedImage, render::RenderError> {
        auto rendered =
            exporting::render_thumbnail(frame, std::move(project), std::move(folder), std::move(analysis), playhead);
        if (!rendered) return unexpected(std::move(rendered).error());
        // Made into the window's picture here, so the main thread only swaps it in.
        return exporting::thumbnail_image(*rendered);
      },
      [opening = open->opening](ExportSheet& v, Result<exporting::SharedImage, render::RenderError> rendered,
                                ExportSheetHost& host) {
        exporting::ExportUi& sheet_ui = v.ui;
        sheet_ui.thumb_busy = false;
        if (!still_open(host, opening)) return;
        if (!rendered) {
          // The frame shown stays; the next revision or playhead tries again.
          log::diagnostic(fmt::format("the Export sheet's frame didn't render: {}", rendered.error().text()));
        } else if (*rendered) {
          if (sheet_ui.thumbnail) sheet_ui.retired_images.push_back(std::move(sheet_ui.thumbnail));
          sheet_ui.thumbnail = *std::move(rendered);
        }
        host.notify();
      });
}

void export_read_credits(ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->host || !open->snapshot || open->export_credits_busy) return;
  const std::int64_t revision = open->timeline.revision;
  if (open->export_credits_revision == revision) return;
  std::shared_ptr<EngineService> service = open->host->service();
  if (!service) return;
  open->export_credits_busy = true;
  std::vector<std::string> pages = page_capture::credit_lines(*open->snapshot);
  controls::start_in_background(
      host,
      [project = open->snapshot, folder = service->session()->folder()] {
        return exporting::read_credits(*project, folder);
      },
      [opening = open->opening, revision, pages = std::move(pages)](
          ExportSheet&, Result<ProjectCredits, std::string> read, ExportSheetHost& host) {
        OpenProject* now_open = still_open(host, opening);
        if (!now_open) return;
        now_open->export_credits_busy = false;
        // The revision asked about: a project changed meanwhile is read again on a later poll.
        now_open->export_credits_revision = revision;
        if (!read) {
          now_open->export_credits = exporting::CreditsState{exporting::CreditsState::Failed{std::move(read).error()}};
        } else {
          now_open->export_credits =
              exporting::CreditsState{exporting::Credits::with_pages(exporting::Credits::of(*read), pages)};
        }
        host.notify();
      });
}

void export_measure_spans(ExportSheet& v, ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->host || !open->snapshot) return;
  // The stretches are measured for the sound the sound panel's mix measurement follows: its fingerprint holds
  // what the voice check has finished too, so a clean-up that lands measures them again with the mix.
  const inspector::sound::LoudnessReading& sound = open->inspector.sound.reading;
  if (!sound.changed_at) return;
  const std::uint64_t fingerprint = sound.wanted_fingerprint;
  if (open->measured_spans_key != fingerprint) {
    open->measured_spans_key = fingerprint;
    open->measured_spans.clear();
    ++open->measured_spans_generation;
  }
  if (open->measured_spans_busy) return;
  std::optional<exporting::SecondsRange> due;
  for (const exporting::AskedFile& file : v.ui.sheet.asked(open->take_spans, open->playhead_cell->seconds())) {
    if (file.span && !open->measured_spans.contains(exporting::checks::stretch_key(*file.span))) {
      due = file.span;
      break;
    }
  }
  if (!due) return;
  std::shared_ptr<EngineService> service = open->host->service();
  if (!service) return;
  open->measured_spans_busy = true;
  controls::start_in_background(
      host, [service, stretch = *due] { return exporting::measure_stretch(*service, stretch); },
      [opening = open->opening, fingerprint, stretch = *due](ExportSheet&, Result<LoudnessResult, ServiceError> result,
                                                             ExportSheetHost& host) {
        OpenProject* now_open = still_open(host, opening);
        if (!now_open) return;
        now_open->measured_spans_busy = false;
        // Measured for a sound that has changed since: dropped, and the new sound's stretches are measured.
        if (now_open->measured_spans_key != fingerprint) return;
        now_open->measured_spans.insert_or_assign(exporting::checks::stretch_key(stretch),
                                                  exporting::checks::Measured::from_result(result));
        ++now_open->measured_spans_generation;
        host.notify();
      });
}

}  // namespace corvelin::app::export_view
