/*
 * Opens a source in the one format the cached renders work in and turns decoder failures into the
 * messages users see. Opening and reading fail at different moments but share the same fallback
 * text, so callers pass the bare file name to both. The purpose is used for one case, a file that
 * has no sound.
 */
#include "media/sound/renders/render_source.h"

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "media/sound/decode/audio_reader.h"

namespace corvelin::render::render_source {

std::string file_name(const std::filesystem::path& path) { return project_folder::path_text(path.filename()); }

RenderError open_error(const av::audio::AudioError& error, std::string_view name, std::string_view purpose) {
  using av::audio::AudioError;
  // Checked first because it is a fact about the file and not a decoding failure.
  if (std::holds_alternative<AudioError::NoAudio>(error.value))
    return RenderError::other(fmt::format("No sound in {} {}", name, purpose));
  const std::string* message = nullptr;
  if (const auto* undecodable = std::get_if<AudioError::Undecodable>(&error.value)) message = &undecodable->message;
  if (const auto* failed = std::get_if<AudioError::Failed>(&error.value)) message = &failed->message;
  // An empty message counts as none, so the error text is never blank.
  if (message && !message->empty()) return RenderError::other(*message);
  return RenderError::other(fmt::format("Couldn't read {}.", name));
}

RenderError read_error(const std::string& failure, std::string_view name) {
  return RenderError::other(failure.empty() ? fmt::format("Couldn't read {}.", name) : failure);
}

Result<std::unique_ptr<av::audio::AudioStream>, RenderError> open(const std::filesystem::path& path,
                                                                  std::optional<TimeRange> range,
                                                                  std::string_view purpose) {
  av::audio::ReadRequest request;
  // Rate and channels are fixed here so that callers can count frames at 48 kHz and step through
  // samples in pairs without checking the source's own format.
  request.sample_rate = kRate;
  request.channels = kChannels;
  request.exact_layout = true;
  request.range = range;
  request.precise = true;
  auto stream = av::audio::current_sound_backend().open(path, request);
  if (!stream) return unexpected(open_error(stream.error(), file_name(path), purpose));
  return std::move(stream).value();
}

}  // namespace corvelin::render::render_source
