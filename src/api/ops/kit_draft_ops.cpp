/*
 * Measures the open project and writes what it finds to the library as a new kit, without editing
 * the project. Speech timing feeds the direction text and rendered frames feed the colour tokens;
 * each source may be unavailable, and the draft is still written with less in it. Notes gather
 * along the way from the measuring steps and the draft itself, and end up in the result. The
 * result can be sent as JSON or turned into plain text, and a separate prompt asks an agent to
 * turn the measured direction into a proper brief.
 */
#include "api/ops/kit_draft_ops.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/kits/kit_colours.h"
#include "api/kits/kit_draft_from_project.h"
#include "api/kits/kit_library.h"
#include "api/kits/kit_sounds.h"
#include "api/kits/measured_direction.h"
#include "api/ops/image_ops.h"
#include "api/ops/transcript/transcript_tools.h"
#include "api/seams/render_backend.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/text/unicode_text.h"

namespace corvelin {

Result<KitDraftRequest, DecodeError> JsonCodec<KitDraftRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  KitDraftRequest request;
  request.name = TRY(o.req<std::string>("name"));
  request.library = TRY(o.opt<std::string>("library"));
  return request;
}

Json JsonCodec<KitDraftResult>::write(const KitDraftResult& r) {
  return Json::from(ObjOut()
                        .put("kit", r.kit)
                        .put("name", r.name)
                        .put("version", r.version)
                        .put("folder", r.folder)
                        .put("colours", r.colours)
                        .put("frames", r.frames)
                        .put("direction", r.direction)
                        .put("notes", r.notes));
}

std::string KitDraftResult::readable_text() const {
  std::vector<std::string> lines;
  lines.push_back(fmt::format(
      "Drafted kit {} ({}) v{} from the project, in {}. Nothing was applied; edit it in Brands (or kit edit), then "
      "apply it.",
      name, kit, version, folder));
  // Empty colours cover both a process without a renderer and a measurement that produced no
  // tokens.
  if (colours.empty()) {
    lines.emplace_back("  colours: the defaults (no frames could be read)");
  } else {
    std::vector<std::string> named;
    // The outer doubled braces print literally, so token "ink" with value "#112233" reads "{ink}
    // #112233".
    for (const auto& [token, hex] : colours) named.push_back(fmt::format("{{{}}} {}", token, hex));
    lines.push_back(fmt::format("  colours from {} frames: {}", frames, fmt::join(named, ", ")));
  }
  lines.emplace_back("  direction draft (measured):");
  for (const std::string& line : direction) lines.push_back("    " + line);
  for (const std::string& note : notes) lines.push_back("  " + note);
  return fmt::format("{}", fmt::join(lines, "\n"));
}

namespace kit_draft_ops {

namespace {

// Splits each section into lines and repeats the heading on each: "a\r\nb" under Pace gives "Pace:
// a" and "Pace: b". A section with empty text still yields one line, holding just its heading.
std::vector<std::string> direction_lines(const KitDirection& direction) {
  std::vector<std::string> lines;
  for (const KitDirectionSection& section : direction.sections()) {
    std::string_view rest = section.text;
    while (true) {
      const std::size_t at = rest.find('\n');
      // When no newline is left, `at` is npos and substr takes the whole remainder, so the last
      // line is added before the loop breaks.
      std::string_view line = rest.substr(0, at);
      if (line.ends_with('\r')) line.remove_suffix(1);
      lines.push_back(fmt::format("{}: {}", section.heading, line));
      if (at == std::string_view::npos) break;
      rest.remove_prefix(at + 1);
    }
  }
  return lines;
}

}  // namespace

Result<KitDraftResult, ServiceError> kit_draft(EngineService& service, const KitDraftRequest& request) {
  // A name made only of whitespace counts as missing.
  if (trim_whitespace_and_newlines(request.name).empty()) {
    return unexpected(ServiceError::create(ServiceErrorCode::badRequest, "Name the drafted kit (name, --name)."));
  }
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  const KitLibrary library = TRY(KitLibrary::for_request(request.library));
  // Checked before measuring, so a name that is taken is refused before any frames are rendered.
  TRY(library.check_name_free(request.name, std::nullopt));

  const std::filesystem::path folder = service.session()->folder().folder();
  KitDraft draft = kits::draft_from(project, folder, request.name, kits::own_export_presets());
  draft.made_from = fmt::format("{}, measured", project.name);

  std::vector<std::string> notes;
  std::vector<kits::HeardWord> heard;
  // Stays 0 without an analysis service, in which case the measures are computed from the project
  // with no heard words.
  std::uint64_t untranscribed = 0;
  if (service.analysis()) {
    const SpeechMap map = transcript_tools::speech_map(project, *service.analysis());
    // Word times are converted to plain seconds, the form the measuring code takes.
    for (const SpokenWord& word : map.words) heard.push_back({word.text, word.start.seconds(), word.end.seconds()});
    untranscribed = map.untranscribed_media.size();
  }
  const kits::Measures measures = kits::measure(project, heard, untranscribed);
  // With one file the note reads "1 speech file had ... leave it out", with two "2 speech files
  // had ... leave them out".
  if (untranscribed >= 1) {
    notes.push_back(fmt::format(
        "{} speech file{} had no transcript yet, so the words a minute, pauses and fillers leave {} out (wait "
        "transcripts, then draft again).",
        untranscribed, untranscribed == 1 ? "" : "s", untranscribed == 1 ? "it" : "them"));
  }

  kit_colours::MeasuredColours colours;
  if (service.render()) {
    // The render context is passed as a function, so it is built when the colour code calls for it
    // and not before. `notes` is handed over too, so problems with the frames can be reported
    // there.
    colours = kit_colours::measured_colours(
        project, [&] { return image_ops::render_context(service, project, std::nullopt); }, *service.render(), notes);
  } else {
    notes.push_back("The frames couldn't be read for colours (no renderer in this process).");
  }
  // A measured colour replaces the draft's token of the same name, and the draft's other tokens
  // stay. This has to happen before the tokens are moved into the result.
  for (const auto& [token, hex] : colours.tokens) draft.tokens[token] = ParamValue::string(hex);

  const KitDirection direction = kits::measured_direction(measures);
  // Copied, not moved, because direction_lines() reads `direction` again for the result.
  draft.direction = direction;

  // A drafted kit carries no reference frames and no sounds: those are the person's to choose.
  std::erase_if(draft.files, [](const auto& file) {
    // The second element is the file's path inside the kit, so the prefix tells what kind of file
    // it is. Other kinds, such as fonts, are kept.
    return file.second.starts_with("references/") || file.second.starts_with("sounds/");
  });
  // Goes with the erase above: settings that still named sounds would point at files the kit no
  // longer carries.
  draft.settings.sounds.reset();
  for (const std::string& note : draft.notes) notes.push_back(note);

  const KitVersion written = TRY(library.write(draft, std::nullopt));
  KitDraftResult result;
  // Id, name and version are taken from the written manifest, so the result describes what the
  // library actually stored.
  result.kit = written.manifest.id;
  result.name = written.manifest.name;
  result.version = written.manifest.version;
  result.folder = project_folder::path_string(written.folder);
  result.colours = std::move(colours.tokens);
  // Still valid after the move above, which took only the tokens.
  result.frames = colours.frames;
  result.direction = direction_lines(direction);
  result.notes = std::move(notes);
  return result;
}

// The name appears once for the reader, and the kit value twice, the second time as the target for
// kit_edit. The heading names in the text need to stay in step with the sections the direction
// uses.
std::string agent_prompt(std::string_view name, std::string_view kit) {
  return fmt::format(
      "I drafted the brand kit \"{}\" ({}) from this project: its direction has only measured facts so far (the lines "
      "starting \"Measured:\"). Watch the project first: read the transcript and the timeline, and look at frames "
      "across it (frames, or a contact sheet). Then rewrite the direction in plain words, heading by heading (Pace, "
      "Cuts, Fillers, Graphics, B-roll, Music, Do, Don't), as a brief for whoever edits this channel's next video: "
      "keep the measured facts as they are and add what they mean (how tight, what to keep, the B-roll's look, the "
      "music's mood), and fill in Do and Don't from what you see. Pick up to three reference frames that show the "
      "look: write each with frame to a file, then add them. Save it all with kit_edit on kit {} (direction and "
      "references, one call), which asks me first. Don't change the project itself.",
      name, kit, kit);
}

namespace {

// Registered like a typed operation with the caller context ignored: drafting submits no project
// edit, so there is no author to record.
const operation_catalogue::Registrar kit_draft_operation(
    ServiceOperation::kitDraft,
    operation_catalogue::typed<KitDraftRequest>([](EngineService& service, const KitDraftRequest& request,
                                                   const CallContext&) { return kit_draft(service, request); }));

}  // namespace
}  // namespace kit_draft_ops
}  // namespace corvelin
