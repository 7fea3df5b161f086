/*
 * Builds the inspector's panels for the edit, graphics, colour and sound modes and keeps the
 * latest one. Each mode first settles its own state, then fills a ReadKey and hands it to cached()
 * with a function that builds the panel if the key is new. The modes share a single cache slot, so
 * switching between them builds again. The common switch is shared too, while the edit and sound
 * modes remember their selections separately.
 */
#include "app/inspector/panels/inspector.h"

#include <utility>

#include "app/inspector/colour/grade.h"
#include "app/inspector/panels/read_kit.h"
#include "app/inspector/read/gather.h"
#include "app/inspector/read/shared.h"
#include "app/inspector/sound/sound_read.h"
#include "core/kit/graphics_tokens.h"
#include "core/model/project.h"

namespace corvelin::app::inspector {
namespace {

// Uses find instead of operator[], so asking for a tab doesn't add an entry to the map.
Tab tab_or(const std::map<Kind, Tab>& tabs, Kind kind, Tab fallback) {
  const auto it = tabs.find(kind);
  return it == tabs.end() ? fallback : it->second;
}

}  // namespace

ReadKey Inspector::picking_key(std::uint64_t revision, const Selection& picked, const std::optional<std::string>& focus,
                               bool graphics) {
  // Must run before the key is filled and the panel built, since both read `common`.
  if (picked != selection) {
    common = false;
    selection = picked;
  }
  ReadKey key;
  key.mattes = mattes;
  key.focus = focus;
  key.revision = revision;
  key.selection = picked;
  key.tokens = tokens;
  key.common = common;
  key.graphics = graphics;
  return key;
}

template <class Build>
Inspector::Shared Inspector::cached(ReadKey key, Build build) {
  // A hit counts as no rebuild and takes no timing.
  if (cache && cache->first == key) return cache->second;
  const auto start = clock();
  // The build runs before the cache is touched, so if it throws, the previous panel and its key
  // remain. A panel handed out earlier outlives its replacement through the shared pointer.
  Shared built = std::make_shared<const Panel>(build());
  const std::chrono::duration<double, std::milli> took = clock() - start;
  ++rebuilds;
  // The timings stop at the cap, while `rebuilds` goes on counting.
  if (build_ms.size() < kTimingsCap) build_ms.push_back(static_cast<float>(took.count()));
  cache.emplace(std::move(key), built);
  return built;
}

Inspector::Shared Inspector::panel(const Project& project, std::uint64_t revision, const Selection& picked,
                                   const std::optional<std::string>& focus) {
  ReadKey key = picking_key(revision, picked, focus, false);
  return cached(std::move(key), [&] { return read::read_kit(project, picked, focus, common, tabs, mattes, tokens); });
}

Inspector::Shared Inspector::graphics_panel(const Project& project, std::uint64_t revision, const Selection& picked,
                                            const std::optional<std::string>& focus) {
  // The graphics flag keeps this panel apart from the edit mode's for the same selection and
  // revision.
  ReadKey key = picking_key(revision, picked, focus, true);
  return cached(std::move(key), [&] {
    if (read::gather(project, picked).empty()) return read::graphics_start_panel();
    return read::read_kit(project, picked, focus, common, graphics_tabs, mattes, tokens);
  });
}

Inspector::Shared Inspector::colour_panel(const Project& project, std::uint64_t revision, const Selection& picked,
                                          const std::optional<std::string>& focus, double playhead) {
  // The take is needed for the key, so it is worked out on every call, even when the panel is then
  // reused. The playhead isn't put in the key itself.
  const std::optional<std::string> take = colour.take_on_show(project, revision, picked, focus, playhead);
  const Tab tab = tab_or(tabs, Kind::Colour, Tab::Grade);
  ReadKey key;
  key.colour = colour.key(take, tab);
  key.revision = revision;
  return cached(std::move(key), [&] { return colour::read(project, revision, colour, tab, take); });
}

Inspector::Shared Inspector::sound_panel(const Project& project, std::uint64_t revision, const Selection& picked,
                                         const std::optional<std::string>& focus) {
  // The tab is set just when the selection changes, so a tab chosen by hand stays open while the
  // same clips are picked.
  if (picked != sound_selection) {
    sound_selection = picked;
    common = false;
    // Picking clips turns to their sound; letting go of them goes back to the mix.
    tabs[Kind::Mix] = picked.empty() ? Tab::Sound : Tab::Clip;
  }
  const Tab mix_tab = tab_or(tabs, Kind::Mix, Tab::Sound);
  ReadKey key;
  key.focus = focus;
  key.mix_tab = mix_tab;
  key.sound_revision = sound_revision;
  key.revision = revision;
  key.selection = picked;
  key.common = common;
  // On the Sound tab both fields stay at their defaults, so a change of kit or mattes alone
  // doesn't rebuild the mix.
  if (mix_tab == Tab::Clip) {
    // The Clip tab shows the clip reader's Audio tab, which follows the mattes and the kit like any panel.
    key.mattes = mattes;
    key.tokens = tokens;
  }
  // Takes the tabs from its caller in place of the inspector's own. It holds references to this
  // call's arguments, which is fine because cached() runs the build before returning.
  const sound::ClipReader reader = [&](const std::map<Kind, Tab>& audio_tabs) {
    return read::read_kit(project, picked, focus, common, audio_tabs, mattes, tokens);
  };
  return cached(std::move(key), [&] { return sound::read(project, sound, mix_tab, picked, reader); });
}

void Inspector::follow_kit(const Project& project, const std::filesystem::path& folder) {
  std::optional<std::string> now = kit_state_key(project.metadata);
  // The outer optional tells "never read" from "read, and there was no key", so the first call
  // reads the tokens even for a project without one.
  if (kit_key && *kit_key == now) return;
  tokens = Tokens::for_project(project.metadata, folder);
  // Stored after the tokens, so a read that throws is tried again on the next call.
  kit_key = std::move(now);
}

}  // namespace corvelin::app::inspector
