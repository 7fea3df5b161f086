/*
 * Builds media items and converts them to and from JSON. Reading goes key by key and stops at the
 * first failure, so the order of the reads decides which error is reported and lets the stream
 * flags depend on the kind already read. These fallbacks apply to reading alone: an item made by
 * with_id has false stream flags until the caller sets them. Writing skips an optional for being
 * absent, not for its value, so false and zero survive.
 */
#include "core/model/media_item.h"

#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

MediaItem MediaItem::with_id(std::string id, std::string path, MediaKind kind, MediaRole role) {
  MediaItem m;
  m.id = std::move(id);
  m.path = std::move(path);
  m.kind = kind;
  m.role = role;
  return m;
}

Result<MediaItem, DecodeError> JsonCodec<MediaItem>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  MediaItem m;
  m.kind = TRY(o.get_or<MediaKind>("kind", MediaKind::video));
  // JSON without an "id" gets a different one on the next read unless the item is written back.
  m.id = TRY(o.get_or<std::string>("id", [] { return ids::make("med"); }));
  m.path = TRY(o.req<std::string>("path"));
  m.role = TRY(o.get_or<MediaRole>("role", MediaRole::other));
  m.takeID = TRY(o.opt<std::string>("takeID"));
  m.takeOffset = TRY(o.opt<Time>("takeOffset"));
  m.duration = TRY(o.opt<Time>("duration"));
  m.frameRate = TRY(o.opt<FrameRate>("frameRate"));
  m.width = TRY(o.opt<std::int64_t>("width"));
  m.height = TRY(o.opt<std::int64_t>("height"));
  // With no flags given, video and image yield a picture without sound, and audio yields sound
  // without a picture. An explicit value wins, so an audio item may still say it has video.
  m.hasVideo = TRY(o.get_or<bool>("hasVideo", m.kind != MediaKind::audio));
  m.hasAudio = TRY(o.get_or<bool>("hasAudio", m.kind == MediaKind::audio));
  m.hasAlpha = TRY(o.get_or<bool>("hasAlpha", false));
  m.variableFrameRate = TRY(o.get_or<bool>("variableFrameRate", false));
  m.undecodableCodec = TRY(o.opt<std::string>("undecodableCodec"));
  m.fingerprint = TRY(o.opt<std::string>("fingerprint"));
  m.look = TRY(o.get_or<std::vector<Effect>>("look", std::vector<Effect>{}));
  m.livePhotoVideo = TRY(o.opt<std::string>("livePhotoVideo"));
  m.pictureDelay = TRY(o.opt<Time>("pictureDelay"));
  m.pictureDelayCorrected = TRY(o.opt<Time>("pictureDelayCorrected"));
  // Kept optional so that an unsaid choice stays distinct from false.
  m.transcribe = TRY(o.opt<bool>("transcribe"));
  // An encoding this build does not know must not cost the project its media.
  m.sourceEncoding = o.lenient<SourceEncoding>("sourceEncoding");
  m.pointer = TRY(o.opt<PointerSource>("pointer"));
  m.transcriptFixes = TRY(o.get_or<std::vector<WordFix>>("transcriptFixes", std::vector<WordFix>{}));
  return m;
}

Json JsonCodec<MediaItem>::write(const MediaItem& m) {
  ObjOut out;
  out.put("id", m.id)
      .put("path", m.path)
      .put("kind", m.kind)
      .put("role", m.role)
      .put_opt("takeID", m.takeID)
      .put_opt("takeOffset", m.takeOffset)
      .put_opt("duration", m.duration)
      .put_opt("frameRate", m.frameRate)
      .put_opt("width", m.width)
      .put_opt("height", m.height)
      .put("hasVideo", m.hasVideo)
      .put("hasAudio", m.hasAudio)
      .put("hasAlpha", m.hasAlpha)
      .put("variableFrameRate", m.variableFrameRate)
      .put_opt("undecodableCodec", m.undecodableCodec)
      .put_opt("fingerprint", m.fingerprint)
      .put("look", m.look)
      .put_opt("livePhotoVideo", m.livePhotoVideo)
      .put_opt("pictureDelay", m.pictureDelay)
      .put_opt("pictureDelayCorrected", m.pictureDelayCorrected)
      .put_opt("transcribe", m.transcribe)
      .put_opt("sourceEncoding", m.sourceEncoding)
      .put_opt("pointer", m.pointer);
  // An empty list is left out and reads back as empty, so nothing is lost; an empty look, by
  // contrast, is written as [].
  if (!m.transcriptFixes.empty()) out.put("transcriptFixes", m.transcriptFixes);
  return Json::from(std::move(out));
}

}  // namespace corvelin
