#include "app/inspector/edit/edit_change.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "app/inspector/canvas_edits.h"
#include "app/inspector/caption_edits.h"
#include "app/inspector/clip_field_edits.h"
#include "app/inspector/colour/grade.h"
#include "app/inspector/edit/movement_edits.h"
#include "app/inspector/edit_blocks.h"
#include "app/inspector/edit_preview.h"
#include "app/inspector/id_source.h"
#include "app/inspector/look_edits.h"
#include "app/inspector/read/caption_cards.h"
#include "app/inspector/scene_preset.h"
#include "app/inspector/sound_edit.h"
#include "app/inspector/template_change.h"
#include "app/inspector/value_readers.h"
#include "app/transcript/captions.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/json/enum_words.h"
#include "core/look/canvas_style.h"
#include "core/look/project_look.h"
#include "core/model/project.h"
#include "format/sv/sv_captions.h"

namespace corvelin::app::inspector::edit {
namespace {

using Edit = timeline::Edit;

Result<Edit, std::string> labelled(std::string label, Result<std::vector<EditCommand>, std::string> commands) {
  if (!commands) return unexpected(std::move(commands.error()));
  return Edit{std::move(label), std::move(*commands)};
}

Result<Edit, std::string> single(std::string label, EditCommand command) {
  std::vector<EditCommand> commands;
  commands.push_back(std::move(command));
  return Edit{std::move(label), std::move(commands)};
}

// ---- Fields handed to the area editors ----

Result<Edit, std::string> backdrop_edit(const Project& project, const Field& field, const FieldInput& value) {
  JSONValue patch = TRY(backdrop(project, field, value));
  return single(field.word == Field::BackdropBlur ? "Change Blur" : "Change Backdrop", canvas_patch(std::move(patch)));
}

Result<Edit, std::string> pointer_edit(const Project& project, const Field& field, const FieldInput& value) {
  const char* label = field.word == Field::PointerSize            ? "Change Size"
                      : field.word == Field::PointerHidesWhenIdle ? "Change Hide When Idle"
                      : field.word == Field::ClickRipples         ? "Change Click Ripples"
                                                                  : "Change Ripple Colour";
  return labelled(label, pointer_change(project, field, value));
}

Result<Edit, std::string> bubble_edit(const Project& project, const Field& field, const FieldInput& value) {
  const char* label = field.word == Field::BubbleShape    ? "Change Shape"
                      : field.word == Field::BubbleSize   ? "Change Size"
                      : field.word == Field::BubbleMirror ? "Change Mirror"
                                                          : "Change Show the Bubble";
  return single(label, TRY(bubble_change(project, field, value)));
}

Result<Edit, std::string> movement_edit(const Project& project, const Targets& targets, const Field& field,
                                        const FieldInput& value) {
  switch (field.word) {
    case Field::Motion: return labelled("Change Slow Move", motion_change(project, targets.clips, TRY(text(value))));
    case Field::PositionX:
    case Field::PositionY:
      return labelled(field.word == Field::PositionX ? "Change Position X" : "Change Position Y",
                      position_change(project, targets.clips, field, TRY(number(value))));
    default: {
      const bool in = field.word == Field::PictureFadeIn;
      IdSource ids = IdSource::fresh();
      return labelled(in ? "Change In" : "Change Out",
                      picture_fade_change(project, targets.clips, in, TRY(number(value)), ids));
    }
  }
}

// Glow strength and spotlight amount are shown as fractions and stored as percentages.
Result<Edit, std::string> glow_edit(const Project& project, const Targets& targets, const Field& field,
                                    const FieldInput& value) {
  if (field.word == Field::GlowColour) return glow_change(project, targets.clips, "color", TRY(colour(value)).hex());
  if (field.word == Field::GlowStrength)
    return glow_change(project, targets.clips, "strength", TRY(number(value)) * 100);
  return glow_change(project, targets.clips, "size", TRY(number(value)));
}

Result<Edit, std::string> spotlight_edit(const Project& project, const Targets& targets, const Field& field,
                                         const FieldInput& value) {
  const double v = TRY(number(value));
  if (field.word == Field::SpotlightAmount) return spotlight_change(project, targets.clips, "amount", v * 100);
  return spotlight_change(project, targets.clips, field.word == Field::SpotlightSoftness ? "softness" : "blur", v);
}

Result<Edit, std::string> kit_follow_edit(const Project& project, const Targets& targets, const KitProp& prop) {
  if (prop.word == KitProp::Template || prop.word == KitProp::TemplateSpeed || prop.word == KitProp::TemplateMotion)
    return template_kit_follow(project, targets.clips, prop);
  return Edit{std::string(prop.step()), kit_follow(project, targets.clips, prop)};
}

Result<Edit, std::string> show_in_layout_edit(const Project& project, const Targets& targets, const FieldInput& value) {
  const std::string preset = TRY(text(value));
  IdSource ids = IdSource::fresh();
  return labelled("Show in Layout", show_in_layout(project, targets.clips, preset, ids));
}

// ---- Project-wide fields ----

template <class E>
Result<E, std::string> word(const FieldInput& value, const char* refusal) {
  const std::optional<E> read = from_word<E>(TRY(text(value)));
  if (!read) return unexpected(std::string(refusal));
  return *read;
}

Result<Edit, std::string> project_edit(const Project& project, const Field& field, const FieldInput& value) {
  switch (field.word) {
    case Field::Aspect:
      return single("Change Shape", EditCommand{SetCanvasArgs{TRY(word<CanvasAspect>(value, "That isn't a shape."))}});
    case Field::Reframe:
      return single("Change Fit or Fill",
                    EditCommand{SetReframeArgs{.mode = TRY(word<CanvasReframe>(value, "That isn't Fit or Fill."))}});
    case Field::FollowPointer:
      return single("Change Follow Pointer", EditCommand{SetReframeArgs{.follow = TRY(boolean(value))}});
    case Field::Padding: return single("Change Padding", canvas_patch(one("padding", TRY(finite_number(value)))));
    case Field::DefaultLayout: {
      SetDefaultLayoutArgs args;
      if (const auto* preset = std::get_if<std::string>(&value.value)) args.preset = *preset;
      return single("Layout Change", EditCommand{std::move(args)});
    }
    case Field::MotionBlur:
      return single("Change Motion Blur", EditCommand{SetMotionBlurArgs{.amount = TRY(finite_number(value))}});
    case Field::FadeIn:
      return single("Change Fade In",
                    EditCommand{SetProjectFadeArgs{.fadeIn = Time::from_seconds(TRY(finite_number(value)))}});
    case Field::FadeOut:
      return single("Change Fade Out",
                    EditCommand{SetProjectFadeArgs{.fadeOut = Time::from_seconds(TRY(finite_number(value)))}});
    case Field::ScreenScale: {
      ScreenPlacement placement;
      if (project.look && project.look->screen) placement.center = project.look->screen->center;
      placement.scale = TRY(finite_number(value));
      return single("Change Scale", EditCommand{SetSceneArgs{.screen = placement}});
    }
    case Field::LoudnessMode:
      return single("Change Loudness", EditCommand{UpdateSettingsArgs{one("loudness", TRY(text(value)))}});
    case Field::LoudnessTarget:
      return single("Change Export", EditCommand{UpdateSettingsArgs{one("loudnessTarget", TRY(finite_number(value)))}});
    case Field::SpeechLevel:
      return single("Change Speech", EditCommand{UpdateSettingsArgs{one("speechLoudness", TRY(finite_number(value)))}});
    case Field::VisualTrack:
      return single("Change Visuals in Layout", EditCommand{SetVisualTrackArgs{.name = TRY(text(value))}});
    default: return Edit{};
  }
}

// One framing property of a layout pane. The visual pane borrows the screen's framing until it has one of
// its own, so its first change writes the whole framing rather than one property over nothing.
Result<Edit, std::string> item_edit(const Project& project, const Field::Pane& pane, const FieldInput& value) {
  const char* key = "cornerRadius";
  const char* label = "Change Corners";
  switch (pane.framing) {
    case Framing::Corners: break;
    case Framing::Border: key = "inset", label = "Change Border"; break;
    case Framing::BorderColour: key = "insetColor", label = "Change Border Colour"; break;
    case Framing::Shadow: key = "shadow", label = "Change Shadow"; break;
  }
  ItemFraming framing;
  JSONValue v;
  if (pane.framing == Framing::BorderColour) {
    framing.insetColor = TRY(colour(value));
    v = json(framing.insetColor);
  } else {
    const double n = TRY(finite_number(value));
    (pane.framing == Framing::Corners  ? framing.cornerRadius
     : pane.framing == Framing::Border ? framing.inset
                                       : framing.shadow) = n;
    v = n;
  }
  const std::optional<CanvasStyle>* style = project.look ? &project.look->canvas : nullptr;
  const bool own_visual = style && *style && (*style)->visual;
  if (pane.source != LayoutSource::visual || own_visual) {
    const char* pane_key = pane.source == LayoutSource::screen   ? "screen"
                           : pane.source == LayoutSource::camera ? "camera"
                                                                 : "visual";
    return single(label, canvas_patch(nested({pane_key, key}, std::move(v))));
  }
  ItemFraming whole = style && *style ? (*style)->screen : ItemFraming{};
  switch (pane.framing) {
    case Framing::Corners: whole.cornerRadius = framing.cornerRadius; break;
    case Framing::Border: whole.inset = framing.inset; break;
    case Framing::BorderColour: whole.insetColor = framing.insetColor; break;
    case Framing::Shadow: whole.shadow = framing.shadow; break;
  }
  return single(label, canvas_patch(one("visual", json(whole))));
}

// ---- Captions ----

// The captions' settings as project metadata, for the captions there are: they count as on when any is.
EditCommand captions_metadata(format::EditCaptions settings, std::int64_t count) {
  settings.enabled = count > 0;
  JSONObject metadata;
  for (auto& [key, entry] : format::sv_captions::metadata(settings, count)) metadata.set(key, std::move(entry));
  return EditCommand{UpdateProjectArgs{one("metadata", JSONValue(std::move(metadata)))}};
}

Result<Edit, std::string> caption_edit(const Project& project, const Field& field, const FieldInput& value) {
  format::EditCaptions settings = read::caption_settings(project);
  const std::vector<std::string> ids = transcript::caption_clips(project.videoTracks);
  const std::int64_t width = project.settings.width;
  const std::int64_t height = project.settings.height;
  std::vector<EditCommand> commands;
  switch (field.word) {
    case Field::CaptionPreset: {
      const std::string name = TRY(text(value));
      const std::pair<const char*, format::EditCaptionsStyle> styles[] = {
          {"sv-backdrop", format::EditCaptionsStyle::backdrop},
          {"sv-highlight", format::EditCaptionsStyle::highlight},
          {"sv-mono", format::EditCaptionsStyle::mono},
          {"sv-classic", format::EditCaptionsStyle::classic}};
      for (const auto& [preset, style] : styles)
        if (name == preset) settings.style = style;
      JSONObject text_patch;
      text_patch.set("preset", name);
      text_patch.set("style", caption_style_patch(width, height, settings, name));
      commands = each(ids, nested({"content", "text"}, JSONValue(std::move(text_patch))));
      commands.push_back(EditCommand{UpdateProjectArgs{one("metadata", one("captions.preset", name))}});
      if (name.starts_with("sv-")) commands.push_back(captions_metadata(settings, std::ssize(ids)));
      return Edit{"Captions Change", std::move(commands)};
    }
    case Field::CaptionSize: {
      settings.font_scale = TRY(finite_number(value));
      for (const std::string& id : ids) {
        std::optional<std::string> preset;
        if (const Clip* clip = project.clip(id))
          if (const TextContent* words = clip->content.as_text()) preset = words->preset;
        commands.push_back(
            update(id, nested({"content", "text", "style"}, caption_style_patch(width, height, settings, preset))));
      }
      commands.push_back(captions_metadata(settings, std::ssize(ids)));
      return Edit{"Change Size", std::move(commands)};
    }
    case Field::CaptionPosition: {
      const double p = TRY(finite_number(value));
      settings.vertical_position = p;
      // The default height is where a caption stands without picture settings of its own.
      const JSONValue video = std::abs(p - 0.88) <= 1e-9 ? JSONValue(nullptr) : caption_video(p);
      commands = each(ids, one("video", video));
      commands.push_back(captions_metadata(settings, std::ssize(ids)));
      return Edit{"Change Position", std::move(commands)};
    }
    default: return Edit{};
  }
}

// The fields `change` answers itself, without commands.
bool action_field(const Field& field) {
  switch (field.word) {
    case Field::CaptionsOn:
    case Field::CaptionWords:
    case Field::CameraMove:
    case Field::CameraMoveDirection:
    case Field::CameraMoveStrength:
    case Field::PlaceTemplate:
    case Field::Reveal:
    case Field::MatteModel:
    case Field::HevcExtensions:
    case Field::LookAgain:
    case Field::SaveTemplate: return true;
    default: return false;
  }
}

// The change of a voice card control, which the caller answers; none for every other sound control.
std::optional<Change> voice_action(const sound::SoundControl& control) {
  const auto* voice = std::get_if<sound::SoundControl::Voice>(&control.value);
  if (!voice) return std::nullopt;
  using V = voice::VoiceControl;
  return std::visit(
      [](const auto& c) -> std::optional<Change> {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, V::AuphonicAllow>)
          return Change{Change::AuphonicAllow{}};
        else if constexpr (std::is_same_v<C, V::AuphonicNotNow>)
          return Change{Change::AuphonicNotNow{}};
        else if constexpr (std::is_same_v<C, V::AuphonicPrivacy>)
          return Change{Change::AuphonicPrivacy{}};
        else if constexpr (std::is_same_v<C, V::AuphonicRetry>)
          return Change{Change::AuphonicRetry{}};
        else if constexpr (std::is_same_v<C, V::AuphonicCancel>)
          return Change{Change::AuphonicCancel{}};
        else if constexpr (std::is_same_v<C, V::SaveToKit>)
          return Change{Change::SaveVoiceToKit{}};
        else
          return std::nullopt;
      },
      voice->control.value);
}

}  // namespace

Result<Edit, std::string> make(const Project& project, const Targets& targets, const Field& field,
                               const FieldInput& value) {
  if (action_field(field)) return Edit{};
  switch (field.word) {
    case Field::ScenePreset: return labelled("Apply Scene Preset", scene_preset(project, TRY(text(value))));
    case Field::Aspect:
    case Field::Reframe:
    case Field::Padding:
    case Field::DefaultLayout:
    case Field::MotionBlur:
    case Field::FollowPointer:
    case Field::FadeIn:
    case Field::FadeOut:
    case Field::ScreenScale:
    case Field::LoudnessMode:
    case Field::LoudnessTarget:
    case Field::SpeechLevel:
    case Field::VisualTrack: return project_edit(project, field, value);
    case Field::BackdropKind:
    case Field::BackdropGradient:
    case Field::BackdropColour:
    case Field::BackdropBlur: return backdrop_edit(project, field, value);
    case Field::PointerSize:
    case Field::PointerHidesWhenIdle:
    case Field::ClickRipples:
    case Field::RippleColour: return pointer_edit(project, field, value);
    case Field::Item: return item_edit(project, std::get<Field::Pane>(field.payload), value);
    case Field::BubbleShape:
    case Field::BubbleSize:
    case Field::BubbleMirror:
    case Field::BubbleVisible: return bubble_edit(project, field, value);
    case Field::CaptionPreset:
    case Field::CaptionSize:
    case Field::CaptionPosition: return caption_edit(project, field, value);
    case Field::Gain:
    case Field::Mute:
    case Field::SoundFadeIn:
    case Field::SoundFadeOut: return sound_change(project, targets, field, value);
    case Field::TrackLevel:
    case Field::TrackMute: return track_change(project, targets, field, value);
    case Field::Crop:
    case Field::Scale:
    case Field::Opacity:
    case Field::Placement:
    case Field::Depth:
    case Field::Blend:
    case Field::Loop: return picture_change(project, targets, field, value);
    case Field::PositionX:
    case Field::PositionY:
    case Field::PictureFadeIn:
    case Field::PictureFadeOut:
    case Field::Motion: return movement_edit(project, targets, field, value);
    case Field::TextBody:
    case Field::TextPreset:
    case Field::Font:
    case Field::TextSize:
    case Field::TextColour:
    case Field::TextBox:
    case Field::AnimationIn:
    case Field::AnimationOut:
    case Field::AnimationDuration: return text_change(project, targets, field, value);
    case Field::CardNumber:
    case Field::CardTitle:
    case Field::CardSubtitle:
    case Field::CardKicker:
    case Field::CardTotal:
    case Field::CardCursor:
    case Field::CardFont: return card_change(project, targets, field, value);
    case Field::CardAccent:
    case Field::CardBackground: return card_colour_change(project, targets.clips, field, value);
    case Field::KitFollow: return kit_follow_edit(project, targets, std::get<KitProp>(field.payload));
    case Field::Visual: return visual_change(project, targets.clips, std::get<std::uint8_t>(field.payload), value);
    case Field::GlowOn:
    case Field::SpotlightOn: return switch_change(project, targets, field, value);
    case Field::GlowStrength:
    case Field::GlowSize:
    case Field::GlowColour: return glow_edit(project, targets, field, value);
    case Field::SpotlightAmount:
    case Field::SpotlightSoftness:
    case Field::SpotlightBlur: return spotlight_edit(project, targets, field, value);
    case Field::Template:
      return template_change(project, targets.clips, std::get<TemplateControl>(field.payload), value);
    case Field::ZoomLevel:
    case Field::ZoomFollows:
    case Field::ZoomX:
    case Field::ZoomY:
    case Field::ZoomPane:
    case Field::RampIn:
    case Field::RampOut:
    case Field::RemoveZoom: return zoom_set(project, targets, field, value);
    case Field::ShowInLayout: return show_in_layout_edit(project, targets, value);
    case Field::RegionPreset:
    case Field::TransitionStyle:
    case Field::TransitionDuration:
    case Field::RemoveRegion: return region_change(project, targets, field, value);
    case Field::EffectOn:
    case Field::EffectRemove:
    case Field::EffectAmount: return effect_change(project, targets, field, value);
    case Field::Grade: return colour::make(project, targets, std::get<colour::Grade>(field.payload), value);
    case Field::Sound: return sound::make(project, targets, std::get<sound::SoundControl>(field.payload), value);
    default: return Edit{};
  }
}

Result<Change, std::string> change(const Project& project, const Targets& targets, const Field& field,
                                   const FieldInput& value) {
  switch (field.word) {
    case Field::CaptionsOn: {
      const bool* on = std::get_if<bool>(&value.value);
      if (!on) return unexpected(std::string("That isn't on or off."));
      if (*on) return Change{Change::AddCaptions{}};
      return remove_captions(project.videoTracks);
    }
    case Field::CaptionWords: {
      const double n = std::trunc(TRY(finite_number(value)));
      if (static_cast<std::int64_t>(n) == read::caption_settings(project).max_words_per_line)
        return Change{Change::Unchanged{}};
      return Change{Change::RemakeCaptions{static_cast<std::int64_t>(n)}};
    }
    case Field::CameraMove:
    case Field::CameraMoveDirection:
    case Field::CameraMoveStrength: return camera_move_change(project, targets.clips, field, value);
    case Field::PlaceTemplate: {
      const auto& templates = packs::graphics();
      const std::size_t n = std::get<std::uint8_t>(field.payload);
      if (n >= templates.size()) return unexpected(std::string("That template isn't in the catalogue."));
      return Change{Change::PlaceTemplate{templates[n].full_id()}};
    }
    case Field::Sound:
      if (std::optional<Change> answer = voice_action(std::get<sound::SoundControl>(field.payload))) return *answer;
      break;
    case Field::Reveal: return Change{Change::Reveal{TRY(text(value))}};
    case Field::MatteModel: return Change{Change::MatteModel{}};
    case Field::HevcExtensions: return Change{Change::HevcExtensions{}};
    case Field::LookAgain: return Change{Change::LookAgain{}};
    case Field::SaveTemplate:
      if (targets.clips.empty()) return unexpected(std::string("Pick the visual to save first."));
      return Change{Change::SaveTemplate{targets.clips.front()}};
    default: break;
  }
  Edit edit = TRY(make(project, targets, field, value));
  if (edit.commands.empty()) return Change{Change::Unchanged{}};
  const Project previewed = TRY(timeline::preview(project, edit.commands));
  if (previewed == project) return Change{Change::Unchanged{}};
  if (targets.flag || !sends_to_auphonic(project, previewed)) return Change{Change::Apply{std::move(edit)}};
  return Change{Change::AskAuphonic{std::move(edit)}};
}

}  // namespace corvelin::app::inspector::edit
