/*
 * Holds the two fallback rules for analysis results: which matte a cut-out gets, and no Auphonic
 * voice without a lookup.
 */
#include "media/plan/render_assets.h"

namespace corvelin::render {

std::optional<std::filesystem::path> matte_for_cutout(const RenderAssets& assets, const MediaItem& media,
                                                      const Cutout& cutout) {
  // Asks just these two slots, so an implementation's matte_url_cutout can pass itself in without
  // recursing.
  if (std::optional<std::filesystem::path> made = assets.matte_url_mode(media, cutout.mode)) return made;
  return assets.matte_url(media);
}

std::optional<std::filesystem::path> auphonic_voice_for(const AuphonicVoiceLookup& voice,
                                                        const std::filesystem::path& analysis_folder,
                                                        const project_folder::ProjectFolder& project,
                                                        const MediaItem& media, std::string_view choice) {
  // Calling an empty std::function would throw.
  if (!voice) return std::nullopt;
  return voice(analysis_folder / "auphonic", media.id, project.url_for_path(media.path), choice);
}

}  // namespace corvelin::render
