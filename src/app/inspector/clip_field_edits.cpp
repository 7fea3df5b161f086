/*
 * Turns a value entered in an inspector field into a labelled list of edit commands, leaving the
 * project itself untouched. Each public function takes the project, the targets, the field and the
 * raw input, picks a case by the field's word, reads the value and builds commands for the targets
 * that qualify. TRY hands a failed reading straight back to the caller as a sentence, so no
 * half-built edit gets out. A field with no matching case gives an Edit without label or commands,
 * and a matching case can still give a label with no commands when no target qualifies.
 */
#include "app/inspector/clip_field_edits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "api/ops/visuals/depth.h"
#include "app/inspector/caption_edits.h"
#include "app/inspector/edit_blocks.h"
#include "app/inspector/look_edits.h"
#include "app/inspector/value_readers.h"
#include "core/geometry/point.h"
#include "core/json/enum_words.h"
#include "core/kit/kit_tokens.h"
#include "core/kit/title_presets.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "core/params/effect_registry.h"
#include "core/section_card/section_card_props.h"
#include "core/text/unicode_text.h"
#include "format/edit/edit_zoom.h"

namespace corvelin::app::inspector::edit {
namespace {

using Edit = timeline::Edit;

// Wraps a finished edit as a success, so the cases below can return it from functions whose other
// outcome is an error sentence.
Result<Edit, std::string> edit_of(std::string label, std::vector<EditCommand> commands) {
  return Edit{std::move(label), std::move(commands)};
}

std::string trimmed(std::string_view text) { return std::string(trim_whitespace_and_newlines(text)); }

// A sound fade as the patch writes it: never negative, and a NaN typed in counts as no fade.
Result<double, std::string> fade_seconds(const FieldInput& value) {
  const double v = TRY(number(value));
  // NaN has to be replaced before std::max, which would hand a NaN first argument back unchanged.
  // An entry of -2 becomes 0, and infinity goes on to `finite`.
  return finite(std::isnan(v) ? 0.0 : std::max(v, 0.0));
}

// Whether a depth can be set on the clip: a camera take is cut out by its own matte, adjustment and
// region clips have no picture, and a graphic with layers places them itself.
bool takes_depth(const Project& project, const Clip& clip) {
  switch (clip.content.kind()) {
    case ClipContent::Kind::text:
    case ClipContent::Kind::solid: return true;
    case ClipContent::Kind::graphic: return clip.content.as_graphic()->layers.empty();
    case ClipContent::Kind::media: {
      // A media clip whose item is not in the project counts as no camera take, so it may have a
      // depth.
      const MediaItem* item = project.media_item(clip.content.as_media()->mediaID);
      return !item || item->role != MediaRole::camera;
    }
    default: return false;
  }
}

std::string_view crop_key(Edge edge) {
  switch (edge) {
    case Edge::Left: return "left";
    case Edge::Top: return "top";
    case Edge::Right: return "right";
    case Edge::Bottom: return "bottom";
  }
  // Reached only by an Edge value without a case above; the function must return something on that
  // path too.
  return "left";
}

std::string crop_label(Edge edge) {
  switch (edge) {
    case Edge::Left: return "Change Left";
    case Edge::Top: return "Change Top";
    case Edge::Right: return "Change Right";
    case Edge::Bottom: return "Change Bottom";
  }
  return "Change Left";
}

// A card number below 1000 typed as plain digits is written the way the card shows it ("7" as "07");
// anything else ("+7", "1000", "VII") is kept as typed.
std::string card_number(std::string_view text) {
  // Checking the characters first keeps signs and spaces away from from_chars, which would accept
  // a leading minus.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::string(text);
  std::int64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // A run of digits too long for 64 bits sets the error and is kept as typed. Leading zeros are
  // read away first, so "0007" counts as 7 and is written "07".
  if (error != std::errc() || end != text.data() + text.size() || n > 999) return std::string(text);
  return section_card::number_text(static_cast<std::uint64_t>(n));
}

// The clip of any track, look tracks included, which is where regions live.
const Clip* any_clip(const Project& project, std::string_view id) {
  // Gives null when no track holds the id. The pointer refers into the project and is good only
  // while the project stays unchanged.
  const auto found = timeline::find(project, id);
  return found ? found->second : nullptr;
}

// The zoom regions among the ids, in order, with their clips.
std::vector<const Clip*> zoom_regions(const Project& project, const std::vector<std::string>& ids) {
  std::vector<const Clip*> out;
  // Ids that are missing or belong to another kind of clip are dropped without an error, so later
  // code can read as_zoom() without checking it again.
  for (const std::string& id : ids)
    if (const Clip* clip = any_clip(project, id); clip && clip->content.as_zoom()) out.push_back(clip);
  return out;
}

EditCommand command_of(SetZoomArgs args) { return EditCommand{std::move(args)}; }

}  // namespace

// Each case passes the ids through `differing`, together with a reader of the present value,
// before patches are made. The input is read first, so a bad value gives its error even when there
// are no sounds to change.
Result<Edit, std::string> sound_change(const Project& project, const Targets& targets, const Field& field,
                                       const FieldInput& value) {
  const std::vector<std::string>& ids = targets.sounds;
  switch (field.word) {
    case Field::Gain: {
      const double v = TRY(finite_number(value));
      return edit_of("Change Level", each(differing(project, ids, v, current_gain), nested({"audio", "gainDB"}, v)));
    }
    case Field::Mute: {
      const bool b = TRY(boolean(value));
      // The label follows the value being set, not the state of the clips, so a mixed selection
      // still gets one clear name.
      return edit_of(b ? "Mute Clip" : "Unmute Clip",
                     each(differing(project, ids, b, current_muted), nested({"audio", "muted"}, b)));
    }
    case Field::SoundFadeIn: {
      const double v = TRY(fade_seconds(value));
      return edit_of("Change Fade in",
                     each(differing(project, ids, v, current_fade_in), nested({"audio", "fadeIn"}, v)));
    }
    case Field::SoundFadeOut: {
      const double v = TRY(fade_seconds(value));
      return edit_of("Change Fade out",
                     each(differing(project, ids, v, current_fade_out), nested({"audio", "fadeOut"}, v)));
    }
    default: return Edit{};
  }
}

// Level and mute work at different places. The level is written as a gain on the clips of the
// tracks, so clips on one track all end at the same level, while mute is a property of the track
// itself.
Result<Edit, std::string> track_change(const Project& project, const Targets& targets, const Field& field,
                                       const FieldInput& value) {
  if (field.word == Field::TrackLevel) {
    const double v = TRY(finite_number(value));
    const JSONValue patch = nested({"audio", "gainDB"}, v);
    std::vector<EditCommand> commands;
    // A track id the project does not know is skipped. The patch was built once above, since it is
    // the same for all the clips.
    for (const std::string& id : targets.sound_tracks)
      if (const Track* track = project.track(id))
        for (const Clip& clip : track->clips) commands.push_back(update(clip.id, patch));
    return edit_of("Change Level", std::move(commands));
  }
  if (field.word == Field::TrackMute) {
    const bool b = TRY(boolean(value));
    std::vector<EditCommand> commands;
    for (const std::string& id : targets.sound_tracks)
      commands.push_back(EditCommand{UpdateTrackArgs{id, one("muted", b)}});
    return edit_of(b ? "Mute Track" : "Unmute Track", std::move(commands));
  }
  return Edit{};
}

// Numbers here only have to be finite; no range is applied in these cases. Words for blend,
// placement and depth must match a known value, and a word that does not match refuses the whole
// edit before any command is built.
Result<Edit, std::string> picture_change(const Project& project, const Targets& targets, const Field& field,
                                         const FieldInput& value) {
  const std::vector<std::string>& ids = targets.clips;
  switch (field.word) {
    case Field::Crop: {
      // Needs a field whose payload holds an Edge, since std::get throws on any other alternative.
      const Edge edge = std::get<Edge>(field.payload);
      const double v = TRY(finite_number(value));
      return edit_of(crop_label(edge), each(ids, nested({"video", "crop", crop_key(edge)}, v)));
    }
    case Field::Scale:
      return edit_of("Change Scale", each(ids, nested({"video", "transform", "scale"}, TRY(finite_number(value)))));
    case Field::Opacity:
      return edit_of("Change Opacity", each(ids, nested({"video", "opacity"}, TRY(finite_number(value)))));
    case Field::Blend: {
      const std::optional<BlendMode> mode = from_word<BlendMode>(TRY(text(value)));
      if (!mode) return unexpected(std::string("That isn't a blend mode."));
      // Writes the word of the parsed mode rather than the input text, so only a known blend word
      // reaches the patch.
      return edit_of("Change Blend", each(ids, nested({"video", "blend"}, word_of(*mode))));
    }
    case Field::Placement: {
      const std::optional<LayoutPreset> preset = from_word<LayoutPreset>(TRY(text(value)));
      if (!preset) return unexpected(std::string("That isn't a placement."));
      std::vector<EditCommand> commands;
      // One command lays out all the clips together. With no clips it is left out, as there would
      // be nothing to lay out.
      if (!ids.empty()) commands.push_back(EditCommand{ApplyLayoutArgs{ids, *preset}});
      return edit_of("Change Placement", std::move(commands));
    }
    case Field::Loop: {
      const bool b = TRY(boolean(value));
      std::vector<EditCommand> commands;
      // A mixed selection is allowed: clips that are not media are passed over and the rest still
      // change.
      for (const std::string& id : ids)
        if (const Clip* clip = project.clip(id); clip && clip->content.as_media())
          commands.push_back(update(id, one("loop", b)));
      return edit_of(b ? "Loop" : "Stop Looping", std::move(commands));
    }
    case Field::Depth: {
      const std::optional<Depth> depth = from_word<Depth>(TRY(text(value)));
      if (!depth) return unexpected(std::string("That isn't a depth."));
      std::vector<EditCommand> commands;
      // takes_depth is asked clip by clip, so a camera take in the selection stays as it is while
      // a title beside it gets the depth.
      for (const std::string& id : ids)
        if (const Clip* clip = project.clip(id); clip && takes_depth(project, *clip))
          commands.push_back(update(id, one("depth", visuals::depth_patch(*depth))));
      return edit_of("Change Depth", std::move(commands));
    }
    default: return Edit{};
  }
}

// Handles the two switches that add or remove a whole block of picture settings. Switching on
// writes a full block of defaults, so a clip does not keep an older glow or spotlight colour by
// way of the patch.
Result<Edit, std::string> switch_change(const Project& project, const Targets& targets, const Field& field,
                                        const FieldInput& value) {
  if (field.word == Field::GlowOn) {
    const bool b = TRY(boolean(value));
    // When the switch goes off this keeps its default-constructed value, and that is what the
    // patches below write.
    JSONValue glow;
    if (b) {
      Glow defaults = Glow::defaults();
      // Without a kit the accent reference would resolve to nothing; white glows on any picture.
      if (!follows_kit(project.metadata)) defaults.color = "#FFFFFF";
      glow = json(defaults);
    }
    std::vector<EditCommand> commands;
    // The glow value is built once above and copied into the patch of each clip picked here.
    for (const std::string& id : glowing(project, targets.clips, b)) {
      const Clip* clip = project.clip(id);
      if (!clip) continue;
      JSONObject video;
      // The patch is put together by hand instead of with `nested`, because a title may need a
      // position beside the glow in the same video object.
      video.set("glow", glow);
      // A title without picture properties would otherwise be placed at the centre, off its preset.
      if (const TextContent* text = clip->content.as_text(); text && !clip->video)
        if (const std::optional<TitlePreset> preset = title_presets::preset(text->preset))
          video.set("transform", one("position", json(preset->position)));
      commands.push_back(update(id, one("video", JSONValue(std::move(video)))));
    }
    return edit_of("Change Glow", std::move(commands));
  }
  if (field.word == Field::SpotlightOn) {
    const bool b = TRY(boolean(value));
    // Null takes the spotlight off; a default Spotlight puts it on.
    const JSONValue spotlight = b ? json(Spotlight{}) : JSONValue(nullptr);
    std::vector<EditCommand> commands;
    for (const std::string& id : targets.clips) {
      const Clip* clip = project.clip(id);
      if (!clip || !clip->content.as_media()) continue;
      // A clip without picture properties counts as unlit. Switching off therefore sends it no
      // command, and switching on sends one only to media clips that are still unlit.
      const bool lit = clip->video && clip->video->spotlight;
      if (lit != b) commands.push_back(update(id, nested({"video", "spotlight"}, spotlight)));
    }
    return edit_of("Change Spotlight", std::move(commands));
  }
  return Edit{};
}

Result<Edit, std::string> text_change(const Project& project, const Targets& targets, const Field& field,
                                      const FieldInput& value) {
  const std::vector<std::string>& ids = targets.clips;
  // Puts one value at a path below content.text and applies the same patch to all the target
  // clips. The keys are string literals at the call sites, so the views stored in `path` stay
  // valid.
  const auto text_patch = [&](std::initializer_list<std::string_view> keys, JSONValue v, std::string label) {
    std::vector<std::string_view> path{"content", "text"};
    path.insert(path.end(), keys.begin(), keys.end());
    JSONValue patch = std::move(v);
    // Wraps from the inside out. For the keys style and size with 40, the patch becomes
    // {"size":40}, then goes into "style", then "text", then "content".
    for (auto key = path.rbegin(); key != path.rend(); ++key) patch = one(std::string(*key), std::move(patch));
    return edit_of(std::move(label), each(ids, patch));
  };
  switch (field.word) {
    case Field::TextBody: {
      const std::string words = TRY(text(value));
      std::vector<EditCommand> commands;
      // The body goes through its own command instead of a style patch. The words are passed on
      // untrimmed, so spaces and line breaks stay as entered.
      for (const std::string& id : ids) commands.push_back(EditCommand{SetCaptionTextArgs{id, words}});
      return edit_of("Change Text", std::move(commands));
    }
    case Field::TextPreset: return text_patch({"preset"}, TRY(text(value)), "Change Preset");
    case Field::Font: {
      const std::string font = trimmed(TRY(text(value)));
      // An emptied field, or one holding only blanks, writes null in place of an empty font name.
      return text_patch({"style", "font"}, font.empty() ? JSONValue(nullptr) : JSONValue(font), "Change Font");
    }
    case Field::TextSize: return text_patch({"style", "size"}, TRY(finite_number(value)), "Change Size");
    case Field::TextColour: return text_patch({"style", "color"}, json(TRY(colour(value))), "Change Colour");
    case Field::AnimationIn: return text_patch({"animationIn"}, TRY(text(value)), "Change In");
    case Field::AnimationOut: return text_patch({"animationOut"}, TRY(text(value)), "Change Out");
    case Field::AnimationDuration:
      return text_patch({"animationDuration"}, TRY(finite_number(value)), "Change Duration");
    // There are four outcomes. On with a kit makes the box follow the kit through a tag, and on
    // without a kit writes a fixed opaque colour. Off over a preset that has a box writes a
    // transparent one, and off without such a preset writes the untouched default value.
    case Field::TextBox: {
      const bool b = TRY(boolean(value));
      const bool kit = follows_kit(project.metadata);
      std::vector<EditCommand> commands;
      for (const std::string& id : ids) {
        const Clip* clip = project.clip(id);
        const TextContent* words = clip ? clip->content.as_text() : nullptr;
        // Skips ids that are gone or are not titles, so the preset lookup below has text content
        // to read.
        if (!words) continue;
        const std::optional<TitlePreset> preset = title_presets::preset(words->preset);
        const bool preset_box = preset && preset->style.backgroundColor;
        JSONValue box;
        if (b && kit) {
          // This patch also rewrites the tags, so it is made from the clip itself and differs from
          // clip to clip.
          commands.push_back(update(id, text_follow_patch(*clip, KitProp::TextBox)));
          continue;
        }
        // The channels are fractions of 1, so 227 of 255 is about 0.89; the last 1 makes the box
        // opaque.
        if (b) box = json(RGBA{227 / 255.0, 70 / 255.0, 17 / 255.0, 1});
        // A transparent box hides the preset's own; null would bring it back.
        else if (preset_box)
          box = json(RGBA{0, 0, 0, 0});
        commands.push_back(update(id, nested({"content", "text", "style", "backgroundColor"}, std::move(box))));
      }
      return edit_of("Change Background Box", std::move(commands));
    }
    default: return Edit{};
  }
}

// Reads the card's properties, changes one of them and writes back only that one, so the others
// stay as they are in the project. The first switch chooses the key and label and turns away other
// fields before a clip is looked at; the second sets the matching member. Both need a case when a
// card field is added.
Result<Edit, std::string> card_change(const Project& project, const Targets& targets, const Field& field,
                                      const FieldInput& value) {
  std::string_view key;
  std::string label;
  switch (field.word) {
    case Field::CardNumber: key = "number", label = "Change Number"; break;
    case Field::CardTitle: key = "title", label = "Change Title"; break;
    case Field::CardSubtitle: key = "subtitle", label = "Change Subtitle"; break;
    case Field::CardKicker: key = "kicker", label = "Change Kicker"; break;
    case Field::CardTotal: key = "total", label = "Change Sections"; break;
    case Field::CardCursor: key = "cursor", label = "Change Cursor"; break;
    case Field::CardFont: key = "font", label = "Change Font"; break;
    default: return Edit{};
  }
  std::vector<EditCommand> commands;
  for (const std::string& id : targets.clips) {
    const Clip* clip = project.clip(id);
    if (!clip) continue;
    std::optional<SectionCardProps> props = section_card::props(*clip);
    // The value is read after this check, inside the loop. With no section card among the targets
    // even a bad value gives no error, only an edit without commands.
    if (!props) continue;
    switch (field.word) {
      case Field::CardNumber: props->number = card_number(trimmed(TRY(text(value)))); break;
      case Field::CardTitle: props->title = trimmed(TRY(text(value))); break;
      case Field::CardSubtitle: props->subtitle = trimmed(TRY(text(value))); break;
      case Field::CardKicker: props->kicker = trimmed(TRY(text(value))); break;
      case Field::CardFont: props->font = trimmed(TRY(text(value))); break;
      case Field::CardCursor: props->cursor = TRY(boolean(value)); break;
      case Field::CardTotal: {
        const double v = TRY(number(value));
        // NaN must be turned away before the clamp, which would let it through to the rounding.
        if (std::isnan(v)) return unexpected(std::string("That isn't a number."));
        // Infinity is allowed in and clamped: it becomes 999, -5 becomes 0, and 12.5 is rounded to
        // 13.
        props->total = round_half_away<std::int64_t>(std::clamp(v, 0.0, 999.0));
        break;
      }
      default: break;
    }
    // The value is taken back out of params() rather than from the input, so it is written in the
    // form the card's own properties use.
    const std::map<std::string, ParamValue> params = props->params();
    const auto found = params.find(std::string(key));
    // A property that params() does not list is written as null, so an older value does not stay
    // behind.
    JSONValue written = found == params.end() ? JSONValue(nullptr) : json(found->second);
    commands.push_back(update(id, nested({"content", "graphic", "props", key}, std::move(written))));
  }
  return edit_of(std::move(label), std::move(commands));
}

// Level, focus, pane and ramps go through zoom_regions, so other clips in the selection are
// ignored and the input is checked only when the value is needed. Following and removal pass the
// target ids on as they are.
Result<Edit, std::string> zoom_set(const Project& project, const Targets& targets, const Field& field,
                                   const FieldInput& value) {
  switch (field.word) {
    case Field::ZoomLevel: {
      std::vector<EditCommand> commands;
      for (const Clip* clip : zoom_regions(project, targets.clips)) {
        const double v = TRY(finite_number(value));
        // The region's present centre is sent along with the new level, so that the command states
        // both.
        commands.push_back(
            command_of(SetZoomArgs{.clipID = clip->id, .level = v, .center = clip->content.as_zoom()->center}));
      }
      return edit_of("Change Zoom level", std::move(commands));
    }
    case Field::ZoomX:
    case Field::ZoomY: {
      std::vector<EditCommand> commands;
      for (const Clip* clip : zoom_regions(project, targets.clips)) {
        const std::optional<Point>& own = clip->content.as_zoom()->center;
        // Starts from the present centre so that only the edited axis moves: with (0.3, 0.4),
        // entering 0.6 for X gives (0.6, 0.4). A region without a centre starts from the middle.
        Point centre = own.value_or(Point{0.5, 0.5});
        (field.word == Field::ZoomX ? centre.x : centre.y) = TRY(finite_number(value));
        SetZoomArgs args{.clipID = clip->id};
        // An empty optional differs from any point, so a region without a centre gets an explicit
        // one even when the result is (0.5, 0.5).
        if (centre != own) args.center = centre;
        commands.push_back(command_of(std::move(args)));
      }
      return edit_of(field.word == Field::ZoomX ? "Change Focus X" : "Change Focus Y", std::move(commands));
    }
    case Field::ZoomPane: {
      // The word is parsed before the loop, so an unknown pane is refused even when no zoom region
      // is selected.
      const std::optional<LayoutSource> pane = from_word<LayoutSource>(TRY(text(value)));
      if (!pane) return unexpected(std::string("That isn't a pane."));
      std::vector<EditCommand> commands;
      for (const Clip* clip : zoom_regions(project, targets.clips))
        commands.push_back(command_of(SetZoomArgs{.clipID = clip->id, .target = *pane}));
      return edit_of("Zoom Change", std::move(commands));
    }
    case Field::RampIn:
    case Field::RampOut: {
      const bool in = field.word == Field::RampIn;
      std::vector<EditCommand> commands;
      for (const Clip* clip : zoom_regions(project, targets.clips)) {
        // Passing through Time and back puts the entered number in the same representation as the
        // other ramp, which is read from the region's stored Time.
        const double v = Time::from_seconds(TRY(finite_number(value))).seconds();
        const ZoomRegion& region = *clip->content.as_zoom();
        // A temporary zoom over the clip's own span, made only so that resolved_ramps can work out
        // the ramps for that length.
        format::EditZoom zoom =
            format::EditZoom::create(0, clip->start.seconds(), (clip->start + clip->duration).seconds());
        zoom.ramp_in = in ? v : region.rampIn.seconds();
        zoom.ramp_out = in ? region.rampOut.seconds() : v;
        const auto [ramp_in, ramp_out] = zoom.resolved_ramps();
        // Both ramps are written, not just the edited one, so the stored pair is the one resolved
        // together for this span.
        commands.push_back(command_of(SetZoomArgs{
            .clipID = clip->id, .rampIn = Time::from_seconds(ramp_in), .rampOut = Time::from_seconds(ramp_out)}));
      }
      return edit_of(in ? "Change Ramp In" : "Change Ramp Out", std::move(commands));
    }
    case Field::ZoomFollows: {
      std::vector<EditCommand> commands;
      // Any other word counts as not following. Turning it on sends one command per clip, turning
      // it off sends a single command for all of them.
      if (TRY(text(value)) == "follow") {
        for (const std::string& id : targets.clips)
          commands.push_back(command_of(SetZoomArgs{.clipID = id, .follow = ZoomFollow{}}));
      } else if (!targets.clips.empty()) {
        commands.push_back(EditCommand{SetZoomFollowArgs{.clipIDs = targets.clips, .follow = false}});
      }
      return edit_of("Zoom Change", std::move(commands));
    }
    // Needs no input, so the value is not read and cannot cause an error.
    case Field::RemoveZoom: {
      std::vector<EditCommand> commands;
      if (!targets.clips.empty()) commands.push_back(EditCommand{RemoveZoomArgs{targets.clips}});
      return edit_of("Zoom Change", std::move(commands));
    }
    default: return Edit{};
  }
}

// Edits layout regions: the preset, the transition and removal. Preset and removal hand the ids
// over without looking the clips up, while a transition has to read the region first because it
// changes one half of a pair.
Result<Edit, std::string> region_change(const Project& project, const Targets& targets, const Field& field,
                                        const FieldInput& value) {
  switch (field.word) {
    case Field::RegionPreset: {
      const std::string name = TRY(text(value));
      // Refuses an unknown name before any command is made, and repeats the name in the sentence
      // shown.
      if (!LayoutPresetCatalog::entry(name)) return unexpected("No layout preset called " + name + ".");
      std::vector<EditCommand> commands;
      for (const std::string& id : targets.clips)
        commands.push_back(EditCommand{SetLayoutRegionArgs{.clipID = id, .preset = name}});
      return edit_of("Layout Change", std::move(commands));
    }
    case Field::TransitionStyle:
    case Field::TransitionDuration: {
      const bool style = field.word == Field::TransitionStyle;
      std::vector<EditCommand> commands;
      for (const std::string& id : targets.clips) {
        // Uses any_clip because regions live on look tracks; ids that are not layout regions are
        // skipped below.
        const Clip* clip = any_clip(project, id);
        const LayoutRegion* region = clip ? clip->content.as_layout() : nullptr;
        if (!region) continue;
        // Copies the whole transition and changes one member, so a new style keeps the duration
        // and a new duration keeps the style.
        LayoutTransition transition = region->transition;
        if (style) {
          const std::optional<LayoutTransitionStyle> word = from_word<LayoutTransitionStyle>(TRY(text(value)));
          if (!word) return unexpected(std::string("That isn't a transition."));
          transition.style = *word;
        } else {
          transition.duration = Time::from_seconds(TRY(finite_number(value)));
        }
        commands.push_back(EditCommand{SetLayoutRegionArgs{.clipID = id, .transition = transition}});
      }
      return edit_of(style ? "Layout Change" : "Change Duration", std::move(commands));
    }
    case Field::RemoveRegion: {
      std::vector<EditCommand> commands;
      if (!targets.clips.empty()) commands.push_back(EditCommand{RemoveLayoutRegionArgs{targets.clips}});
      return edit_of("Layout Change", std::move(commands));
    }
    default: return Edit{};
  }
}

// The payload decides the path: Effect means the effect as a whole, to remove or switch, and
// EffectParam means one of its amounts. Both find the effect by its place in the list through
// effect_at, so an index that no longer fits ends in its error.
Result<Edit, std::string> effect_change(const Project& project, const Targets& targets, const Field& field,
                                        const FieldInput& value) {
  if (const auto* at = std::get_if<Field::Effect>(&field.payload)) {
    const EffectRef effect = TRY(effect_at(project, targets, at->sound, at->index));
    // Removal comes before the boolean is read, since it has no value to check.
    if (field.word == Field::EffectRemove)
      return edit_of("Remove Effect", {EditCommand{RemoveEffectArgs{effect.clip, effect.effect}}});
    if (field.word != Field::EffectOn) return Edit{};
    const bool b = TRY(boolean(value));
    return edit_of("Change Effect", {EditCommand{UpdateEffectArgs{effect.clip, effect.effect, one("enabled", b)}}});
  }
  const auto* at = std::get_if<Field::EffectParam>(&field.payload);
  if (!at || field.word != Field::EffectAmount) return Edit{};
  const EffectRef effect = TRY(effect_at(project, targets, at->sound, at->index));
  // An effect type the registry does not know gives null here. `param` then stays null, and the
  // request ends in the sentence below instead of a crash.
  const EffectDefinition* definition = EffectRegistry::standard().definition(effect.type);
  const ParamDefinition* param = nullptr;
  if (definition) {
    // The index counts only parameters that have both a minimum and a maximum. If the first and
    // third of three have both, index 1 means the third. Whatever builds the fields must count the
    // same way, or an edit would land on another parameter.
    std::size_t ranged = 0;
    for (const ParamDefinition& p : definition->params) {
      if (!p.min || !p.max) continue;
      if (ranged++ == at->param) {
        param = &p;
        break;
      }
    }
  }
  if (!param) return unexpected(std::string("That effect has no such setting."));
  const double v = TRY(finite_number(value));
  // Writes by the parameter's key, not its index, so the patch does not depend on the order of the
  // definition.
  return edit_of("Change Effect",
                 {EditCommand{UpdateEffectArgs{effect.clip, effect.effect, nested({"params", param->key}, v)}}});
}

}  // namespace corvelin::app::inspector::edit
