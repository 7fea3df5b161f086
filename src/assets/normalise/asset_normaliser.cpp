/*
 * Turns one source file into a NormalisedAsset record, plus whatever converted file, thumbnail and
 * analysis files it needs in the destination folder. The format sniffed from the content picks one
 * path per kind of asset, and that path either describes the source as it stands or writes a
 * replacement and describes that. Paths share their last step where they can: converted movies end
 * in video(), and TIFF pictures end in still(). A failed conversion or probe is returned as an
 * error, while a failed thumbnail just leaves the field empty. The class holds only its settings,
 * so calls share nothing but the destination, where the output names are fixed.
 */
#include "assets/normalise/asset_normaliser.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include <fmt/format.h>

#include "assets/files/cube_lut.h"
#include "assets/files/platform/audio_conversion.h"
#include "assets/files/platform/fonts.h"
#include "assets/files/platform/svg_rasteriser.h"
#include "assets/files/platform/thumbnailer.h"
#include "assets/files/raster_image.h"
#include "assets/normalise/animated_image.h"
#include "assets/normalise/audio_normaliser.h"
#include "assets/provider/provider_files.h"
#include "core/files/atomic_write.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "media/io/ffmpeg/hevc_transcoder.h"
#include "media/io/stills/still_decoder.h"
#include "media/plan/render_plan.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Records hold these bare names, not paths, so they are read relative to the destination. Because
// they are fixed, normalising into the same folder again reuses the same names.
constexpr std::string_view kMovie = "normalised.mov";
constexpr std::string_view kPicture = "normalised.png";
constexpr std::string_view kSound = "normalised.wav";
constexpr std::string_view kPeaks = "peaks.bin";
constexpr std::string_view kLoudness = "loudness.json";

std::string source_name(const fs::path& path) { return path.filename().string(); }

// The extension in lower case without its dot: "Take.WAV" gives "wav", and a name without an
// extension gives an empty string.
std::string lower_extension(const fs::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  // The parameter is unsigned because std::tolower is undefined for negative values, which a plain
  // char can hold for bytes outside ASCII.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

bool is_sound(AssetFormat format) {
  switch (format) {
    case AssetFormat::wav:
    case AssetFormat::aiff:
    case AssetFormat::mp3:
    case AssetFormat::m4a:
    case AssetFormat::caf:
    case AssetFormat::flac:
    case AssetFormat::ogg: return true;
    default: return false;
  }
}

bool is_font(AssetFormat format) {
  return format == AssetFormat::ttf || format == AssetFormat::otf || format == AssetFormat::ttc ||
         format == AssetFormat::woff || format == AssetFormat::woff2;
}

// A result's thumbnail, or none when making it failed: thumbnails never fail a normalisation.
std::optional<std::string> kept(Result<std::string, AssetError> thumbnail) {
  if (!thumbnail) return std::nullopt;
  return std::move(thumbnail).value();
}

}  // namespace

// Only "format" must be present. The first field that can't be decoded ends the read with its
// error, so a partly filled record is never returned.
Result<NormalisedAsset, DecodeError> JsonCodec<NormalisedAsset>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  NormalisedAsset a;
  a.format = TRY(o.req<AssetFormat>("format"));
  a.file = TRY(o.opt<std::string>("file"));
  a.thumbnail = TRY(o.opt<std::string>("thumbnail"));
  a.peaks = TRY(o.opt<std::string>("peaks"));
  a.loudness = TRY(o.opt<Loudness>("loudness"));
  a.media_kind = TRY(o.opt<MediaKind>("mediaKind"));
  a.duration = TRY(o.opt<double>("duration"));
  a.width = TRY(o.opt<std::int64_t>("width"));
  a.height = TRY(o.opt<std::int64_t>("height"));
  a.frame_rate = TRY(o.opt<double>("frameRate"));
  // A record without these keys reads as false and as an empty font list, unlike the optional
  // fields above, which stay absent.
  a.has_alpha = TRY(o.get_or<bool>("hasAlpha", false));
  a.has_audio = TRY(o.get_or<bool>("hasAudio", false));
  a.has_video = TRY(o.get_or<bool>("hasVideo", false));
  a.fonts = TRY(o.get_or<std::vector<FontFace>>("fonts", std::vector<FontFace>{}));
  return a;
}

// The keys must match those in read(). The three flags and the font list are written even when
// false or empty.
Json JsonCodec<NormalisedAsset>::write(const NormalisedAsset& a) {
  ObjOut out;
  out.put("format", a.format)
      .put_opt("file", a.file)
      .put_opt("thumbnail", a.thumbnail)
      .put_opt("peaks", a.peaks)
      .put_opt("loudness", a.loudness)
      .put_opt("mediaKind", a.media_kind)
      .put_opt("duration", a.duration)
      .put_opt("width", a.width)
      .put_opt("height", a.height)
      .put_opt("frameRate", a.frame_rate)
      .put("hasAlpha", a.has_alpha)
      .put("hasAudio", a.has_audio)
      .put("hasVideo", a.has_video)
      .put("fonts", a.fonts);
  return Json::from(std::move(out));
}

Result<NormalisedAsset, AssetError> AssetNormaliser::normalise(const fs::path& source, const fs::path& destination,
                                                               const std::vector<fs::path>& extra_files,
                                                               bool shared_source) const {
  // The error_code overload reports a folder that can't be made as a value instead of throwing; a
  // folder that already exists is no error.
  std::error_code error;
  fs::create_directories(destination, error);
  if (error) return unexpected(AssetError::normalise(error.message()));
  auto first = normalise_one(source, destination, shared_source);
  if (first) return first;
  // Extras are tried in order up to the first success, and their own errors are dropped. If the
  // source fails with A and the extras with B and C, the caller sees A, the error about the file
  // it asked for.
  for (const fs::path& extra : extra_files)
    if (auto other = normalise_one(extra, destination, shared_source)) return other;
  return first;
}

Result<NormalisedAsset, AssetError> AssetNormaliser::normalise_one(const fs::path& source, const fs::path& destination,
                                                                   bool shared_source) const {
  // The result for an extra file carries that file's own format, since each attempt sniffs again.
  const AssetFormat format = FormatSniffer::format_of(source);
  switch (format) {
    case AssetFormat::mov:
    case AssetFormat::mp4: {
      auto facts = media_probe::platform::video(source);
      if (!facts) return unexpected(std::move(facts.error()));
      // No codec named means the movie can be used directly, so no converted name is passed and
      // the record's file stays empty.
      if (!facts->codec) return video(source, format, *facts, std::nullopt, destination);
      // The probed alpha is handed on to the conversion; WebM below isn't probed first, so its
      // alpha is passed as unknown.
      return transcoded(source, format, render::codec_name(*facts->codec), facts->has_alpha, destination);
    }
    case AssetFormat::webm: return transcoded(source, format, "WebM", std::nullopt, destination);
    case AssetFormat::gif:
    case AssetFormat::webp:
    case AssetFormat::png: {
      // The frames are counted by the animation readers themselves: the probe's reader counts no WebP frames.
      auto image = AnimatedImage::open(source);
      // A picture the animation reader refuses falls back to still() too, and the reader's error
      // is dropped: a plain PNG belongs here, and a damaged file gets its error from still().
      if (!image || image->count() < 2) return still(source, format, destination);
      return animated(*image, format, destination);
    }
    case AssetFormat::jpeg:
    case AssetFormat::heic: return still(source, format, destination);
    case AssetFormat::tiff: return tiff(source, destination);
    case AssetFormat::svg: return svg(source, destination);
    case AssetFormat::lottie:
      return unexpected(AssetError::unsupported(
          "Lottie animations aren't rendered by this build; export it as an animated WebP, GIF or HEVC with alpha "
          "(.mov) instead"));
    case AssetFormat::cube: return lut(source, destination);
    case AssetFormat::unknown:
      return unexpected(
          AssetError::unsupported(fmt::format("The asset library doesn't know what {} is", source_name(source))));
    // Sounds and fonts are left to the group checks below. A new format needs a case above or a
    // place in is_sound or is_font, or it is refused as unknown.
    default: break;
  }
  if (is_font(format)) return font(source, format, destination);
  if (is_sound(format)) return sound(source, format, destination, shared_source);
  return unexpected(
      AssetError::unsupported(fmt::format("The asset library doesn't know what {} is", source_name(source))));
}

// The format is passed in rather than sniffed because tiff() calls this with the PNG it wrote but
// wants the record to say TIFF. The file field is left empty for such callers to fill.
Result<NormalisedAsset, AssetError> AssetNormaliser::still(const fs::path& source, AssetFormat format,
                                                           const fs::path& destination) const {
  const auto probe = media_probe::platform::image(source);
  if (!probe) return unexpected(AssetError::normalise(fmt::format("can't read {}", source_name(source))));
  NormalisedAsset out;
  out.format = format;
  out.thumbnail = kept(thumbnailer::platform::image(source, destination));
  out.width = probe->width;
  out.height = probe->height;
  out.has_alpha = probe->has_alpha;
  // Pictures count as having video, so it is media_kind that tells them from movies.
  out.has_video = true;
  out.media_kind = MediaKind::image;
  return out;
}

// `source` is the file the poster is drawn from, which after a conversion is the new movie;
// `converted` is the name to record, or none when the original is used.
NormalisedAsset AssetNormaliser::video(const fs::path& source, AssetFormat format,
                                       const media_probe::platform::VideoInfo& facts,
                                       const std::optional<std::string>& converted, const fs::path& destination) const {
  NormalisedAsset out;
  out.format = format;
  // An MP4 holding only sound has no frame to draw, so it gets no thumbnail and is recorded as
  // audio further down.
  if (facts.has_video) out.thumbnail = kept(thumbnailer::platform::video(source, destination, 0.4));
  out.file = converted;
  out.duration = facts.duration;
  out.width = facts.width;
  out.height = facts.height;
  out.frame_rate = facts.frame_rate;
  out.has_alpha = facts.has_alpha;
  out.has_audio = facts.has_audio;
  out.has_video = facts.has_video;
  out.media_kind = facts.has_video ? MediaKind::video : MediaKind::audio;
  return out;
}

Result<NormalisedAsset, AssetError> AssetNormaliser::transcoded(const fs::path& source, AssetFormat format,
                                                                std::string_view format_name, std::optional<bool> alpha,
                                                                const fs::path& destination) const {
  // Checked before anything is written, so the message can name the format and say how to get
  // ffmpeg.
  if (!settings_.ffmpeg)
    return unexpected(
        AssetError::normalise(fmt::format("This build can't decode {}, and converting it needs ffmpeg: {}", format_name,
                                          "install ffmpeg (apt-get install ffmpeg) or point SV_ENGINE_FFMPEG at it")));
  const fs::path movie = destination / kMovie;
  if (auto converted = hevc_transcoder::transcode(source, movie, *settings_.ffmpeg, true, alpha); !converted)
    return unexpected(AssetError::normalise(
        fmt::format("converting {} ({}): {}", source_name(source), format_name, converted.error().text())));
  // The converted movie is probed, not the source, so the size, duration and alpha in the record
  // are those of the file that will be played. The poster comes from it for the same reason: the
  // source can't be decoded here.
  auto facts = media_probe::platform::video(movie);
  if (!facts) return unexpected(std::move(facts.error()));
  return video(movie, format, *facts, std::string(kMovie), destination);
}

Result<NormalisedAsset, AssetError> AssetNormaliser::animated(const AnimatedImage& image, AssetFormat format,
                                                              const fs::path& destination) const {
  // Written through core's streamed write, so a crash never leaves half a movie under the final name.
  const fs::path movie = destination / kMovie;
  StreamedWrite out(movie);
  // The facts come back from the writer itself, so this path needs no probe of the finished movie.
  auto facts = image.write_hevc_with_alpha(out.temporary(), settings_.movies);
  if (!facts) return unexpected(std::move(facts.error()));
  // The commit has to come before video(), which opens the movie under its final name to draw the
  // poster.
  if (auto committed = out.commit(); !committed) {
    return unexpected(AssetError::normalise(fmt::format("can't write {}: {}", kMovie, committed.error().message())));
  }
  return video(movie, format, *facts, std::string(kMovie), destination);
}

Result<NormalisedAsset, AssetError> AssetNormaliser::tiff(const fs::path& source, const fs::path& destination) const {
  const auto picture = av::platform::decode_still(source);
  // A picture that decodes to an empty size is refused like an unreadable one, before it reaches
  // the scaling and writing below.
  if (!picture || picture->width == 0 || picture->height == 0)
    return unexpected(AssetError::normalise(fmt::format("can't read {}", source_name(source))));
  const fs::path png = destination / kPicture;
  // The target is the picture's own size, so nothing gets smaller; the call serves to produce the
  // RasterImage that the writer takes.
  const RasterImage raster = thumbnailer::platform::shrunk(*picture, picture->width, picture->height);
  if (auto written = ImageFiles::write(raster, png, false, Thumbnailer::kJpegQuality); !written)
    return unexpected(std::move(written.error()));
  // The PNG must be written by now, because still() probes it and makes the thumbnail from it.
  // Only the file name is then missing from the record.
  auto out = still(png, AssetFormat::tiff, destination);
  if (out) out->file = std::string(kPicture);
  return out;
}

Result<NormalisedAsset, AssetError> AssetNormaliser::svg(const fs::path& source, const fs::path& destination) const {
  const fs::path png = destination / kPicture;
  auto size = SVGRasteriser::rasterise(source, png, settings_.raster_size);
  if (!size) return unexpected(std::move(size.error()));
  NormalisedAsset out;
  out.format = AssetFormat::svg;
  out.file = std::string(kPicture);
  out.thumbnail = kept(thumbnailer::platform::image(png, destination));
  // The size is the one the rasteriser returned, width first, so the record describes the PNG and
  // not the drawing's own units.
  out.width = size->first;
  out.height = size->second;
  // Alpha is declared for every drawing, not measured from its pixels.
  out.has_alpha = true;
  out.has_video = true;
  out.media_kind = MediaKind::image;
  return out;
}

Result<NormalisedAsset, AssetError> AssetNormaliser::font(const fs::path& source, AssetFormat format,
                                                          const fs::path& destination) const {
  NormalisedAsset out;
  out.format = format;
  out.fonts = fonts::platform::faces(source);
  // A file with the format of a font but no readable face is an error here, so a returned font
  // record lists at least one.
  if (out.fonts.empty()) return unexpected(AssetError::normalise(fmt::format("no fonts in {}", source_name(source))));
  if (settings_.register_fonts) {
    const auto failures = fonts::platform::register_files({source});
    // One failure refuses the whole font, and only the first message is passed on.
    if (!failures.empty())
      return unexpected(
          AssetError::normalise(fmt::format("registering {}: {}", source_name(source), failures.begin()->second)));
  }
  // A font has no media kind, size or duration, so those fields stay empty, and with no file name
  // the source itself is used.
  out.thumbnail = kept(thumbnailer::platform::font(source, destination, 512, 256));
  return out;
}

Result<NormalisedAsset, AssetError> AssetNormaliser::lut(const fs::path& source, const fs::path& destination) const {
  auto look = looks::CubeLUT::read(source);
  if (!look) return unexpected(std::move(look.error()));
  NormalisedAsset out;
  out.format = AssetFormat::cube;
  // The thumbnail is drawn from the parsed table, so a look that can't be read has already
  // returned its error and the file isn't read twice.
  out.thumbnail = kept(Thumbnailer::lut(*look, destination));
  return out;
}

Result<NormalisedAsset, AssetError> AssetNormaliser::sound(const fs::path& source, AssetFormat format,
                                                           const fs::path& destination, bool shared_source) const {
  static constexpr std::string_view kSharedKept[] = {"m4a", "mp3", "wav", "aif", "caf", "aiff"};
  // A shared source is kept by the extension of its name, not by its sniffed format, and then none
  // of the checks below are made.
  bool keep = shared_source && std::ranges::find(kSharedKept, lower_extension(source)) != std::end(kSharedKept);
  if (!keep) {
    // When the facts can't be read, `keep` stays false and the sound goes on to conversion, where
    // ffmpeg may still help.
    if (const auto facts = audio_conversion::platform::facts(source)) {
      // Already in the target form: a 48 kHz stereo PCM WAV is kept, while the same sound at 44.1
      // kHz or with six channels is converted.
      const bool plain = facts->sample_rate == 48'000 && facts->is_pcm && facts->channels <= 2 &&
                         (format == AssetFormat::wav || format == AssetFormat::aiff || format == AssetFormat::caf);
      const bool long_sound =
          facts->sample_rate > 0 && static_cast<double>(facts->frames) / facts->sample_rate > kLongestKeptSound;
      keep = plain || long_sound;
    }
  }
  const fs::path normalised = destination / kSound;
  if (keep) {
    std::error_code ignored;
    // A sound file from an earlier run would contradict a record that names none. A failed removal
    // is ignored, since usually there is nothing to remove.
    fs::remove(normalised, ignored);
  }
  // Without a target path the sound is only analysed; peaks and loudness are needed either way.
  auto analysis = AudioNormaliser::normalise(source, keep ? std::nullopt : std::optional(normalised), settings_.ffmpeg);
  if (!analysis) return unexpected(std::move(analysis.error()));
  if (auto written = AudioNormaliser::write_peaks(destination / kPeaks, analysis->peaks); !written)
    return unexpected(AssetError::normalise(written.error().message()));
  // The same storable value goes into the loudness file and the record, so the two agree.
  const Loudness loudness = AudioNormaliser::storable(analysis->loudness);
  if (auto written = AudioNormaliser::write_loudness(destination / kLoudness, loudness); !written)
    return unexpected(AssetError::normalise(written.error().message()));
  NormalisedAsset out;
  out.format = format;
  // The analysis says whether a file was written, so the record names "normalised.wav" on its word
  // and not on `keep`.
  if (analysis->wrote_file) out.file = std::string(kSound);
  out.thumbnail = kept(Thumbnailer::waveform(analysis->peaks, destination, 512, 128));
  out.peaks = std::string(kPeaks);
  out.loudness = loudness;
  out.duration = analysis->duration;
  out.has_audio = true;
  out.media_kind = MediaKind::audio;
  return out;
}

}  // namespace corvelin
