/*
 * Compares a project with a kit version part by part and turns the differences into edit commands
 * and readable lines, leaving the project itself untouched. apply_plan takes the look first, then
 * captions, caption font tags, voice chains, export presets, the kit link and the graphics
 * overrides, and the helpers append to the same list of lines, so the lines follow that order. The
 * caption restyle is computed on a copy that already has the look; the other parts compare with
 * the project as given. graphics_override_plan stands apart: it changes one token of a project
 * that already has a kit link, and stores it through metadata_patch as apply_plan does.
 */
#include "api/kits/kit_apply_plan.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <span>

#include "api/captions/caption_style.h"
#include "api/kits/kit_description.h"
#include "api/kits/kit_draft_from_project.h"
#include "api/kits/kit_pin.h"
#include "api/kits/kit_sounds.h"
#include "api/kits/kits.h"
#include "core/dispatch/apply_on_copy.h"
#include "core/json/json_value.h"
#include "core/json/number_text.h"
#include "core/kit/graphics_tokens.h"
#include "core/kit/kit_tokens.h"
#include "core/params/voice_chain_words.h"
#include "core/text/unicode_text.h"

namespace corvelin::kits {

namespace {

// A literal tag, matched whole: the braces belong to it and nothing is substituted, so the clip
// refers to the token and not to a font name.
constexpr std::string_view kCaptionFontTag = "kit:font={type.captions}";

// Exact comparison with no tolerance: the smallest difference counts as a change.
bool same_placement(const ScreenPlacement& a, const ScreenPlacement& b) {
  return a.center.x == b.center.x && a.center.y == b.center.y && a.scale == b.scale;
}

// Compares field by field, so a LayoutBubble field that isn't listed here never causes a command.
bool same_bubble(const LayoutBubble& a, const LayoutBubble& b) {
  return a.center.x == b.center.x && a.center.y == b.center.y && a.shape == b.shape && a.visible == b.visible &&
         a.relativeHeight == b.relativeHeight && a.mirrored == b.mirrored;
}

// A preset wins over an arrangement. A choice with neither, such as one that only has a kind,
// reads as the scene's.
std::string layout_words(const LayoutChoice& choice) {
  if (choice.preset) return *choice.preset;
  if (choice.arrangement) return "(an arrangement)";
  return "the scene's";
}

std::string captions_line(const KitCaptionStyle& style, std::size_t restyled) {
  return fmt::format("captions: {}, size {}, position {} ({} caption{} restyled)", style.preset,
                     message_number_text(style.fontScale), message_number_text(style.verticalPosition), restyled,
                     restyled == 1 ? "" : "s");
}

// Both sides of a comparison go through this, so two spellings of the same chain don't count as a
// difference.
std::optional<VoiceChain> normal(const std::optional<VoiceChain>& chain) {
  if (!chain) return std::nullopt;
  return chain->normalized();
}

}  // namespace

// The patch names a single key, so merging it leaves the project's other metadata alone.
EditCommand metadata_patch(std::string_view key, JSONValue value) {
  JSONObject metadata;
  metadata.set(std::string(key), std::move(value));
  JSONObject patch;
  patch.set("metadata", JSONValue(std::move(metadata)));
  return EditCommand(UpdateProjectArgs{.patch = JSONValue(std::move(patch))});
}

// Commands run one per call, so a refused one drops out alone and the next still starts from the
// last good result.
Project with_commands_applied(const Project& project, const std::vector<EditCommand>& commands) {
  Project out = project;
  for (const EditCommand& command : commands) {
    auto applied = apply_on_copy(out, std::span<const EditCommand>(&command, 1), EditContext::defaults());
    if (applied) out = std::move(applied->project);
  }
  return out;
}

std::vector<std::string> caption_clips(const Project& project) {
  std::vector<std::string> ids;
  for (const Track* track : project.video_and_audio_tracks()) {
    for (const Clip& clip : track->clips) {
      // An empty word list still makes a caption; a title has no list at all and is left out.
      const auto* text = std::get_if<TextContent>(&clip.content.value);
      if (text && text->words.has_value()) ids.push_back(clip.id);
    }
  }
  return ids;
}

// A canvas, camera, screen or default layout missing from the look means the default, so the
// project's own is reset. A missing aspect means no opinion, and the project keeps its own.
std::vector<EditCommand> placed_look_commands(const Project& project, const KitLook& look,
                                              std::vector<std::string>& changes) {
  std::vector<EditCommand> commands;
  const std::optional<ProjectLook>& own = project.look;

  if (look.aspect && (!own || own->aspect != look.aspect)) {
    commands.emplace_back(SetCanvasArgs{.aspect = *look.aspect});
    changes.push_back("aspect " + describe_aspect(*look.aspect));
  }

  const std::optional<CanvasStyle> project_canvas = own ? own->canvas : std::nullopt;
  const std::size_t before = commands.size();
  if (!look.canvas && project_canvas) {
    // A null patch clears the whole style.
    commands.emplace_back(SetCanvasStyleArgs{.patch = JSONValue(nullptr)});
  } else if (look.canvas && !project_canvas) {
    commands.emplace_back(SetCanvasStyleArgs{.patch = JSONValue::from(*look.canvas)});
  } else if (look.canvas && project_canvas && !(*look.canvas == *project_canvas)) {
    // Cleared first, then set whole: a patch laid over the old style would keep any old field the
    // new one leaves out.
    commands.emplace_back(SetCanvasStyleArgs{.patch = JSONValue(nullptr)});
    commands.emplace_back(SetCanvasStyleArgs{.patch = JSONValue::from(*look.canvas)});
  }
  // One line however many commands the canvas took, so a clear followed by a set is reported once.
  if (commands.size() != before) changes.push_back("canvas: " + describe_canvas(look.canvas));

  // Both sides fall back to the same defaults, so a look without a camera matches a project
  // without a look, but resets a bubble that was moved.
  const LayoutBubble kit_bubble = look.camera.value_or(LayoutBubble::defaults());
  const LayoutBubble project_bubble = own ? own->bubble() : LayoutBubble::defaults();
  const ScreenPlacement kit_screen = look.screen.value_or(ScreenPlacement{});
  const ScreenPlacement project_screen = own && own->screen ? *own->screen : ScreenPlacement{};
  const bool bubble_differs = !same_bubble(kit_bubble, project_bubble);
  const bool screen_differs = !same_placement(kit_screen, project_screen);
  if (bubble_differs || screen_differs) {
    // One command carries both halves, and only the half that differs is filled in.
    SetSceneArgs scene;
    if (bubble_differs) scene.camera = kit_bubble;
    if (screen_differs) scene.screen = kit_screen;
    commands.emplace_back(std::move(scene));
    if (bubble_differs) changes.push_back("camera bubble");
    if (screen_differs) changes.push_back("screen placement");
  }

  const std::optional<LayoutChoice> project_layout = own ? own->defaultLayout : std::nullopt;
  if (!look.defaultLayout) {
    if (project_layout) {
      commands.emplace_back(SetDefaultLayoutArgs{});
      changes.push_back("default layout the scene's");
    }
  } else {
    // The kind isn't compared, as the command doesn't carry it: a scene-only choice and a
    // side-by-side-only choice count as equal. A project with no choice at all is never equal.
    const bool equal = project_layout && project_layout->preset == look.defaultLayout->preset &&
                       project_layout->arrangement == look.defaultLayout->arrangement;
    if (!equal) {
      commands.emplace_back(
          SetDefaultLayoutArgs{.preset = look.defaultLayout->preset, .arrangement = look.defaultLayout->arrangement});
      changes.push_back("default layout " + layout_words(*look.defaultLayout));
    }
  }
  return commands;
}

// The tag only says that captions follow the token, so what counts is whether there is a font, not
// which. A change from one font to another gives no commands for captions already tagged.
std::vector<EditCommand> caption_font_commands(const Project& project, const std::map<std::string, ParamValue>& tokens,
                                               std::vector<std::string>& changes) {
  std::optional<std::string> font;
  if (auto found = tokens.find("type.captions"); found != tokens.end()) {
    if (const std::string* text = found->second.as_string()) {
      // "  Inter " becomes "Inter", and a token of spaces alone counts as no font.
      const std::string_view trimmed = trim_whitespace_and_newlines(*text);
      if (!trimmed.empty()) font = std::string(trimmed);
    }
  }
  std::vector<EditCommand> commands;
  for (const std::string& id : caption_clips(project)) {
    const Clip* clip = project.clip(id);
    if (clip == nullptr) continue;
    const bool tagged = std::find(clip->tags.begin(), clip->tags.end(), kCaptionFontTag) != clip->tags.end();
    std::vector<std::string> tags = clip->tags;
    // Only two of the four combinations need work: a font without the tag, and the tag without a
    // font.
    if (font && !tagged) {
      tags.emplace_back(kCaptionFontTag);
    } else if (!font && tagged) {
      std::erase(tags, std::string(kCaptionFontTag));
    } else {
      continue;
    }
    // The patch holds the complete list, including the tags that stay, because a merge patch
    // replaces an array whole.
    JSONArray array;
    for (std::string& tag : tags) array.emplace_back(std::move(tag));
    JSONObject patch;
    patch.set("tags", JSONValue(std::move(array)));
    commands.emplace_back(UpdateClipArgs{.clipID = clip->id, .patch = JSONValue(std::move(patch))});
  }
  if (!commands.empty()) {
    // The doubled braces print as single ones, giving {type.captions}. The count is of clips
    // changed, not of all captions.
    changes.push_back(font ? fmt::format("caption font: {{type.captions}} {} on {} captions", *font, commands.size())
                           : fmt::format("caption font: the preset's own again on {} captions", commands.size()));
  }
  return commands;
}

KitApplyPlan apply_plan(const Project& project, const KitVersion& version, const std::string& settings_digest) {
  KitApplyPlan plan;
  const KitSettings& settings = version.settings;
  const std::string pinned_path = KitRef::pinned_path(version.manifest.id, version.manifest.version);
  auto append = [&plan](std::vector<EditCommand> more) {
    for (EditCommand& command : more) plan.commands.push_back(std::move(command));
  };

  // Held back instead of appended at once, because the caption part has to replay these commands
  // on a copy first.
  std::vector<EditCommand> look_commands;
  if (settings.look) {
    KitLook look = *settings.look;
    // Pinned before the comparison, so the project's canvas is compared with the same form the
    // commands write.
    look.canvas = pinned_canvas(look.canvas, pinned_path);
    look_commands = placed_look_commands(project, look, plan.changes);
  }
  if (settings.captions) {
    // The restyle is worked out on the project as the look leaves it (a new aspect moves caption sizes).
    const Project looked = with_commands_applied(project, look_commands);
    // Appended after the look's commands, the order in which the restyle was worked out.
    std::vector<EditCommand> restyle = caption_style::commands(looked, *settings.captions);
    append(std::move(look_commands));
    if (!restyle.empty()) {
      plan.changes.push_back(captions_line(*settings.captions, caption_style::caption_clips(looked).size()));
      append(std::move(restyle));
    }
  } else {
    append(std::move(look_commands));
  }
  // The font comes from the version's tokens, not its settings, so this runs even for a kit
  // without settings.
  append(caption_font_commands(project, version.tokens, plan.changes));

  if (settings.voiceChain) {
    // Two levels of optional: no outer value means the kit says nothing about voices, while an
    // outer value holding no chain means the tracks should have none.
    const std::optional<VoiceChain> kit_chain = normal(*settings.voiceChain);
    std::vector<std::string> names;
    for (const Track* track : voice_tracks(project)) {
      if (normal(track->voiceChain) == kit_chain) continue;
      JSONObject patch;
      // The normal form is only for comparing; the chain is written as the kit states it.
      patch.set("voiceChain", kit_chain ? JSONValue::from(**settings.voiceChain) : JSONValue(nullptr));
      plan.commands.emplace_back(UpdateTrackArgs{.trackID = track->id, .patch = JSONValue(std::move(patch))});
      names.push_back(track->name);
    }
    if (!names.empty()) {
      plan.changes.push_back(
          fmt::format("voice chain: {} on {}", voice_chain::describe(*settings.voiceChain), fmt::join(names, ", ")));
    }
  }

  const auto link = KitRef::of(project.metadata);
  if (settings.exportPresets) {
    // Export presets add a line but no command, and the line is left out when the project already
    // links to this very version.
    const bool follows_this = link && link->id == version.manifest.id && link->version == version.manifest.version;
    const auto names = export_preset_names(*settings.exportPresets);
    if (!follows_this && !settings.exportPresets->empty()) {
      plan.changes.push_back(fmt::format("export presets: {}", fmt::join(names, ", ")));
    }
  }

  plan.kit.id = version.manifest.id;
  plan.kit.name = version.manifest.name;
  plan.kit.version = version.manifest.version;
  plan.kit.path = pinned_path;
  plan.kit.parts = settings.parts();
  plan.kit.settingsSHA256 = settings_digest;
  // The text takes in the settings digest, so a version whose settings changed under the same
  // number still gets a new link.
  const std::string text = plan.kit.metadata_value();
  const auto held = project.metadata.find(std::string(kKitMetadataKey));
  if (held == project.metadata.end() || held->second != text) {
    plan.commands.push_back(metadata_patch(kKitMetadataKey, JSONValue(text)));
    plan.changes.push_back("kit: " + plan.kit.title());
  }

  const Tokens overrides = graphics_overrides(project.metadata);
  // The key's presence decides the command, the overrides read from it decide the line: a key that
  // yields no overrides is removed silently.
  if (project.metadata.contains(std::string(kKitGraphicsMetadataKey))) {
    plan.commands.push_back(metadata_patch(kKitGraphicsMetadataKey, JSONValue(nullptr)));
    if (!overrides.values.empty()) {
      std::vector<std::string> names;
      for (const auto& [name, value] : overrides.values) names.push_back(name);
      plan.changes.push_back(
          fmt::format("graphics style set in this project goes back to the kit's ({})", fmt::join(names, ", ")));
    }
  }
  plan.label = "Apply Kit " + version.manifest.name;
  return plan;
}

// Checks run in a fixed order: kit link, token name, then value. An unknown name is therefore
// refused even when clearing. A request that changes nothing succeeds with an empty plan.
Result<GraphicsOverridePlan, ServiceError> graphics_override_plan(const Project& project, std::string_view name,
                                                                  const std::optional<ParamValue>& value) {
  if (!KitRef::of(project.metadata)) {
    return unexpected(
        bad("The project isn't on a kit: its graphics draw in Nimbrello's own style. Apply a kit first."));
  }
  const GraphicsToken* token = graphics_token(name);
  if (token == nullptr) {
    std::vector<std::string_view> names;
    for (const GraphicsToken& known : kGraphicsTokens) names.push_back(known.name);
    return unexpected(bad(
        fmt::format("There's no graphics token {}. The kit's graphics style is {}.", name, fmt::join(names, ", "))));
  }
  Tokens overrides = graphics_overrides(project.metadata);
  const std::string key(name);
  std::string label;
  if (value) {
    auto checked = check_graphics(name, *value);
    if (!checked) return unexpected(bad(std::move(checked.error())));
    auto held = overrides.values.find(key);
    // Compares the checked value, the form that gets stored, not the one passed in.
    if (held != overrides.values.end() && held->second == *checked) return GraphicsOverridePlan{};
    overrides.values[key] = std::move(*checked);
    label = "Change " + title_words(token->label);
  } else {
    // Nothing erased means the project had no override for this token.
    if (overrides.values.erase(key) == 0) return GraphicsOverridePlan{};
    label = "Use Kit " + title_words(token->label);
  }
  const auto text = graphics_overrides_value(overrides);
  GraphicsOverridePlan plan;
  plan.label = std::move(label);
  // All overrides share one metadata value, so the whole set is written again. When the last one
  // goes there is no text, and null removes the key.
  plan.commands.push_back(metadata_patch(kKitGraphicsMetadataKey, text ? JSONValue(*text) : JSONValue(nullptr)));
  return plan;
}

}  // namespace corvelin::kits
