/*
 * Works out what moving a project from one kit version to another would do, as edit commands plus
 * the lines that explain them, without changing the project. For most settings it compares three
 * values: the base version's, the target's and the project's own. A value still equal to the base
 * follows the kit, and one the person changed stays. update_plan runs the parts in order over one
 * Tally, which gathers the lines and the part names for the update record. Look commands come
 * before caption commands, which are computed from their result, and the new kit link is written
 * last.
 */
#include "api/kits/kit_update_plan.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <filesystem>
#include <utility>

#include "api/captions/caption_style.h"
#include "api/kits/kit_apply_plan.h"
#include "api/kits/kit_description.h"
#include "api/kits/kit_pin.h"
#include "api/kits/kit_sounds.h"
#include "api/kits/kits.h"
#include "core/files/read_whole_file.h"
#include "core/json/json_value.h"
#include "core/json/number_text.h"
#include "core/kit/graphics_tokens.h"
#include "core/kit/kit_direction.h"
#include "core/kit/kit_tokens.h"
#include "core/params/voice_chain_words.h"
#include "core/text/unicode_text.h"

namespace corvelin::kits {

namespace {

namespace fs = std::filesystem;

// One part made of two values: a project that changes only the shadow space has its own padding,
// since equality covers both.
struct Padding {
  double amount = 0;
  bool reservesShadowSpace = false;

  friend bool operator==(const Padding&, const Padding&) = default;
};

using Framing = std::pair<ItemFraming, ItemFraming>;  // the screen's, the camera's

// The seven look parts the update compares, each with what stands for it when the look leaves it unset.
struct LookParts {
  // Backdrop, padding and framing come from the canvas together, so without a canvas all three are
  // empty. The bubble and screen have defaults instead, so they can be compared even when a look
  // leaves them out.
  std::optional<CanvasBackdrop> backdrop;
  std::optional<Padding> padding;
  std::optional<Framing> framing;
  LayoutBubble bubble = LayoutBubble::defaults();
  ScreenPlacement screen;
  std::optional<LayoutChoice> layout;
  std::optional<CanvasAspect> aspect;

  void take_canvas(const std::optional<CanvasStyle>& canvas) {
    if (!canvas) return;
    backdrop = canvas->backdrop;
    padding = Padding{canvas->padding, canvas->reservesShadowSpace};
    framing = Framing{canvas->screen, canvas->camera};
  }

  // A version's look, its picture backdrop pointed into the version's pin.
  static LookParts of(const KitLook& look, const std::string& pinned_path) {
    LookParts parts;
    parts.take_canvas(pinned_canvas(look.canvas, pinned_path));
    parts.bubble = look.camera.value_or(LayoutBubble::defaults());
    parts.screen = look.screen.value_or(ScreenPlacement{});
    parts.layout = look.defaultLayout;
    parts.aspect = look.aspect;
    return parts;
  }
  static LookParts of(const std::optional<ProjectLook>& look) {
    LookParts parts;
    if (!look) return parts;
    parts.take_canvas(look->canvas);
    parts.bubble = look->bubble();
    parts.screen = look->screen.value_or(ScreenPlacement{});
    parts.layout = look->defaultLayout;
    parts.aspect = look->aspect;
    return parts;
  }
};

// The result of one comparison. The field new_in carries the meaning Collect::note gives it, and
// take_target says whether the project ends with the target's value.
struct Decision {
  PartOutcome outcome = PartOutcome::none;
  bool new_in = false;
  bool take_target = false;
};

// The three-way rule. An absent base or target: that version doesn't set the part.
template <class V, class Equal>
Decision three_way(const std::optional<V>& base, const std::optional<V>& target, const V& project, Equal equal) {
  // A part the target leaves out keeps the project's value, whether or not it still matches the
  // base. It is reported as dropped only if the base had set it.
  if (!target) return Decision{base ? PartOutcome::dropped : PartOutcome::none, false, false};
  const bool as_target = equal(project, *target);
  // Without a base there is nothing to tell a person's own value from an untouched one, so any
  // value that differs from the target is replaced.
  if (!base) return as_target ? Decision{} : Decision{PartOutcome::changed, true, true};
  const bool as_base = equal(project, *base);
  // Tested before the base, so a project that already has the target's value gives no line, even
  // if the person set it by hand.
  if (as_target) return Decision{};
  // Base 12, target 40, project 12: untouched since the base, so the project takes 40.
  if (as_base) return Decision{PartOutcome::changed, false, true};
  // Base 12, target 40, project 20: the project keeps 20 and new_in is true, so the line can
  // mention 40. With the target also at 12, new_in is false and the kit's value is left out.
  return Decision{PartOutcome::kept, !equal(*target, *base), false};
}

// The plan's lines and the parts the new kit link's update record names, in the order they were decided.
struct Tally {
  Collect lines;
  std::vector<std::string> changed;
  std::vector<std::string> kept;

  // Dropped and unchanged parts are left out of the update record. Dropped ones appear only as
  // lines.
  void join(KitPart part, PartOutcome outcome) {
    if (outcome == PartOutcome::changed) changed.emplace_back(word_of(part));
    if (outcome == PartOutcome::kept) kept.emplace_back(word_of(part));
  }

  // One look or caption part decided and noted; the value the project ends with.
  template <class V, class Equal, class Words>
  V decide(KitPart part, const std::optional<V>& base, const std::optional<V>& target, const V& project, Equal equal,
           Words words) {
    const Decision decision = three_way(base, target, project, equal);
    lines.note(part, decision.outcome, decision.new_in, words(project),
               target ? std::optional<std::string>(words(*target)) : std::nullopt);
    join(part, decision.outcome);
    // The target is dereferenced only when take_target is set, which three_way does only for a
    // target that is present.
    return decision.take_target ? *target : project;
  }
};

// Keeps "doesn't set it" apart from "sets it to nothing". For a part that is itself optional, the
// outer level says whether the version has a say and the inner one holds the value, so a look
// without a canvas sets the backdrop to none instead of leaving it open.
template <class V>
std::optional<V> set_if(bool sets, const V& value) {
  return sets ? std::optional<V>(value) : std::nullopt;
}

// Numbers are compared exactly, so even a tiny move of the bubble makes it the project's own.
bool same_bubble(const LayoutBubble& a, const LayoutBubble& b) {
  return a.center.x == b.center.x && a.center.y == b.center.y && a.relativeHeight == b.relativeHeight &&
         a.shape == b.shape && a.visible == b.visible && a.mirrored == b.mirrored;
}

bool same_screen(const ScreenPlacement& a, const ScreenPlacement& b) {
  return a.center.x == b.center.x && a.center.y == b.center.y && a.scale == b.scale;
}

// The slack stops a rounding difference from counting as the person's own style: sizes 1.0 and
// 1.0000005 are the same, 1.0 and 1.01 are not.
bool same_caption_style(const KitCaptionStyle& a, const KitCaptionStyle& b) {
  constexpr double kSlack = 0.000001;
  return a.preset == b.preset && std::fabs(a.fontScale - b.fontScale) <= kSlack &&
         std::fabs(a.verticalPosition - b.verticalPosition) <= kSlack;
}

// For optional values, two empty ones are equal and an empty one differs from any set one.
const auto equal = [](const auto& a, const auto& b) { return a == b; };

// The look parts decided, and the commands that give the project the look they end with.
std::vector<EditCommand> look_commands(Tally& tally, const Project& project, const KitVersion& base,
                                       const KitVersion& target) {
  const auto& base_look = base.settings.look;
  const auto& target_look = target.settings.look;
  // With no look on either side the kit has no say, so the project's look gets neither lines nor
  // commands.
  if (!base_look && !target_look) return {};
  // Stands in for the version without a look. Its defaults never take part in a decision, because
  // set_if turns them into absent values.
  const LookParts none;
  const LookParts b =
      base_look ? LookParts::of(*base_look, KitRef::pinned_path(base.manifest.id, base.manifest.version)) : none;
  const LookParts t =
      target_look ? LookParts::of(*target_look, KitRef::pinned_path(target.manifest.id, target.manifest.version))
                  : none;
  const LookParts p = LookParts::of(project.look);
  const bool bs = base_look.has_value();
  const bool ts = target_look.has_value();

  // Collects the value each part ends with, taken or kept. The look is then placed as a whole, so
  // kept parts must be filled in as well as changed ones.
  LookParts end;
  end.backdrop = tally.decide(
      KitPart::backdrop, set_if(bs, b.backdrop), set_if(ts, t.backdrop), p.backdrop, equal,
      [](const std::optional<CanvasBackdrop>& v) { return v ? describe_backdrop(*v) : std::string("none"); });
  end.padding = tally.decide(
      KitPart::padding, set_if(bs, b.padding), set_if(ts, t.padding), p.padding, equal,
      [](const std::optional<Padding>& v) { return v ? message_number_text(v->amount) : std::string("none"); });
  end.framing = tally.decide(KitPart::framing, set_if(bs, b.framing), set_if(ts, t.framing), p.framing, equal,
                             [](const std::optional<Framing>& v) { return describe_framing(v); });
  end.bubble = tally.decide(KitPart::cameraBubble, set_if(bs, b.bubble), set_if(ts, t.bubble), p.bubble, same_bubble,
                            [](const LayoutBubble& v) { return describe_bubble(v); });
  end.screen = tally.decide(KitPart::screenPlacement, set_if(bs, b.screen), set_if(ts, t.screen), p.screen, same_screen,
                            [](const ScreenPlacement& v) { return describe_screen(v); });
  end.layout = tally.decide(KitPart::defaultLayout, set_if(bs, b.layout), set_if(ts, t.layout), p.layout, same_layout,
                            [](const std::optional<LayoutChoice>& v) { return describe_layout(v); });
  // A version sets the aspect only when its look names one.
  end.aspect = tally.decide(KitPart::aspect, set_if(bs && b.aspect, b.aspect), set_if(ts && t.aspect, t.aspect),
                            p.aspect, equal, [](const std::optional<CanvasAspect>& v) { return describe_aspect(v); });

  // Rebuilds a look from the decided parts, in the form placed_look_commands takes.
  KitLook placed;
  // A canvas is made only if one of its three parts has a value; otherwise the placed look has
  // none. Parts still empty keep the CanvasStyle defaults.
  if (end.backdrop || end.padding || end.framing) {
    CanvasStyle canvas;
    if (end.backdrop) canvas.backdrop = *end.backdrop;
    if (end.padding) {
      canvas.padding = end.padding->amount;
      canvas.reservesShadowSpace = end.padding->reservesShadowSpace;
    }
    if (end.framing) {
      canvas.screen = end.framing->first;
      canvas.camera = end.framing->second;
    }
    // The visual's framing is no kit part: the project keeps its own, so an update never drops it.
    if (project.look && project.look->canvas) canvas.visual = project.look->canvas->visual;
    placed.canvas = std::move(canvas);
  }
  placed.camera = end.bubble;
  placed.screen = end.screen;
  placed.defaultLayout = end.layout;
  placed.aspect = end.aspect;
  std::vector<std::string> discarded;
  return placed_look_commands(project, placed, discarded);
}

// updateTrack for each voice track that follows the kit's chain; the lines for the tracks that keep their own.
void voice_chain_commands(Tally& tally, std::vector<EditCommand>& commands, const Project& project,
                          const KitVersion& base, const KitVersion& target) {
  const auto& base_chain = base.settings.voiceChain;
  const auto& target_chain = target.settings.voiceChain;
  const std::vector<const Track*> tracks = voice_tracks(project);
  const std::int64_t n = target.manifest.version;
  if (!target_chain) {
    // Without voice tracks there is nothing for the project to keep, so no line is written.
    if (base_chain && !tracks.empty()) {
      tally.lines.dropped.emplace_back(
          KitPart::voiceChain, fmt::format("voice chain: v{} doesn't set it any more; the project keeps its own", n));
    }
    return;
  }
  const std::optional<VoiceChain>& t = *target_chain;
  std::vector<std::string> taken;
  std::vector<std::string> kept;
  for (const Track* track : tracks) {
    // Already on the target's chain: no command, and the track is named in neither list.
    if (same_chain(t, track->voiceChain)) continue;
    // With no base chain every remaining track takes the target's. Otherwise only tracks still on
    // the base's chain do.
    if (!base_chain || same_chain(track->voiceChain, *base_chain)) {
      JSONObject patch;
      // A target that sets "no chain" is written as an explicit null, which differs from a patch
      // without the key.
      patch.set("voiceChain", t ? JSONValue::from(*t) : JSONValue(nullptr));
      commands.emplace_back(UpdateTrackArgs{.trackID = track->id, .patch = JSONValue(std::move(patch))});
      taken.push_back(track->name);
    } else {
      kept.push_back(fmt::format("{} on {}", voice_chain::describe(track->voiceChain), track->name));
    }
  }
  if (!taken.empty()) {
    tally.lines.changes.emplace_back(
        KitPart::voiceChain,
        base_chain
            ? fmt::format("voice chain: {} \u2192 {} on {}", voice_chain::describe(*base_chain),
                          voice_chain::describe(t), fmt::join(taken, ", "))
            : fmt::format("voice chain: {} on {} (new in v{})", voice_chain::describe(t), fmt::join(taken, ", "), n));
    tally.join(KitPart::voiceChain, PartOutcome::changed);
  }
  if (!kept.empty()) {
    // The target's chain is mentioned only if the kit itself moved. If it is the same as the
    // base's, only the project differs.
    const bool moved = base_chain && !same_chain(*base_chain, t);
    tally.lines.kept.emplace_back(
        KitPart::voiceChain,
        fmt::format("voice chain: {}{}", fmt::join(kept, "; "),
                    moved ? fmt::format(" (v{} has {})", n, voice_chain::describe(t)) : std::string()));
    tally.join(KitPart::voiceChain, PartOutcome::kept);
  }
}

// A graphics token's value in the words the kit sheet uses, lower-cased; an absent value reads as the
// token's default wording.
std::string graphics_value_words(std::string_view key, const ParamValue* value) {
  // A map holding only this token, so the wording can't be affected by other tokens of the
  // version.
  Tokens alone;
  if (value) alone.values.emplace(std::string(key), *value);
  return to_lower(graphics_words(key, graphics_shown(alone, key)));
}

// Points into the given map, so the result is valid only as long as that map is.
const ParamValue* token_in(const std::map<std::string, ParamValue>& tokens, std::string_view key) {
  const auto found = tokens.find(std::string(key));
  return found == tokens.end() ? nullptr : &found->second;
}

// Two missing values are the same and a missing one differs from any present one. The pointer
// comparison is reached only when at least one is null.
bool same_value(const ParamValue* a, const ParamValue* b) { return a && b ? *a == *b : a == b; }

// The project's graphics overrides carried over where they still differ from the kit; the command when
// they change.
void graphics_commands(Tally& tally, std::vector<EditCommand>& commands, const Project& project, const KitVersion& base,
                       const KitVersion& target) {
  const Tokens overrides = graphics_overrides(project.metadata);
  Tokens carried;
  std::vector<std::string> changes;
  std::vector<std::string> kept;
  for (const GraphicsToken& token : kGraphicsTokens) {
    const ParamValue* b = token_in(base.tokens, token.name);
    const ParamValue* t = token_in(target.tokens, token.name);
    const ParamValue* o = overrides.value(token.name);
    // What the project shows before the update: its override if it has one, otherwise the base's
    // value.
    const ParamValue* e = o ? o : b;
    const std::string label = to_lower(token.label);
    // An override equal to the base counts as following the kit. With base 8, override 8 and
    // target 12, the line reads from 8 to 12 and the override is not carried.
    if (same_value(e, b)) {
      if (!same_value(t, e)) {
        changes.push_back(fmt::format("{} {} \u2192 {}", label, graphics_value_words(token.name, e),
                                      graphics_value_words(token.name, t)));
      }
    } else if (!same_value(t, o)) {
      carried.values.emplace(std::string(token.name), *o);
      kept.push_back(fmt::format("{} {} as set in this project{}", label, graphics_value_words(token.name, o),
                                 same_value(t, b) ? std::string()
                                                  : fmt::format(" (v{} has {})", target.manifest.version,
                                                                graphics_value_words(token.name, t))));
    }
  }
  constexpr std::string_view kName = "graphics style (surface, corners, stroke, shadow, lower third, motion)";
  if (!changes.empty()) {
    tally.lines.changes.emplace_back(KitPart::graphics,
                                     fmt::format("{}: {} (graphics redraw)", kName, fmt::join(changes, ", ")));
    tally.join(KitPart::graphics, PartOutcome::changed);
  }
  if (!kept.empty()) {
    tally.lines.kept.emplace_back(KitPart::graphics, fmt::format("{}: {}", kName, fmt::join(kept, ", ")));
    tally.join(KitPart::graphics, PartOutcome::kept);
  }
  // Text that held nothing usable is cleared too, so the key never outlives the overrides it stood for.
  const bool held = project.metadata.contains(std::string(kKitGraphicsMetadataKey));
  // Writes only when the overrides change, or when the key is there with nothing left to hold. A
  // project with no overrides and no key gets no command.
  if (!(carried == overrides) || (carried.values.empty() && held)) {
    const auto text = graphics_overrides_value(carried);
    commands.push_back(metadata_patch(kKitGraphicsMetadataKey, text ? JSONValue(*text) : JSONValue(nullptr)));
  }
}

// Unreadable on both sides is the same file; on one side a difference.
bool same_file(const fs::path& a, const fs::path& b) {
  const auto left = read_whole_file(a);
  const auto right = read_whole_file(b);
  if (!left || !right) return !left && !right;
  return *left == *right;
}

bool sounds_differ(const KitVersion& base, const KitVersion& target) {
  const auto before = base.sounds();
  const auto after = target.sounds();
  // The maps are compared first. Once they match, both versions have the same roles and file
  // names, and only the bytes can differ.
  if (before != after) return true;
  for (const auto& [role, sound] : before) {
    if (!same_file(base.folder / sound.file, target.folder / sound.file)) return true;
  }
  return false;
}

std::string sounds_words(const std::map<std::string, KitSound>& sounds) {
  return sounds.empty() ? std::string("none") : describe_sounds(sounds);
}

std::vector<fs::path> reference_frames(const KitVersion& version) { return files_in(version.folder / "references"); }

std::string names_words(const std::vector<fs::path>& files) {
  if (files.empty()) return "none";
  std::vector<std::string> names;
  for (const fs::path& file : files) names.push_back(file_name(file));
  return fmt::format("{}", fmt::join(names, ", "));
}

// Compares by position, so both lists must come in the same order. Counts and names are checked
// before any file is read.
bool references_differ(const std::vector<fs::path>& base, const std::vector<fs::path>& target) {
  if (base.size() != target.size()) return true;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (file_name(base[i]) != file_name(target[i])) return true;
  }
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (!same_file(base[i], target[i])) return true;
  }
  return false;
}

}  // namespace

// Chains are compared in normalized form, so two that differ only before normalizing count as the
// same. No chain equals only no chain.
bool same_chain(const std::optional<VoiceChain>& a, const std::optional<VoiceChain>& b) {
  if (!a || !b) return !a && !b;
  return a->normalized() == b->normalized();
}

// Two absent layouts are the same; an absent one differs from a choice with neither preset nor
// arrangement.
bool same_layout(const std::optional<LayoutChoice>& a, const std::optional<LayoutChoice>& b) {
  if (!a || !b) return !a && !b;
  return a->preset == b->preset && a->arrangement == b->arrangement;
}

// Graphics tokens have their own line from graphics_commands; leaving them in would report the
// same change twice.
std::map<std::string, ParamValue> without_graphics(const std::map<std::string, ParamValue>& tokens) {
  std::map<std::string, ParamValue> out;
  for (const auto& [name, value] : tokens) {
    if (!is_graphics_name(name)) out.emplace(name, value);
  }
  return out;
}

KitUpdatePlan update_plan(const Project& project, const KitVersion& base, const KitVersion& target,
                          const std::string& settings_digest) {
  Tally tally;
  // Must come before any part is decided, since the lines print this number as they are made.
  tally.lines.target_version = target.manifest.version;
  std::vector<EditCommand> commands = look_commands(tally, project, base, target);

  // Caption style: restyled against the project as the look commands leave it (a new aspect moves sizes).
  const auto& target_captions = target.settings.captions;
  const KitCaptionStyle own_captions = caption_style::read(project);
  // Uses three_way directly instead of Tally::decide, because a taken style becomes commands for
  // the project, not a value to place.
  const Decision captions = three_way(base.settings.captions, target_captions, own_captions, same_caption_style);
  tally.lines.note(
      KitPart::captions, captions.outcome, captions.new_in, describe_caption_style(own_captions),
      target_captions ? std::optional<std::string>(describe_caption_style(*target_captions)) : std::nullopt);
  tally.join(KitPart::captions, captions.outcome);
  if (captions.outcome == PartOutcome::changed) {
    // The caption commands are worked out on a project with the look commands already applied.
    // They must also stay after them in the list, or they would run against a different state.
    const Project looked = with_commands_applied(project, commands);
    // The changed outcome arises only with a target style, so the dereference has a value.
    for (EditCommand& command : caption_style::commands(looked, *target_captions))
      commands.push_back(std::move(command));
  }

  voice_chain_commands(tally, commands, project, base, target);

  const auto& base_presets = base.settings.exportPresets;
  const auto& target_presets = target.settings.exportPresets;
  // Only the two versions are compared, so a difference is a change whatever the project holds,
  // and no command is needed for it.
  if (base_presets != target_presets) {
    tally.lines.changes.emplace_back(
        KitPart::exportPresets,
        fmt::format("export presets: {} \u2192 {}", describe_presets(base_presets), describe_presets(target_presets)));
    tally.join(KitPart::exportPresets, PartOutcome::changed);
  }

  // No command for the tokens: the project reads them from the pin its kit link names.
  const std::vector<std::string> tokens = token_changes(without_graphics(base.tokens), without_graphics(target.tokens));
  if (!tokens.empty()) {
    tally.lines.changes.emplace_back(
        KitPart::tokens,
        fmt::format("colours and fonts (tokens): {} (graphics that follow the kit redraw)", fmt::join(tokens, ", ")));
    tally.join(KitPart::tokens, PartOutcome::changed);
  }

  graphics_commands(tally, commands, project, base, target);

  if (sounds_differ(base, target)) {
    tally.lines.changes.emplace_back(
        KitPart::sounds, fmt::format("sounds (stings, bed, effects): {} \u2192 {}", sounds_words(base.sounds()),
                                     sounds_words(target.sounds())));
    tally.join(KitPart::sounds, PartOutcome::changed);
  }

  // A version without a direction counts as an empty one, so adding or removing the whole text
  // still lists its headings.
  std::vector<std::string> direction =
      base.direction().value_or(KitDirection{}).changed_headings(target.direction().value_or(KitDirection{}));
  const std::vector<fs::path> base_frames = reference_frames(base);
  const std::vector<fs::path> target_frames = reference_frames(target);
  if (references_differ(base_frames, target_frames)) {
    // Changed frames join the headings, so new pictures alone are enough to produce the direction
    // line.
    direction.push_back(
        fmt::format("reference frames {} \u2192 {}", names_words(base_frames), names_words(target_frames)));
  }
  if (!direction.empty()) {
    tally.lines.changes.emplace_back(
        KitPart::direction,
        fmt::format("direction for the agent (and its reference frames): {}", fmt::join(direction, ", ")));
    tally.join(KitPart::direction, PartOutcome::changed);
  }

  // The new link takes its identity, pin path and parts from the target; the base lends only its
  // version number, to the update record.
  KitUpdatePlan plan;
  plan.kit.id = target.manifest.id;
  plan.kit.name = target.manifest.name;
  plan.kit.version = target.manifest.version;
  plan.kit.path = KitRef::pinned_path(target.manifest.id, target.manifest.version);
  plan.kit.parts = target.settings.parts();
  plan.kit.settingsSHA256 = settings_digest;
  // Moves the names out of the tally, so every part must have been joined by now.
  plan.kit.updated = KitUpdated{base.manifest.version, std::move(tally.changed), std::move(tally.kept)};
  // Built after the update record is filled in, because the metadata value is made from the
  // finished link.
  commands.push_back(metadata_patch(kKitMetadataKey, JSONValue(plan.kit.metadata_value())));
  plan.commands = std::move(commands);
  plan.label = fmt::format("Update Kit {} to v{}", target.manifest.name, target.manifest.version);
  plan.changes = std::move(tally.lines.changes);
  plan.kept = std::move(tally.lines.kept);
  plan.dropped = std::move(tally.lines.dropped);
  return plan;
}

}  // namespace corvelin::kits
