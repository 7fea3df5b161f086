/*
 * Drives the real portable writer through a whole movie in equal steps: tracks first, then start
 * and session, then a picture and a stretch of sound for each step. The same prepared pictures
 * serve all movies, so nothing can be written until they exist.
 */
#include "record/package/testing/test_movies.h"

#include <vector>

#include "media/io/ffmpeg/locate.h"
#include "media/io/testing/test_pictures.h"

namespace corvelin::record {

namespace fs = std::filesystem;

bool test_movies_available() { return av::mux::pictures() != nullptr; }

bool write_test_movie(const fs::path& path, const TestMovie& movie) {
  const av::mux::Pictures* pictures = av::mux::pictures();
  if (!pictures) return false;
  auto made = av::mux::PortableWriter::create(path, av::MovieFileType::quick_time_movie, av::mux::built_in_aac);
  if (!made) return false;
  av::mux::PortableWriter& writer = **made;
  // A movie of sound alone is still cut into ten steps.
  const int steps = movie.pictures > 0 ? movie.pictures : 10;
  const Time step{static_cast<std::int64_t>(movie.seconds * static_cast<double>(Time::per_second)) / steps};
  // 30 pictures give a fragment every 3 steps; with fewer than ten, the lower limit keeps it at
  // one step.
  if (!movie.finished) writer.set_fragment_interval(Time{step.flicks * std::max(1, steps / 10)});
  if (movie.pictures > 0 && !writer.add_video(av::EncodedFormat::portable(pictures->format), 600, std::nullopt))
    return false;
  if (movie.sound && !writer.add_audio(av::AudioTrackSettings{false, 128'000, 48'000, 2})) return false;
  if (!writer.start_writing()) return false;
  writer.start_session(Time{0});
  // One second in 10 steps makes 4800 frames a step, so 9600 floats for the two channels.
  const auto frames = static_cast<std::size_t>(step.flicks / Time::per_sample_48k);
  const std::vector<float> sound(frames * 2, 0.1f);
  for (int i = 0; i < steps; ++i) {
    const Time at{step.flicks * i};
    if (movie.pictures > 0) {
      const auto& data = pictures->samples[static_cast<std::size_t>(i) % pictures->samples.size()];
      if (!writer.append_video(av::EncodedSample(av::SampleParts{data, at, at, step, i % 5 == 0}, pictures->format)))
        return false;
    }
    if (movie.sound && !writer.append_audio(sound, at)) return false;
  }
  // The abandoned movie never reaches finish_writing, and its result is whether the writer let go.
  if (!movie.finished) return writer.abandon();
  writer.finish_writing();
  return writer.status() == av::WriterStatus::completed;
}

std::optional<fs::path> test_ffprobe() {
  const auto ffmpeg = av::ffmpeg::FFmpeg::locate_here();
  return ffmpeg ? av::ffmpeg::ffprobe(*ffmpeg) : std::nullopt;
}

}  // namespace corvelin::record
