/*
 * Turns a request to change a placed template graphic into edit commands and applies them as one
 * batch. The request is decoded from JSON, then each part is compared with what the clip holds
 * now; only differences enter a single property patch, and a new length becomes a separate trim.
 * Alongside the patch runs a list of short phrases from which the batch's label is chosen.
 * Building works on one project snapshot, and the batch carries that snapshot's revision, so the
 * commands are tied to the state they were computed from.
 */
#include "api/ops/graphics/graphic_updates.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/codecs/time_text.h"
#include "api/ops/graphics/template_library.h"
#include "api/ops/visuals/frame_grid.h"
#include "api/ops/visuals/visual_store.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/commands/edit_command.h"
#include "core/coordinator/project_coordinator.h"
#include "core/graphic_templates/field_checks.h"
#include "core/json/json_value.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "core/section_card/section_card_props.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin {

using graphic_templates::FieldValue;
using graphic_templates::GraphicTemplate;
using graphic_templates::MotionChoice;
using graphic_templates::StyleSlot;

namespace {

// A missing key and an explicit null both succeed with no value; anything else that isn't an
// object is an error. An empty object does give a value, which update_commands then loops over
// without effect. The object is copied, so the request doesn't depend on the parsed JSON staying
// alive.
Result<std::optional<Object>, DecodeError> object_of_values(const Obj& o, std::string_view key) {
  const Json* raw = o.raw(key);
  if (!raw || raw->is_null()) return std::optional<Object>{};
  const Object* object = raw->as_object();
  if (!object) return unexpected(DecodeError::create(fmt::format("{}: expected an object of values by name", key)));
  return std::optional<Object>(*object);
}

}  // namespace

Result<UpdateGraphicRequest, DecodeError> JsonCodec<UpdateGraphicRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  UpdateGraphicRequest request;
  request.clip = TRY(o.req<std::string>("clip"));
  request.fields = TRY(object_of_values(o, "fields"));
  request.style = TRY(object_of_values(o, "style"));
  request.motionIn = TRY(o.opt<std::string>("motionIn"));
  request.motionOut = TRY(o.opt<std::string>("motionOut"));
  // Kept as raw JSON because null has a meaning of its own here: it sends the speed back to the
  // kit, while a missing key leaves it alone. update_commands sorts out numbers, text and null.
  if (const Json* speed = o.raw("speed")) request.speed = *speed;
  request.length = TRY(time_text::decode_time(o, "length"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

namespace graphics {
namespace {

using visuals::bad;
using visuals::frame_length;
using visuals::to_frames;

// Empty or blank text counts as "kit", as does any mix of upper and lower case, so clearing an
// input and typing the word do the same.
bool means_kit(std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  return trimmed.empty() || equals_ignoring_ascii_case(trimmed, "kit");
}

// "Heading font" as "Heading Font".
std::string title_case(std::string_view text) {
  // Only ASCII letters are raised and only a space starts a new word, so bytes of multi-byte UTF-8
  // characters pass through unchanged.
  std::string out(text);
  bool start = true;
  for (char& c : out) {
    if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    start = c == ' ';
  }
  return out;
}

const Track* track_holding(const Project& project, const std::string& clip_id) {
  return project.track_containing_clip(clip_id);
}

// A property that isn't text reads as absent, so the caller treats it like a motion that follows
// the kit.
std::optional<std::string> stored_word(const std::map<std::string, ParamValue>& props, const std::string& key) {
  const auto found = props.find(key);
  if (found == props.end()) return std::nullopt;
  if (const std::string* text = found->second.as_string()) return *text;
  return std::nullopt;
}

}  // namespace

// Each step that fails ends in the same empty answer, so a caller that needs to tell a missing
// clip from a clip of another kind must look the clip up itself. The clip pointer points into the
// project passed in and must not outlive it.
std::optional<std::pair<const Clip*, const GraphicTemplate*>> placed_template(const Project& project,
                                                                              const std::string& clip_id) {
  const Clip* clip = project.clip(clip_id);
  if (!clip) return std::nullopt;
  const auto* graphic = std::get_if<GraphicContent>(&clip->content.value);
  if (!graphic) return std::nullopt;
  const std::optional<std::string> name = composition::VisualSource::template_name(*graphic);
  if (!name) return std::nullopt;
  const GraphicTemplate* found = templates::find(*name);
  if (!found) return std::nullopt;
  return std::pair{clip, found};
}

// Every section works alike: check the value, find what is stored now, skip if they agree,
// otherwise add to the patch and to the label phrases. The first bad value returns an error and
// drops everything gathered so far, so a request is never half accepted.
Result<GraphicChange, ServiceError> update_commands(const Project& project, const UpdateGraphicRequest& request) {
  const auto placed = placed_template(project, request.clip);
  if (!placed) {
    // The lookup above gives one empty answer for both cases; asking for the clip again separates
    // a clip of another kind from an ID that doesn't exist.
    if (project.clip(request.clip)) {
      return unexpected(bad(fmt::format(
          "{} isn't a graphic from a template; change a HyperFrames visual with visuals_update.", request.clip)));
    }
    return unexpected(
        ServiceError::create(ServiceErrorCode::notFound, fmt::format("There's no clip {}.", request.clip)));
  }
  const Clip& clip = *placed->first;
  const GraphicTemplate& t = *placed->second;
  const std::string name = to_lower(t.name);
  const Track* track = track_holding(project, clip.id);
  // Checked before any value is looked at, so a locked track refuses even a request that would
  // change nothing.
  if (track && track->locked) {
    return unexpected(
        bad(fmt::format("The {} track is locked, so the {} can't change. Unlock it first.", track->name, name)));
  }
  const std::map<std::string, ParamValue>& props = std::get<GraphicContent>(clip.content.value).props;
  JSONObject patch;
  std::vector<std::string> pieces;

  if (request.fields) {
    for (const auto& member : *request.fields) {
      const auto* field = t.field(member.key);
      if (!field) {
        std::vector<std::string_view> ids;
        for (const auto& f : t.fields) ids.push_back(f.id);
        return unexpected(
            bad(fmt::format("The {} has no field {}. Its fields are {}.", name, member.key, fmt::join(ids, ", "))));
      }
      // A null keeps this starting value, which makes it a reset to the template's default.
      // Sending the default itself leads to the same null in the patch below.
      FieldValue wanted = field->default_value;
      if (!member.value.is_null()) {
        auto checked = graphic_templates::check(*field, member.value);
        if (!checked) return unexpected(bad(std::move(checked.error())));
        wanted = std::move(*checked);
      }
      const std::optional<FieldValue> current = t.field_value(field->id, props);
      if (current && *current == wanted) continue;
      patch.set(field->id, wanted == field->default_value ? JSONValue(nullptr)
                                                          : JSONValue::from(graphic_templates::param(wanted)));
      pieces.push_back(fmt::format("Change {}", field->label));
    }
  }

  if (request.style) {
    for (const auto& member : *request.style) {
      const std::optional<StyleSlot> slot = from_word<StyleSlot>(member.key);
      if (!slot) {
        return unexpected(bad(fmt::format(
            "There's no style {}. A template's style is accent, surface, text, background, heading or body.",
            member.key)));
      }
      const std::string title(graphic_templates::title(*slot));
      // A slot can be a valid word and still not be drawn by this template. That gets its own
      // refusal naming the slots it does draw, since a stored value would have no visible effect.
      if (std::find(t.style.begin(), t.style.end(), *slot) == t.style.end()) {
        std::vector<std::string_view> words;
        for (StyleSlot s : t.style) words.push_back(word_of(s));
        return unexpected(
            bad(fmt::format("The {} draws no {}; its style is {}.", name, to_lower(title), fmt::join(words, ", "))));
      }
      const bool colour = graphic_templates::takes_colour(*slot);
      // Stays empty when the slot is to follow the kit, which null, blank text and "kit" all ask
      // for.
      std::optional<std::string> wanted;
      if (member.value.is_null()) {
        // follows the kit
      } else if (const auto* text = member.value.as_string()) {
        if (!means_kit(*text)) {
          auto checked = graphic_templates::check(*slot, *text);
          if (!checked) return unexpected(bad(std::move(checked.error())));
          wanted = std::move(*checked);
        }
      } else {
        return unexpected(
            bad(fmt::format("{} takes {}, or kit.", title, colour ? "a colour like #2255DD" : "a font family's name")));
      }
      const std::optional<std::string> current = GraphicTemplate::style_value(props, *slot);
      // No change when both sides follow the kit or both hold the same text. Asking for the kit
      // where there is no override therefore adds neither a patch entry nor a label phrase.
      if ((!wanted && !current) || (wanted && current && *wanted == *current)) continue;
      const std::string key(graphic_templates::parameter_key(*slot));
      patch.set(key, wanted ? JSONValue(*wanted) : JSONValue(nullptr));
      if (wanted) {
        pieces.push_back("Change " + title_case(title));
      } else {
        pieces.push_back(colour ? "Use Kit Colour" : "Use Kit Font");
      }
    }
  }

  const bool follows_kit = KitRef::of(project.metadata).has_value();
  bool kit_motion = false;
  // Both moves run through one body; given points at the request's optional, so *given is the
  // optional and **given its text.
  for (const auto& [given, key, side] :
       {std::tuple{&request.motionIn, "motion.in", "in"}, std::tuple{&request.motionOut, "motion.out", "out"}}) {
    if (!*given) continue;
    const std::optional<std::string> current = stored_word(props, key);
    std::optional<std::string> wanted;
    if (!means_kit(**given)) {
      const std::optional<MotionChoice> choice = graphic_templates::motion_choice_from_raw(**given);
      if (!choice || std::find(t.motion.begin(), t.motion.end(), *choice) == t.motion.end()) {
        std::vector<std::string_view> words;
        for (MotionChoice m : t.motion) words.push_back(word_of(m));
        return unexpected(bad(fmt::format("The {}'s motion {} is one of {}, or kit; \"{}\" isn't.", name, side,
                                          fmt::join(words, ", "), **given)));
      }
      // Without a kit, the template's own motion is what an absent key already means, so the word
      // isn't stored. With a kit the same choice must be written out, or the graphic would take
      // the kit's motion.
      if (!(*choice == MotionChoice::own && !follows_kit)) wanted = std::string(word_of(*choice));
    }
    if ((!wanted && !current) || (wanted && current && *wanted == *current)) continue;
    patch.set(key, wanted ? JSONValue(*wanted) : JSONValue(nullptr));
    if (follows_kit && !wanted) {
      kit_motion = true;
    } else {
      pieces.push_back("Change Motion");
    }
  }
  // If one side returns to the kit while the other gets a motion of its own, "Change Motion"
  // covers both. The kit phrase is used only when no such phrase is there.
  if (kit_motion && std::find(pieces.begin(), pieces.end(), "Change Motion") == pieces.end())
    pieces.push_back("Use Kit Motion");

  if (request.speed) {
    const Json& given = *request.speed;
    std::optional<double> wanted;
    bool kit = given.is_null();
    if (const auto* text = given.as_string()) {
      if (means_kit(*text)) {
        kit = true;
      } else {
        std::string_view number = trim_whitespace_and_newlines(*text);
        // Accepts a trailing x or multiplication sign, so "1.5x" and "1.5 x" both give 1.5; the
        // trim after the loop removes the space left in the second. The sign takes more than one
        // byte in UTF-8, hence the suffix length taken from the literal.
        while (true) {
          if (number.ends_with("x")) {
            number.remove_suffix(1);
          } else if (number.ends_with("\u00d7")) {
            number.remove_suffix(std::string_view("\u00d7").size());
          } else {
            break;
          }
        }
        wanted = graphic_templates::finite_decimal(trim_whitespace_and_newlines(number));
      }
    } else if (const Num* n = given.as_num()) {
      wanted = n->as_f64();
      if (wanted && !std::isfinite(*wanted)) wanted.reset();
    }
    // Reached by true, by an object, by text that isn't a number and by a number that isn't
    // finite.
    if (!kit && !wanted) return unexpected(bad("Speed takes a number from 0.5 to 2, or kit."));
    if (wanted) {
      // The range is tested before rounding: 2.004 is refused although it would round to 2. An
      // accepted 1.234 becomes 1.23, and it is the rounded value that is compared with the stored
      // one and written.
      if (*wanted < 0.5 || *wanted > 2) {
        return unexpected(bad(fmt::format("Speed takes 0.5 to 2 (as the kit's motion speed does); {} is outside it.",
                                          section_card::number(*wanted))));
      }
      wanted = std::round(*wanted * 100) / 100;
    }
    const std::optional<double> current = GraphicTemplate::speed_value(props);
    if (!((!wanted && !current) || (wanted && current && *wanted == *current))) {
      patch.set("motion.speed", wanted ? JSONValue(*wanted) : JSONValue(nullptr));
      pieces.push_back("Change Speed");
    }
  }

  GraphicChange change;
  // All property changes travel in one command, nested as content, graphic, props to match the
  // clip's structure. With nothing to patch there is no command, which is how update_graphic
  // detects a request without effect.
  if (!patch.empty()) {
    JSONObject graphic;
    graphic.set("props", JSONValue(std::move(patch)));
    JSONObject content;
    content.set("graphic", JSONValue(std::move(graphic)));
    JSONObject clip_patch;
    clip_patch.set("content", JSONValue(std::move(content)));
    change.commands.emplace_back(UpdateClipArgs{clip.id, JSONValue(std::move(clip_patch))});
  }

  if (request.length) {
    const std::int64_t frame = frame_length(project);
    // Snapped to whole frames first, so the minimum and the current duration are both compared
    // with the length the clip would really get. The small allowance keeps a length equal to the
    // minimum from failing on floating-point error.
    const Time length = to_frames(*request.length, frame);
    if (t.min_length > length.seconds() + 0.000001) {
      return unexpected(bad(fmt::format("The {} reads at {} s or longer: its moves in and out need that.", name,
                                        shortest_double_text(Time::from_seconds(t.min_length).seconds()))));
    }
    if (length != clip.duration) {
      const Time end = clip.start + length;
      bool blocked = false;
      std::optional<Time> next;
      if (track) {
        for (const Clip& other : track->clips) {
          if (other.id == clip.id) continue;
          // The overlap is the earlier end minus the later start; clips that only touch give zero
          // and don't block. With this clip at 10 s and a wanted length of 8 s, a neighbour at 15
          // to 20 s gives 18 - 15 = 3 s, so the change is refused and the message offers at most 5
          // s.
          if (std::min(end, other.start + other.duration) - std::max(clip.start, other.start) > Time{0}) blocked = true;
          if (other.start >= clip.start && (!next || other.start < *next)) next = other.start;
        }
      }
      if (blocked) {
        if (next) {
          // The available length is rounded down, so the figure offered is not more than the room
          // there is: 5.128 s is shown as 5.12.
          return unexpected(
              bad(fmt::format("The next clip on {} starts at {} s, so the {} can be at most {} s long here.",
                              track->name, section_card::number(std::round(next->seconds() * 100) / 100), name,
                              section_card::number(std::floor((*next - clip.start).seconds() * 100) / 100))));
        }
        return unexpected(bad(fmt::format("Something on {} is in the way of a longer {}.", track->name, name)));
      }
      // The trim takes the new end as a timeline position, not a length; the clip's start stays
      // where it is.
      change.commands.emplace_back(TrimArgs{clip.id, ClipEdge::end, end, false, false});
      pieces.push_back("Change Length");
    }
  }

  // This merges only neighbouring repeats, such as both moves changing or two colours in a row
  // returning to the kit. One phrase left becomes the label; several, or none, give the general
  // label with the template's name.
  pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
  if (request.label) {
    change.label = *request.label;
  } else if (pieces.size() == 1) {
    change.label = pieces.front();
  } else {
    change.label = fmt::format("Change {}", t.name);
  }
  return change;
}

Result<VisualResult, ServiceError> update_graphic(EngineService& service, const UpdateGraphicRequest& request,
                                                  const CallContext& caller) {
  // The snapshot is held for the whole function because the project reference handed to
  // update_commands comes from it.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));
  GraphicChange change = TRY(update_commands(*snapshot.project, request));
  // Refused instead of applying an empty batch, so a call without effect can't pass for an edit.
  if (change.commands.empty())
    return unexpected(bad(fmt::format("Nothing changes: {} already has those values.", request.clip)));
  ApplyRequest batch;
  batch.commands = std::move(change.commands);
  batch.label = change.label;
  batch.author = request.author;
  // The revision the commands were built on, not the caller's, which may be absent and was already
  // checked above. An edit that lands in between then shows up as a mismatch.
  batch.expectedRevision = snapshot.revision;
  ApplyResult applied = TRY(apply_ops::apply(service, batch, caller.author));
  std::vector<std::string> notes = std::move(change.notes);
  // The warnings are copied before applied is moved into the answer; the other way round they
  // would be read from a moved-from object.
  notes.insert(notes.end(), applied.warnings.begin(), applied.warnings.end());
  return visuals::visual_result(service, request.clip, std::move(applied), std::move(notes));
}

}  // namespace graphics

namespace {

// A namespace-scope object: its constructor registers the handler during static initialisation,
// and no other code here refers to it.
const operation_catalogue::Registrar update_graphic_operation(
    ServiceOperation::updateGraphic,
    operation_catalogue::typed<UpdateGraphicRequest>([](EngineService& service, const UpdateGraphicRequest& request,
                                                        const CallContext& caller) {
      return graphics::update_graphic(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
