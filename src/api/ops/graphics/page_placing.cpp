/*
 * Puts a captured web page on the project's timeline as a single labelled edit. The entry point is
 * place_page: it moves the shot into the project, then builds a list of edit commands for the
 * media, the track, the page clip, an optional layout, an optional push-in, an optional highlight
 * and the page's facts, and applies them as one batch. The helpers work from a snapshot of the
 * project and append to that list instead of editing the project. Two files may be written before
 * the batch runs, the shot and the highlight's composition, so a refused batch must take both
 * back.
 */
#include "api/ops/graphics/page_placing.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "api/media_intake/import_media.h"
#include "api/ops/apply_ops.h"
#include "api/ops/graphics/graphics_ops.h"
#include "api/ops/visuals/visual_tracks.h"
#include "api/seams/media_jobs.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/session/project_session.h"
#include "core/commands/edit_command.h"
#include "core/composition/composition_reader.h"
#include "core/composition/composition_rewrite.h"
#include "core/composition/webkit_lint.h"
#include "core/dispatch/apply_on_copy.h"
#include "core/framing/camera_move_planner.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/ids/ids.h"
#include "core/json/json_value.h"
#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/kit/kit_tokens.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "core/model/video_properties.h"
#include "core/page_capture/highlight_boxes.h"
#include "core/page_capture/page_shot.h"
#include "core/text/unicode_text.h"
#include "core/time/date.h"
#include "media/graphics_cache/hyperframes_cli.h"

namespace corvelin::page_placing {

namespace fs = std::filesystem;
using page_capture::PageFacts;
using page_capture::PageShot;
using visuals::bad;

namespace {

ServiceError placing_failure(std::string message) {
  return ServiceError::create(ServiceErrorCode::internalError, std::move(message));
}

// Both spans are half-open, so touching is not overlapping: for a clip over 0 to 5 and a span
// starting at 5, max gives 5 and min gives 5, and 5 < 5 is false. A span of zero duration overlaps
// nothing.
bool overlapping(const Clip& clip, Time at, Time duration) {
  return std::max(clip.start, at) < std::min(end_of(clip), at + duration);
}

// The page's file inside the project until the batch is applied; removed when placing fails.
struct PlacedFile {
  fs::path path;
  // Set once the batch has been applied; until then each early return in place_page deletes the
  // file through the destructor.
  bool keep = false;
  explicit PlacedFile(fs::path moved) : path(std::move(moved)) {}
  // Copying is off because a second holder's destructor would delete the file while the first
  // still counts on it.
  PlacedFile(const PlacedFile&) = delete;
  PlacedFile& operator=(const PlacedFile&) = delete;
  ~PlacedFile() {
    if (keep) return;
    // The error code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    std::error_code ignored;
    fs::remove(path, ignored);
  }
};

// Merges three sources: what was asked, what the capturer saw, and what the intake measured. The
// result is both stored in the project's metadata and returned to the caller.
PageFacts facts_of(const page_capture::PageAsk& ask, const PageShot& shot, const MediaItem& item,
                   const std::string& colour) {
  PageFacts facts;
  facts.url = ask.url;
  // Recorded only when the page ended up at an address other than the one asked for; otherwise it
  // stays unset.
  if (!shot.final_url.empty() && shot.final_url != ask.url) facts.final_url = shot.final_url;
  facts.title = shot.title;
  facts.captured_at = Date::now().iso8601();
  facts.quote = ask.quote;
  facts.boxes = shot.boxes;
  // The intake's measured size wins over the capturer's. The crop, push-in focus and highlight in
  // place_page all divide or place boxes by these two values, so they must describe the stored
  // picture.
  facts.width = item.width.value_or(shot.width);
  facts.height = item.height.value_or(shot.height);
  facts.page_width = ask.width;
  facts.scale = 2.0;
  facts.top = shot.top;
  facts.page_height = shot.page_height;
  facts.banners_hidden = shot.banners_hidden;
  facts.full_page = ask.full_page;
  facts.login_wall = shot.login_wall;
  // A moving shot carries a scroll record; a still doesn't, and facts.scroll then stays empty.
  if (shot.scroll) {
    const page_capture::ScrollRecord& record = *shot.scroll;
    page_capture::ScrollFacts scroll;
    scroll.from = ask.scroll ? ask.scroll->from.text() : "top";
    scroll.heading = record.heading;
    scroll.colour = colour;
    // Two colours are kept: the one handed in by the caller, and the one carried by the scroll
    // request, which is empty when the request had no scroll part.
    scroll.colour_hex = ask.scroll ? ask.scroll->colour : "";
    scroll.capped = record.capped;
    scroll.centred = record.centred;
    scroll.hold = record.timing.hold;
    scroll.travel = record.timing.travel;
    scroll.frames = record.timing.frames;
    scroll.travel_frames = record.timing.travel_frames;
    scroll.mark_start = record.timing.mark_start;
    scroll.mark_end = record.timing.mark_end;
    scroll.start_y = record.start_y;
    scroll.end_y = record.end_y;
    facts.scroll = std::move(scroll);
  }
  return facts;
}

// The copy of the shot's file in the project's broll folder, under a name not taken yet.
Result<media_intake::StagedMedia, ServiceError> stage_shot(EngineService& service, const fs::path& file) {
  const project_folder::ProjectFolder& folder = service.session()->folder();
  seams::MediaJobs& jobs = *service.session()->jobs();
  const media_intake::IntakePlace place{folder, jobs, std::nullopt};
  auto staged = media_intake::stage(place, file.string(), MediaRole::broll);
  if (!staged) {
    // The capturer wrote something that is not a picture or movie: say so rather than the intake's wording.
    std::error_code error;
    // The message changes only if the file exists and can't be probed. A missing file, or a
    // readable one refused for another reason, keeps the intake's own error.
    if (fs::is_regular_file(file, error) && !jobs.probe(file, folder, "med_check", MediaRole::broll))
      return unexpected(placing_failure("The page's still didn't read."));
    return unexpected(std::move(staged.error()));
  }
  // The result must be a media item with a temporary copy, since it is the project's own copy that
  // gets moved into place and may later be deleted. Anything else is cleaned up and refused.
  auto* media = std::get_if<media_intake::StagedMedia>(&*staged);
  if (!media || !media->temporary) {
    media_intake::remove_temporaries({*staged});
    return unexpected(placing_failure("The page's still wasn't copied into the project."));
  }
  // The move works on a list, so the one item is wrapped and then read back from it afterwards,
  // with whatever the move changed in it. The pointer taken above is stale from here on.
  std::vector<media_intake::Staged> one{std::move(*staged)};
  TRY(media_intake::move_into_place(one, folder));
  return std::get<media_intake::StagedMedia>(std::move(one.front()));
}

}  // namespace

std::string still_name(std::string_view address, std::string_view date_text) {
  std::string_view host = address;
  if (const std::size_t scheme = host.find("://"); scheme != std::string_view::npos) host.remove_prefix(scheme + 3);
  // Cuts at the first path, query, port or fragment mark. This has to follow the removal of the
  // scheme, whose own colon would otherwise end the host at once.
  host = host.substr(0, host.find_first_of("/?:#"));
  while (host.size() >= 4 && host.substr(0, 4) == "www.") host.remove_prefix(4);
  std::string part;
  for (const char c : host) {
    if (c >= 'A' && c <= 'Z') {
      part += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      part += c;
    } else if (static_cast<unsigned char>(c) < 0x80 || (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      part += '-';  // one "-" per character: continuation bytes of a character already gave theirs
    }
  }
  // Hyphens at either end are dropped so they don't double up with those of the file name. A host
  // with no ASCII letters or digits becomes empty here and falls back to "page".
  const std::size_t first = part.find_first_not_of('-');
  part = first == std::string::npos ? std::string() : part.substr(first, part.find_last_not_of('-') - first + 1);
  if (part.empty()) part = "page";
  std::string digits;
  for (const char c : date_text)
    if (c >= '0' && c <= '9') digits += c;
  // With fewer than 14 digits there is no full date and time to split, so whatever digits exist
  // are used unbroken. Digits past the fourteenth, such as fractions of a second, are dropped.
  const std::string stamp = digits.size() >= 14 ? digits.substr(0, 8) + "-" + digits.substr(8, 6) : digits;
  return fmt::format("page-{}-{}.png", part, stamp);
}

// Returns the first unlocked track of this name that is free for the whole span. If each one is
// locked or busy, a further track with the same name is queued, so names may repeat and callers
// must go by the id. It looks at the snapshot, not at clips queued in the commands.
std::string track_named(const Project& project, std::string_view name, Time at, Time duration,
                        std::vector<EditCommand>& commands) {
  for (const Track& track : project.videoTracks) {
    if (track.name != name || track.locked) continue;
    if (std::none_of(track.clips.begin(), track.clips.end(),
                     [&](const Clip& clip) { return overlapping(clip, at, duration); }))
      return track.id;
  }
  // The id is made here rather than when the command runs, so later commands in the same batch can
  // insert into a track that doesn't exist yet.
  std::string id = ids::make("trk");
  commands.emplace_back(AddTrackArgs{TrackKind::video, std::string(name), std::nullopt, id, std::nullopt});
  return id;
}

// Keeps at most 60 code points, counted after decoding so that no character is cut in half.
// Control characters such as newlines turn into spaces, and a title that is blank after that
// becomes "Page".
std::string clip_name(std::string_view title) {
  const std::string text = utf8::lossy(title);
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size() && count < 60; ++count) {
    char32_t c = utf8::decode_next(text, i);
    if (c < 0x20 || c == 0x7F) c = U' ';
    utf8::append(out, c);
  }
  if (trim_whitespace_and_newlines(out).empty()) return "Page";
  return out;
}

// Builds the highlight's clip and writes its composition file, but adds nothing to the project.
// The caller inserts the clip, and owns the stored file: it must discard it if the insert doesn't
// go through.
Result<HighlightClip, ServiceError> highlight_clip(const project_folder::ProjectFolder& folder,
                                                   const page_capture::HighlightPlacement& placement,
                                                   std::string_view colour, const std::string& page_clip_id, Time at,
                                                   Time duration) {
  const graphic_templates::GraphicTemplate* found = packs::graphic("highlight");
  if (!found) return unexpected(placing_failure("The Highlight template is missing."));
  const graphic_templates::GraphicTemplate& t = *found;

  Array lines;
  for (const std::string& line : placement.line_items()) lines.emplace_back(line);
  Object given;
  given.set("lines", Json(std::move(lines)));
  given.set("colour", Json(std::string(colour)));
  auto checked = t.check_fields(given);
  if (!checked) return unexpected(bad(std::move(checked.error())));
  // Layers the settings: the template's defaults first, then the checked fields over them. The two
  // keys set last tie the highlight to the page clip and its box, and are added after the check
  // rather than passed through it.
  std::map<std::string, ParamValue> settings = t.props;
  for (auto& [key, value] : *checked) settings.insert_or_assign(key, std::move(value));
  settings.insert_or_assign("on", ParamValue::string(page_clip_id));
  settings.insert_or_assign("onBox", ParamValue::string(page_capture::box_text(placement.frame)));

  // Duration and size are written into the text before it is linted, parsed and stored, so all
  // three see the composition that will be drawn. The casts drop any fraction of a pixel.
  std::string text = composition::with_duration(t.composition, duration.seconds());
  text = composition::with_size(text, static_cast<std::int64_t>(placement.frame.width),
                                static_cast<std::int64_t>(placement.frame.height));
  // What the web view would draw wrong is refused, unless the outside renderer is here to draw it instead.
  if (const std::optional<std::string> finding = composition::webkit_lint(text);
      finding && !graphics_cache::hyperframes_graphic::cli().found())
    return unexpected(placing_failure(fmt::format("highlight: {}", *finding)));
  auto parsed = composition::parse_composition(text);
  if (!parsed) return unexpected(placing_failure(fmt::format("highlight: {}", parsed.error())));

  // One id serves both the stored file and the clip, so it has to be made before storing. Storing
  // comes after the last check that can refuse the text, which leaves no file behind for a
  // rejected one.
  const std::string clip_id = ids::make("clip");
  visuals::Stored stored = TRY(visuals::store(folder, clip_id, text));
  Clip clip = Clip::create(
      ClipContent::graphic(graphics::template_graphic(t, std::move(settings), stored.relative_path, *parsed)), at,
      duration);
  clip.id = clip_id;
  clip.name = t.name;
  return HighlightClip{std::move(clip), std::move(stored)};
}

// Turns the shot's outcome into sentences for the user, in a fixed order with the push-in's note
// first. An uneventful shot gives an empty list.
std::vector<std::string> notes(const PageShot& shot, const std::optional<std::string>& push_note, bool quoted) {
  std::vector<std::string> out;
  if (push_note) out.push_back(*push_note);
  if (!shot.settled)
    out.push_back("The page hadn't settled after 20 s (something kept loading), so it was shot as it was.");
  if (shot.banners_hidden > 0) {
    out.push_back(fmt::format("Hid {} cookie or consent banner{} (nothing was accepted).", shot.banners_hidden,
                              shot.banners_hidden == 1 ? "" : "s"));
  }
  if (shot.matches > 1)
    out.push_back(fmt::format("The quote is on the page {} times; the first is marked.", shot.matches));
  // The same threshold sets result.loose in place_page; change both together.
  if (shot.fold >= 2)
    out.push_back("The quote matched only comparing letters and digits (its punctuation differs on the page).");
  if (shot.login_wall) out.push_back(*shot.login_wall);
  // Stills and scrolls report being cut short differently, and each has its own capped flag. The
  // 4000 and the 6 in these messages are written here, not read from the shot, so they must follow
  // any change to the capture limits.
  if (!shot.scroll) {
    if (shot.capped) {
      out.push_back(fmt::format("The page is {} px tall; {} px of it were shot{}.",
                                display_double_text(shot.page_height), display_double_text(4000),
                                quoted ? ", around the quote" : ", from the top"));
    }
  } else {
    const page_capture::ScrollRecord& scroll = *shot.scroll;
    if (scroll.capped) {
      out.push_back(fmt::format("The page is long: the scroll starts {} viewports above the quote, not at {}.", 6,
                                scroll.heading ? "the heading" : "the top"));
    }
    if (scroll.from_top) out.push_back("There's no heading above the quote, so the scroll starts at the top.");
    if (!scroll.centred)
      out.push_back("The quote is near the page's end, so it's held as far down as the page goes, not centred.");
  }
  return out;
}

// The order matters: the file is staged first because the media item comes from it, commands are
// queued so that each finds what it refers to, and the project changes in one apply at the end.
// The snapshot and revision must belong together.
Result<PageCaptureResult, ServiceError> place_page(EngineService& service, const PageCaptureRequest& request,
                                                   const CallContext& caller, const Project& snapshot,
                                                   std::int64_t revision, const page_capture::PageAsk& ask,
                                                   const PageShot& shot, const std::string& colour,
                                                   const LayoutPresetEntry* preset, Time at, Time duration) {
  media_intake::StagedMedia staged = TRY(stage_shot(service, ask.path));
  // From here each failing return removes the moved file, until keep is set.
  PlacedFile placed{staged.path};
  MediaItem item = std::move(staged.item);
  const PageFacts facts = facts_of(ask, shot, item, colour);
  const project_folder::ProjectFolder& folder = service.session()->folder();

  std::vector<EditCommand> commands;
  // Goes first, as the page clip refers to this media item. The item is copied because its id and
  // path are still needed for the facts and the result.
  commands.emplace_back(AddMediaArgs{item});
  std::string track_id;
  std::string track_name = "B-roll";
  if (preset) {
    track_id = TRY(visuals::layout_visual_track(snapshot, at, duration, commands));
    track_name = snapshot.look ? snapshot.look->visual_track_name() : "Visuals";
  } else {
    track_id = track_named(snapshot, track_name, at, duration, commands);
  }

  Clip page = Clip::create(ClipContent::media(item.id), at, duration);
  page.id = ids::make("clip");
  page.name = clip_name(shot.title);
  const std::optional<Rect> bounds = page_capture::union_of(shot.boxes);
  // Only a full-page still is cropped towards the quote. A scroll is left whole, and the clip gets
  // no video properties if no crop is offered.
  if (ask.full_page && !shot.scroll) {
    // Both sides are raised to at least 1, so a zero height can't divide by zero. A 1920 by 1080
    // project gives about 1.78.
    const double ratio = static_cast<double>(std::max<std::int64_t>(snapshot.settings.width, 1)) /
                         static_cast<double>(std::max<std::int64_t>(snapshot.settings.height, 1));
    if (const std::optional<Crop> crop = page_capture::framing_crop(bounds, static_cast<double>(facts.width),
                                                                    static_cast<double>(facts.height), ratio)) {
      VideoProperties video;
      video.transform = Transform::defaults();
      video.crop = *crop;
      video.opacity = 1;
      page.video = std::move(video);
    }
  }
  // Copied before the clip is moved into its command; the push-in, the highlight, the link and the
  // result all need it.
  const std::string page_id = page.id;
  commands.emplace_back(InsertClipArgs{track_id, std::move(page), InsertMode::place});
  if (preset)
    commands.emplace_back(ApplyLayoutPresetArgs{preset->id, TimeRange{at, duration}, std::nullopt, std::nullopt});

  std::optional<std::string> push_note;
  // The push-in is on unless the request turns it off, and a scroll gets none since it already
  // moves.
  if (!shot.scroll && request.push.value_or(true)) {
    // The planner needs a project in which the page clip exists, so the commands queued so far are
    // run on a copy. If that fails, the real batch would too, and placing stops here.
    auto tried = apply_on_copy(snapshot, commands, EditContext::defaults());
    if (!tried) return unexpected(bad(tried.error().error.to_string()));
    const KitPace pace = kit_pace(Tokens::for_project(snapshot.metadata, folder.folder()));
    std::optional<Point> focus;
    if (bounds) {
      // The centre of the marked area as a fraction of the picture: a box at x 400, 200 wide, in a
      // picture 2000 wide gives 500 / 2000 = 0.25. Without boxes the focus stays empty and the
      // planner is told of none.
      focus = Point{(bounds->x + bounds->width / 2) / std::max<double>(static_cast<double>(facts.width), 1),
                    (bounds->y + bounds->height / 2) / std::max<double>(static_cast<double>(facts.height), 1)};
    }
    CameraMoveAsk move;
    move.strength = 30;
    move.move = CameraMoveKind::push;
    auto planned = camera_moves::plan_on_picture(tried->project, page_id, move, focus, pace.ease, pace.speed);
    // An impossible push-in doesn't stop the page from being placed; the reason goes into the
    // notes.
    if (!planned) {
      push_note = fmt::format("No push-in: {}", planned.error());
    } else {
      for (EditCommand& command : planned->commands) commands.push_back(std::move(command));
    }
  }

  std::optional<HighlightClip> highlight;
  // A still needs a separate clip to mark the quote. If the boxes give no placement, the page is
  // placed without a highlight and no error is raised.
  if (request.highlight && ask.quote && !shot.scroll) {
    if (const auto placement = page_capture::HighlightPlacement::over(shot.boxes, static_cast<double>(facts.width),
                                                                      static_cast<double>(facts.height))) {
      const std::string highlights = track_named(snapshot, "Highlights", at, duration, commands);
      highlight = TRY(highlight_clip(folder, *placement, colour, page_id, at, duration));
      commands.emplace_back(InsertClipArgs{highlights, highlight->clip, InsertMode::place});
      // Linking comes after both inserts, since it names both clips.
      commands.emplace_back(LinkArgs{{page_id, highlight->clip.id}});
    }
  }

  JSONObject metadata;
  // The facts are stored as JSON text, not as a nested object, under a key made from the media
  // item's id, so each captured page has its own entry.
  metadata.set(PageFacts::metadata_key(item.id), JSONValue(to_compact(to_json(facts))));
  JSONObject patch;
  patch.set("metadata", JSONValue(std::move(metadata)));
  commands.emplace_back(UpdateProjectArgs{JSONValue(std::move(patch))});

  ApplyRequest batch;
  batch.commands = std::move(commands);
  batch.label = request.label.value_or(shot.scroll ? "Add Page Scroll" : "Add Page Capture");
  batch.author = request.author;
  // The commands were worked out from the snapshot, so the batch carries the revision they rest
  // on.
  batch.expectedRevision = revision;
  auto applied = apply_ops::apply(service, batch, caller.author);
  if (!applied) {
    // The highlight's file isn't covered by the guard on the page's file, so it is discarded by
    // hand.
    if (highlight) highlight->stored.discard();
    return unexpected(std::move(applied.error()));
  }
  placed.keep = true;

  PageCaptureResult result;
  result.applied = std::move(*applied);
  result.mediaID = item.id;
  result.path = item.path;
  result.clipID = page_id;
  result.track = track_name;
  if (preset) result.layout = preset->name;
  if (highlight) result.highlightClipID = highlight->clip.id;
  result.page = facts;
  // Clamped before the cast because a negative count would wrap round to a huge unsigned number.
  result.found = static_cast<std::uint64_t>(std::max<std::int64_t>(shot.matches, 0));
  result.loose = shot.fold >= 2;
  result.settled = shot.settled;
  result.capped = shot.scroll ? shot.scroll->capped : shot.capped;
  result.notes = notes(shot, push_note, ask.quote.has_value());
  return result;
}

}  // namespace corvelin::page_placing
