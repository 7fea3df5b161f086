/*
 * Assembles the JSON Schema of an edit batch by walking down from document() to batch(), to the
 * batch's members, to one alternative per catalogue command. The named definitions come from an
 * array of name and function pairs that is run once and then copied whole into each batch schema.
 * A second array holds models that stay out of that copy and are reached through patch_models().
 * The three accessors hand out references to tables that live as long as the process, while the
 * schema functions return fresh values the caller owns.
 */
#include "api/schema/command_schema.h"

#include <array>
#include <string_view>
#include <utility>

#include "api/schema/definitions_canvas.h"
#include "api/schema/definitions_clip.h"
#include "api/schema/definitions_look.h"
#include "api/schema/definitions_media.h"
#include "api/schema/definitions_shapes.h"
#include "api/schema/definitions_text.h"
#include "api/schema/patch_models.h"
#include "api/schema/schema_builder.h"

namespace corvelin::command_schema {

namespace {

// A name and a plain function pointer, so the arrays below can be constexpr: no schema is built
// until built() calls the pointer.
struct Builder {
  std::string_view name;
  JSONValue (*build)();
};

// Only "type" is required here. The field list is a function of its own, apart from the closed
// object wrapped round it.
JSONValue transition() { return S::object(transition_fields(), {"type"}, std::nullopt, Closed::yes); }

// clang-format off
constexpr std::array kDefinitions = {
    Builder{"AudioProperties", audio_properties},
    Builder{"CanvasBackdrop", canvas_backdrop},
    Builder{"CanvasStyle", canvas_style},
    Builder{"ClickRipples", click_ripples},
    Builder{"Clip", clip},
    Builder{"ClipContent", clip_content},
    Builder{"Color", rgba},
    Builder{"Crop", crop},
    Builder{"Cutout", cutout},
    Builder{"Effect", effect},
    Builder{"FormatOverride", format_override},
    Builder{"FrameRate", frame_rate},
    Builder{"GraphicContent", graphic_content},
    Builder{"ItemFraming", item_framing},
    Builder{"Keyframe", keyframe},
    Builder{"LayoutArrangement", layout_arrangement},
    Builder{"LayoutBubble", layout_bubble},
    Builder{"LayoutFrame", layout_frame},
    Builder{"LayoutTransition", layout_transition},
    Builder{"Marker", marker},
    Builder{"Mask", mask},
    Builder{"MediaItem", media_item},
    Builder{"ParamValue", param_value},
    Builder{"Point", point},
    Builder{"PointerSource", pointer_source},
    Builder{"PointerStyle", pointer_style},
    Builder{"Rect", rect},
    Builder{"SpokenWords", spoken_words},
    Builder{"Template", template_schema},
    Builder{"TemplateClip", template_clip},
    Builder{"TextContent", text_content},
    Builder{"TextStyle", text_style},
    Builder{"TimeRange", time_range},
    Builder{"TimedWord", timed_word},
    Builder{"Transform", transform},
    Builder{"Transition", transition},
    Builder{"VideoProperties", video_properties},
    Builder{"VoiceChain", voice_chain},
    Builder{"VoiceStep", voice_step},
};

// Kept apart from kDefinitions because batch() copies that whole table into "$defs"; a model moved
// there would be served.
constexpr std::array kPatchModels = {
    Builder{"Project", project_header},
    Builder{"ProjectSettings", project_settings},
    Builder{"Track", track},
    Builder{"TransitionPatch", transition_patch},
};
// clang-format on

template <std::size_t N>
JSONObject built(const std::array<Builder, N>& builders) {
  // Runs each builder once, in array order. The finished table is ordered by key, not by
  // insertion.
  JSONObject table;
  for (const Builder& b : builders) table.set(std::string(b.name), b.build());
  return table;
}

constexpr std::string_view kDialect = "https://json-schema.org/draft/2020-12/schema";

}  // namespace

const std::vector<Entry>& entries() {
  // A local static is initialised by the first caller while concurrent callers wait, so no lock is
  // needed here.
  static const std::vector<Entry> table = make_entries();
  return table;
}

const JSONObject& definitions() {
  // No builder in kDefinitions may call definitions() itself, because re-entering a static's
  // initialisation is undefined behaviour. Builders point at each other with "$ref" instead.
  static const JSONObject table = built(kDefinitions);
  return table;
}

const JSONObject& patch_models() {
  static const JSONObject table = built(kPatchModels);
  return table;
}

JSONObject batch_properties() {
  JSONObject p;
  p.set("label", S::typed("string",
                          "Shown in the undo menu and activity feed, like \"Tightened 14 pauses in section 4\". "
                          "Defaults to a summary of the commands."));
  p.set("author", S::typed("string", "Who made the edit, like \"claude\". Defaults to the connecting agent's name."));
  p.set("commands", S::array(edit_command(), "Edit commands, applied in order. If any fails, none are applied."));
  p.set("expectedRevision", S::typed("integer",
                                     "Refuse the batch unless the project is at this revision (from status or "
                                     "timeline), so you never edit a timeline that changed under you."));
  p.set("idempotencyKey",
        S::typed("string", "Retrying with the same key returns the first result instead of applying the batch twice."));
  p.set("dryRun",
        S::typed("boolean", "Check the batch on a copy and report what it would do, without changing anything."));
  return p;
}

JSONValue edit_command() {
  JSONArray alternatives;
  alternatives.reserve(entries().size());
  // Keeps catalogue order, so the position of an alternative equals the position of its entry.
  for (const Entry& entry : entries()) alternatives.push_back(command_schema(entry));
  return S::one_of(std::move(alternatives),
                   "One edit command: an object with a single key naming the command, for example {\"blade\": "
                   "{\"at\": 12.5}}. Times are seconds.");
}

JSONValue command_schema(const Entry& entry) {
  // The entry's schema describes the arguments only; this wraps it under the name, so blade's
  // {"at": 12.5} is accepted as {"blade": {"at": 12.5}}.
  return one_key(std::string(raw(entry.case_)), entry.schema, entry.description);
}

JSONValue batch() {
  JSONValue out = S::object(batch_properties().take_members(), {"commands"}, "An edit batch.", Closed::yes);
  // The shared table is const, so this stores a copy and later changes to the result leave the
  // table alone.
  if (JSONObject* object = out.as_object()) object->set("$defs", definitions());
  return out;
}

JSONValue document() {
  JSONValue out = batch();
  if (JSONObject* object = out.as_object()) {
    // Set here and not in batch(), so a caller embedding the batch schema gets neither "$schema"
    // nor "title".
    object->set("$schema", kDialect);
    object->set("title", "nimbrello EditBatch");
  }
  return out;
}

}  // namespace corvelin::command_schema
