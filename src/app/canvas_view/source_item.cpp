/*
 * Turns the panes drawn at one moment into items that can be picked and dragged, and a dragged
 * place into an edit command. source_items finds the clip and picture shape behind each source,
 * has the look planned from those shapes, works out whose layout is in force, then gives each pane
 * either a SourcePlace to edit or a sentence that refuses. A SourcePlace is a plain value:
 * with_frame and with_bubble return changed copies, and commands() builds the edit without
 * applying it. Rectangles leave as fractions of the canvas, so they don't depend on its size in
 * pixels.
 */
#include "app/canvas_view/source_item.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "core/commands/edit_command.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "media/composition/built_composition.h"
#include "media/render/geometry/layout_resolver.h"
#include "media/render/scene/look_scene.h"
#include "media/render/scene/render_scene.h"
#include "media/render/scene/scene_zooms.h"

namespace corvelin::app::canvas_view {
namespace {

// 16:9, the shape assumed for a source whose media gives no usable size.
constexpr double kWideAspect = 1.7777777777777777;

enum class OwnerKind { scene, layout_change, default_layout };

// Who owns the layout in force, and the layout it draws.
struct Owner {
  OwnerKind kind = OwnerKind::scene;
  std::string region;                 // with layout_change
  std::optional<std::string> preset;  // with default_layout
  LayoutArrangement arrangement;
  // When this is set, owner_at has left the arrangement empty and the kind at scene, so test it
  // before reading either.
  std::optional<std::string> refusal;  // a layout change that places the sources itself

  std::string words() const {
    switch (kind) {
      case OwnerKind::layout_change: return "This layout change";
      case OwnerKind::default_layout: return "The default layout";
      case OwnerKind::scene: break;
    }
    return "The scene";
  }
};

std::string lower_name(LayoutSource source) { return std::string(word_of(source)); }

// What one source shows at the time: the clip feeding it and the shape of its picture.
struct InView {
  std::string clip;
  double aspect = kWideAspect;
};

// Pairs each source the look names with the clip that feeds it at the time. A source with no clip
// there is missing from the map, and source_items then makes no item for its pane.
std::map<LayoutSource, InView> sources_in_view(const Project& project, const LookScene& look, Time time, double width,
                                               double height) {
  std::map<LayoutSource, InView> found;
  for (const auto& [index, source] : look.sources) {
    // The look refers to tracks by index and may name one the project doesn't have; skipping it
    // keeps the subscript below in range.
    if (index >= project.videoTracks.size()) continue;
    const Track& track = project.videoTracks[index];
    if (track.hidden) continue;
    // The end is exclusive: a clip from 2 s to 5 s is found at 2 s but not at 5 s, so at a cut the
    // incoming clip is the one found.
    const auto clip = std::find_if(track.clips.begin(), track.clips.end(),
                                   [&](const Clip& c) { return c.enabled && c.start <= time && time < end_of(c); });
    if (clip == track.clips.end()) continue;
    const bool graphic = clip->content.as_graphic() != nullptr;
    const MediaContent* media = clip->content.as_media();
    // The visual has to pass more than the others: the look must be showing it at this time, and
    // its clip must hold a graphic or media.
    if (source == LayoutSource::visual && (!LookScene::shows_visual(look, time) || !(graphic || media))) continue;
    InView seen{clip->id, kWideAspect};
    // A graphic has no pixel size to read, so its shape comes from the size the look gives it on
    // this canvas. Media takes the other branch and uses the item's own size.
    if (source == LayoutSource::visual && graphic) {
      const auto [w, h] = LookScene::visual_size(look, *clip, width, height);
      seen.aspect = w / h;
    } else if (media) {
      const MediaItem* item = project.media_item(media->mediaID);
      // Both sizes are optional and may be zero, which would spoil the division; such an item
      // keeps 16:9. A 1080 by 1920 recording gives 0.5625.
      if (item && item->width && item->height && *item->width > 0 && *item->height > 0) {
        seen.aspect = static_cast<double>(*item->width) / static_cast<double>(*item->height);
      }
    }
    // When two tracks feed the same source, the one visited later replaces the earlier.
    found.insert_or_assign(source, std::move(seen));
  }
  return found;
}

// The layout when nothing overrides the scene: the screen behind with the camera bubble over it,
// or the camera alone when no screen is in view. The camera becomes the base there without a check
// that it is available.
LayoutArrangement scene_arrangement(const LayoutBubble& bubble, const AvailableSources& available) {
  LayoutArrangement arrangement;
  if (available.screen) {
    arrangement.base = LayoutSource::screen;
    // The overlay's frame stays empty on purpose: place_of lets a scene overlay move only while it
    // has none, since a scene place can store a bubble but not a frame.
    if (bubble.visible) arrangement.overlay = LayoutOverlay{LayoutSource::camera, bubble, std::nullopt};
  } else {
    arrangement.base = LayoutSource::camera;
  }
  return arrangement;
}

// Nothing returned means the kind itself is no obstacle, and owner_at goes on to resolve an
// arrangement that can be edited.
std::optional<std::string> kind_refusal(LayoutKind kind) {
  const char* shows = nullptr;
  switch (kind) {
    case LayoutKind::cameraFull: shows = "the camera full"; break;
    case LayoutKind::screenFull: shows = "the screen full"; break;
    case LayoutKind::swap: shows = "the two swapped"; break;
    case LayoutKind::sideBySide: shows = "the two side by side"; break;
    case LayoutKind::scene:
    case LayoutKind::custom: return std::nullopt;
  }
  return fmt::format("This layout change shows {}. Change it in the Layout inspector.", shows);
}

// Looks for the owner in order of precedence: the layout change under the time, then the default
// layout, then the scene. The first that applies returns, so reordering these blocks changes what
// a drag edits.
Owner owner_at(const Project& project, const ProjectLook& look, Time time, const AvailableSources& available) {
  const LayoutBubble bubble = look.bubble();
  Owner owner;
  if (const Track* layout = project.layout_track()) {
    const auto clip = std::find_if(layout->clips.begin(), layout->clips.end(),
                                   [&](const Clip& c) { return c.start <= time && time < end_of(c); });
    if (clip != layout->clips.end()) {
      if (const LayoutRegion* region = clip->content.as_layout()) {
        // A region that carries both an arrangement and a preset is taken at its arrangement,
        // whatever its kind says; both early returns below are for regions that don't.
        const bool written_out = region->arrangement && region->preset;
        // Such a region hands the moment back to the scene. It returns here, before the default
        // layout is considered, so a drag edits the scene's bubble and not this region.
        if (region->kind == LayoutKind::scene && !written_out) {
          owner.arrangement = scene_arrangement(bubble, available);
          return owner;
        }
        if (region->kind && !written_out) {
          if (std::optional<std::string> refusal = kind_refusal(*region->kind)) {
            owner.refusal = std::move(refusal);
            return owner;
          }
        }
        owner.kind = OwnerKind::layout_change;
        // The id travels into SourcePlace::Region, whose command uses it to name the clip to
        // change.
        owner.region = clip->id;
        owner.arrangement = resolved(region->choice(), bubble, available);
        return owner;
      }
    }
  }
  if (const std::optional<LayoutChoice> choice = look.default_layout_in(std::nullopt)) {
    owner.kind = OwnerKind::default_layout;
    owner.preset = choice->preset;
    owner.arrangement = resolved(*choice, bubble, available);
    return owner;
  }
  owner.arrangement = scene_arrangement(bubble, available);
  return owner;
}

// Scales a rectangle to fractions of the canvas and makes negative sizes positive. With a canvas
// 200 wide, x 80 and width -20 become x 0.3 and width 0.1. The width and height must not be zero,
// which source_items checks first.
Rect normalised(const Rect& r, double width, double height) {
  return {std::min(r.x, r.x + r.width) / width, std::min(r.y, r.y + r.height) / height, std::fabs(r.width) / width,
          std::fabs(r.height) / height};
}

Result<SourcePlace, std::string> refused(std::string why) { return unexpected(std::move(why)); }

std::string set_place(const Owner& owner, LayoutSource source) {
  return fmt::format("{} puts the {} in a set place. Change it in the Layout inspector.", owner.words(),
                     lower_name(source));
}

// The place a drag of the pane edits, and the hint said as it starts.
std::pair<Result<SourcePlace, std::string>, std::optional<std::string>> place_of(const PanePlacement& pane,
                                                                                 const Owner& owner,
                                                                                 const ProjectLook& look,
                                                                                 bool settled) {
  const LayoutSource s = pane.source;
  // Between two layouts the pane's rectangle belongs to neither, so there is no single arrangement
  // a drag could be written to. This is tested first and holds for each source and role.
  if (!settled) {
    return {refused(fmt::format("The layout is changing here. Move the playhead off the change to place the {}.",
                                lower_name(s))),
            std::nullopt};
  }
  // This has to come before the arrangement is read, because a refusing owner carries an empty one
  // and the pane would get the wrong sentence.
  if (owner.refusal) return {refused(*owner.refusal), std::nullopt};
  if (s == LayoutSource::visual) {
    return {refused("The Visual pane sits where its layout puts it: pick another layout for it in the inspector."),
            std::nullopt};
  }
  const LayoutArrangement& arrangement = owner.arrangement;
  switch (pane.role) {
    case PanePlacementRole::Overlay: {
      const std::optional<LayoutOverlay>& overlay = arrangement.overlay;
      // The overlay can move when the arrangement names this same source as its overlay. For the
      // scene it must also have no frame of its own.
      const bool movable =
          overlay && overlay->source == s && !(owner.kind == OwnerKind::scene && overlay->frame.has_value());
      if (!movable) {
        return {refused(fmt::format("{} puts the {} in a set frame. Change it in the Layout inspector.", owner.words(),
                                    lower_name(s))),
                std::nullopt};
      }
      // The scene's place holds just the bubble. The other two carry the whole arrangement,
      // because their commands write one, so the parts the drag doesn't touch travel along.
      switch (owner.kind) {
        case OwnerKind::scene: return {SourcePlace{SourcePlace::Bubble{look.bubble()}}, std::nullopt};
        case OwnerKind::layout_change:
          return {SourcePlace{SourcePlace::Region{owner.region, arrangement}},
                  fmt::format("Moves the {} in this layout change only.", lower_name(s))};
        case OwnerKind::default_layout:
          return {SourcePlace{SourcePlace::Default{owner.preset, arrangement}},
                  fmt::format("Moves the {} in the default layout, wherever no layout change is.", lower_name(s))};
      }
      break;
    }
    case PanePlacementRole::Split: return {refused(set_place(owner, s)), std::nullopt};
    case PanePlacementRole::Base: break;
  }
  // A screen behind without its own frame is placed by the look's one screen placement, whoever
  // owns the layout. Dragging it during a layout change therefore moves it in the scene too, which
  // the hint says.
  if (s == LayoutSource::screen && !arrangement.baseFrame) {
    std::optional<std::string> hint;
    if (owner.kind != OwnerKind::scene) {
      hint = "Moves the screen in the scene, which every layout with the screen behind uses.";
    }
    return {SourcePlace{SourcePlace::Screen{look.screen.value_or(ScreenPlacement{})}}, std::move(hint)};
  }
  // With the screen handled above and the visual refused earlier, what is left in the scene is a
  // camera that fills the picture.
  if (owner.kind == OwnerKind::scene) {
    return {refused(fmt::format("The {} fills the picture, so there's nothing to move. Pick a layout to place it.",
                                lower_name(s))),
            std::nullopt};
  }
  return {refused(set_place(owner, s)), std::nullopt};
}

}  // namespace

// Visits the variant and adds exactly one command. Bubble and Screen share the scene command, each
// filling its own half and passing nothing for the other.
std::vector<EditCommand> SourcePlace::commands() const {
  std::vector<EditCommand> out;
  std::visit(
      [&](const auto& place) {
        using Place = std::decay_t<decltype(place)>;
        if constexpr (std::is_same_v<Place, Bubble>) {
          out.emplace_back(SetSceneArgs{.camera = place.bubble, .screen = std::nullopt});
        } else if constexpr (std::is_same_v<Place, Screen>) {
          out.emplace_back(SetSceneArgs{.camera = std::nullopt, .screen = place.placement});
        } else if constexpr (std::is_same_v<Place, Region>) {
          SetLayoutRegionArgs args;
          args.clipID = place.clip;
          args.arrangement = place.arrangement;
          out.emplace_back(std::move(args));
        } else {
          // This branch is for Default. A new alternative in the variant would land here too, and
          // would compile only if it had a preset and an arrangement, so give it its own branch.
          out.emplace_back(
              SetDefaultLayoutArgs{.preset = place.preset, .arrangement = place.arrangement, .format = {}});
        }
      },
      value);
  return out;
}

// The pointer leads into this object and is good only while the object lives unchanged, so don't
// call this on a temporary. A Bubble place gives null, although it too stands for the camera.
const LayoutOverlay* SourcePlace::overlay() const {
  if (const auto* region = std::get_if<Region>(&value))
    return region->arrangement.overlay ? &*region->arrangement.overlay : nullptr;
  if (const auto* fallback = std::get_if<Default>(&value)) {
    return fallback->arrangement.overlay ? &*fallback->arrangement.overlay : nullptr;
  }
  return nullptr;
}

// Edits a copy. A Bubble, a Screen or an arrangement without an overlay comes back equal to the
// original, with no sign that the frame was not used.
SourcePlace SourcePlace::with_frame(const LayoutFrame& frame) const {
  SourcePlace out = *this;
  if (auto* region = std::get_if<Region>(&out.value); region && region->arrangement.overlay) {
    region->arrangement.overlay->frame = frame;
  } else if (auto* fallback = std::get_if<Default>(&out.value); fallback && fallback->arrangement.overlay) {
    fallback->arrangement.overlay->frame = frame;
  }
  return out;
}

// Unlike with_frame, this also changes a Bubble place. On an overlay it sets the bubble and leaves
// any frame as it was.
SourcePlace SourcePlace::with_bubble(const LayoutBubble& bubble) const {
  SourcePlace out = *this;
  if (auto* camera = std::get_if<Bubble>(&out.value)) {
    camera->bubble = bubble;
  } else if (auto* region = std::get_if<Region>(&out.value); region && region->arrangement.overlay) {
    region->arrangement.overlay->bubble = bubble;
  } else if (auto* fallback = std::get_if<Default>(&out.value); fallback && fallback->arrangement.overlay) {
    fallback->arrangement.overlay->bubble = bubble;
  }
  return out;
}

std::string source_name(LayoutSource source) {
  switch (source) {
    case LayoutSource::camera: return "Camera";
    case LayoutSource::visual: return "Visual";
    case LayoutSource::screen: break;
  }
  return "Screen";
}

// The steps depend on each other: the plan needs the aspects, the owner needs to know which
// sources are available, and both come from the sources in view.
std::vector<SourceItem> source_items(const Project& project, const render::BuiltComposition& composition, Time time) {
  std::vector<SourceItem> items;
  if (!composition.scene) return items;
  const std::optional<LookScene> look_scene = composition.scene->look_in_force();
  const auto [width, height] = composition.size;
  // Written as a negated comparison so that a size that isn't a number is turned away along with
  // zero and negative ones, before anything is divided by it.
  if (!look_scene || !(width > 0) || !(height > 0)) return items;

  const std::map<LayoutSource, InView> in_view = sources_in_view(project, *look_scene, time, width, height);
  if (in_view.empty()) return items;
  SourceAspects aspects;
  AvailableSources available;
  for (const auto& [source, seen] : in_view) {
    aspects[source] = seen.aspect;
    if (source == LayoutSource::screen) available.screen = true;
    if (source == LayoutSource::camera) available.camera = true;
    if (source == LayoutSource::visual) available.visual = true;
  }
  // Static, so that the reference below has something lasting to refer to when the scene has no
  // zooms.
  static const SceneZooms kNoZooms;
  const SceneZooms& zooms = composition.scene->zooms ? *composition.scene->zooms : kNoZooms;
  const LookPlan plan = LookScene::plan(*look_scene, time, aspects, zooms, width, height);
  // Settled takes both: the plan has no second set of panes coming in, and the layout sampled at
  // this time is not on its way to another.
  const bool settled = !plan.next_panes && LayoutSample::is_settled(layout_resolver::sample(
                                               look_scene->spans, look_scene->default_arrangement, time.seconds()));

  const ProjectLook look = project.look.value_or(ProjectLook{});
  const Owner owner = owner_at(project, look, time, available);
  const Rect bounds = normalised(LookGeometry::content_rect(look_scene->canvas, width, height, 1), width, height);

  for (const PaneDraw& pane : plan.panes) {
    const auto seen = in_view.find(pane.placement.source);
    // The plan may hold a pane whose source has no clip here; it gets no item, as there would be
    // no clip id to give it.
    if (seen == in_view.end()) continue;
    auto [place, hint] = place_of(pane.placement, owner, look, settled);
    SourceItem item;
    item.place = std::move(place);
    item.clip = seen->second.clip;
    item.name = source_name(pane.placement.source);
    item.hint = std::move(hint);
    item.rect = normalised(pane.placement.rect, width, height);
    item.bounds = bounds;
    item.source = pane.placement.source;
    items.push_back(std::move(item));
  }
  // The panes come in drawing order, back to front. Reversed, a base and its overlay become
  // overlay then base, so the first hit in a search is the one on top.
  std::reverse(items.begin(), items.end());
  return items;
}

}  // namespace corvelin::app::canvas_view
