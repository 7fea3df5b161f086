#pragma once
// Where a media item's analysis results are, as renders ask: proxy, person mattes, converted copy, cleaned
// voices and the loudness measurement. Every slot only looks for a finished result and gives none when there
// isn't one; answers must be safe to ask from any thread. The analysis facade implements it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/files/project_folder.h"
#include "core/model/cutout.h"
#include "core/model/media_item.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin::render {

// The denoised voice and the weight its report gives the automatic strength.
struct DenoisedVoice {
  std::filesystem::path path;
  double auto_amount = 0;
};

// The de-reverbed voice, the de-reverbed version of the denoised voice when one was made, and the automatic
// weight of its report.
struct DereverbedVoice {
  std::filesystem::path path;
  std::optional<std::filesystem::path> cleaned;
  double auto_amount = 0;
};

class RenderAssets {
 public:
  virtual ~RenderAssets() = default;

  virtual std::optional<std::filesystem::path> proxy_url(const MediaItem& media) const = 0;
  // The person matte made with the analysis settings in force.
  virtual std::optional<std::filesystem::path> matte_url(const MediaItem& media) const = 0;
  virtual std::optional<std::filesystem::path> matte_url_mode(const MediaItem& media, CutoutMode mode) const = 0;
  virtual std::optional<std::filesystem::path> isolated_voice_url(const MediaItem& media) const = 0;
  virtual std::optional<DenoisedVoice> denoised_voice(const MediaItem& media) const = 0;
  // That no denoised voice can ever be made here: the denoiser's model isn't on this computer.
  virtual bool denoiser_missing() const { return false; }
  virtual std::optional<DereverbedVoice> dereverbed_voice(const MediaItem& media) const = 0;
  // `choice` is "studioVoice" or "aligned".
  virtual std::optional<std::filesystem::path> auphonic_voice(const MediaItem& media,
                                                              std::string_view choice) const = 0;
  virtual std::optional<Loudness> loudness(const MediaItem& media) const = 0;
  // The converted copy of a video whose picture this computer can't decode.
  virtual std::optional<std::filesystem::path> converted_url(const MediaItem& media) const = 0;
  // The matte for a clip's cut-out settings.
  virtual std::optional<std::filesystem::path> matte_url_cutout(const MediaItem& media, const Cutout& cutout) const = 0;
};

// The matte for a cut-out: the one made in the cut-out's mode, else the plain matte.
std::optional<std::filesystem::path> matte_for_cutout(const RenderAssets& assets, const MediaItem& media,
                                                      const Cutout& cutout);

// What an Auphonic job returned for a media item: (job folder, media id, media file, choice) -> the voice.
using AuphonicVoiceLookup = std::function<std::optional<std::filesystem::path>(
    const std::filesystem::path& folder, std::string_view media_id, const std::filesystem::path& media_file,
    std::string_view choice)>;

// The Auphonic voice of a media item: the lookup asked with the "auphonic" folder under the analysis's project
// folder, the media's id, its path resolved against the project folder, and the choice.
std::optional<std::filesystem::path> auphonic_voice_for(const AuphonicVoiceLookup& voice,
                                                        const std::filesystem::path& analysis_folder,
                                                        const project_folder::ProjectFolder& project,
                                                        const MediaItem& media, std::string_view choice);

}  // namespace corvelin::render
