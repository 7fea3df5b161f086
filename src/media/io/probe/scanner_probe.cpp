#include "media/io/probe/scanner_probe.h"

#include <system_error>

#include "core/files/fingerprint.h"
#include "core/text/path_parts.h"
#include "media/io/facts/error_text.h"
#include "media/io/probe/media_scanner.h"
#include "media/io/probe/probe.h"
#include "media/io/stills/still.h"

namespace corvelin::media_probe {

Result<MediaProbe, MediaError> probe(const std::filesystem::path& path) {
  const std::string text = project_folder::path_string(path);
  const std::string name = last_path_component(text);
  const auto kind = media_scanner::media_kind_for_path(text);
  if (!kind) return unexpected(MediaError::unreadable(name, std::string(kNotAMediaFile)));
  std::error_code error;
  (void)std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(path, error))
    return unexpected(MediaError::unreadable(name, std::string(kFileIsMissing)));
  return *kind == MediaKind::image ? av::platform::probe_image(path) : av::platform::probe_audio_visual(path);
}

void apply(const MediaProbe& probe, MediaItem& item) {
  item.duration = probe.duration;
  item.frameRate = probe.frame_rate;
  item.width = probe.width;
  item.height = probe.height;
  item.undecodableCodec = probe.undecodable_codec;
  item.pictureDelayCorrected = probe.camera_delay;
  item.hasVideo = probe.has_video;
  item.hasAudio = probe.has_audio;
  item.hasAlpha = probe.has_alpha;
  item.variableFrameRate = probe.variable_frame_rate;
  item.kind = probe.kind;
  if (probe.source_encoding) item.sourceEncoding = probe.source_encoding;
}

bool is_decodable(const std::filesystem::path& path) { return av::platform::is_decodable(path); }

}  // namespace corvelin::media_probe

namespace corvelin::av::scanner_probe {

Result<MediaItem, MediaError> probe_with_role(const std::filesystem::path& file,
                                              const project_folder::ProjectFolder& folder, std::string id,
                                              MediaRole role) {
  auto probe = media_probe::probe(file);
  if (!probe) return unexpected(probe.error());
  MediaItem item = MediaItem::with_id(std::move(id), folder.path(file), probe->kind, role);
  item.duration = probe->duration;
  item.frameRate = probe->frame_rate;
  item.width = probe->width;
  item.height = probe->height;
  item.hasVideo = probe->has_video;
  item.hasAudio = probe->has_audio;
  item.hasAlpha = probe->has_alpha;
  item.variableFrameRate = probe->variable_frame_rate;
  item.undecodableCodec = probe->undecodable_codec;
  item.sourceEncoding = probe->source_encoding;

  const auto stat = fingerprint::FileStat::of(file);
  if (!stat) return unexpected(MediaError::failed(media_probe::strerror(stat.error())));
  const auto hash = fingerprint::Fingerprint::content_hash(file, stat->size);
  if (!hash) return unexpected(MediaError::failed(media_probe::strerror(hash.error())));
  item.fingerprint = fingerprint::Fingerprint{*hash, stat->size, stat->modified}.text();
  return item;
}

}  // namespace corvelin::av::scanner_probe
