/*
 * Turns a setup and a set of sources into a running take, or into an error that text_of can put in
 * words. Refusals that need only the sources or the destination come before the package is opened,
 * so they leave before any queue, reserve or thread exists. After that, the channels, movies,
 * pointer lane and reserve are built and moved into one engine on a detached thread. The returned
 * Take and that engine are tied together by the shared inbox, the event and end channels and the
 * movies' queues.
 */
#include "record/running/take_start.h"

#include <thread>

#include "core/overloaded.h"
#include "core/thread_name.h"
#include "record/running/engine.h"
#include "record/take/disk_reserve.h"
#include "record/take/guards.h"

namespace corvelin::record {

// The visit compiles only while each alternative of TakeError has a lambda here and all of them
// return std::string, hence the explicit conversions.
std::string text_of(const TakeError& error) {
  return std::visit(
      Overloaded{
          [](const take_error::Preflight& p) { return std::string(session::preflight_sentence(p.result.issue)); },
          [](const take_error::Package& p) { return p.error.message; },
          [](const take_error::NothingToRecord&) { return std::string("There's nothing to record from."); },
      },
      error);
}

Result<std::unique_ptr<Take>, TakeError> start_take(TakeSetup setup, session::TakeSources sources) {
  // The pointer isn't counted: a cursor source alone is refused.
  if (!sources.camera && !sources.mic && !sources.screen && !sources.system_sound) {
    return unexpected(TakeError(take_error::NothingToRecord{}));
  }
  // Each source is moved into its guard, so from here on the locals are used, not the fields of
  // `sources`. A missing source stays null.
  std::shared_ptr<PictureSource> camera =
      sources.camera ? GuardedPicture::guarding(std::move(sources.camera), Input::camera_picture) : nullptr;
  std::shared_ptr<SoundSource> mic = sources.mic ? GuardedSound::guarding(std::move(sources.mic), Input::mic) : nullptr;
  std::shared_ptr<PictureSource> screen =
      sources.screen ? GuardedPicture::guarding(std::move(sources.screen), Input::screen_picture) : nullptr;
  std::shared_ptr<SoundSource> system_sound =
      sources.system_sound ? GuardedSound::guarding(std::move(sources.system_sound), Input::system_sound) : nullptr;

  // A probe in the setup takes the place of the disk's own. The same one goes to the engine below.
  CapacityProbe capacity = setup.capacity ? *setup.capacity : disk::available_bytes_function();
  const auto [check_folder, create] = std::visit(Overloaded{
                                                     [](const take_destination::Package& p) {
                                                       // For "takes/a" the folder checked is "takes". A
                                                       // bare "a" has an empty parent, so the path itself
                                                       // is checked.
                                                       const auto parent = p.path.parent_path();
                                                       return std::pair{parent.empty() ? p.path : parent, false};
                                                     },
                                                     [](const take_destination::NewProject& p) {
                                                       return std::pair{p.folder, p.create};
                                                     },
                                                 },
                                                 setup.destination);
  const auto checked = session::evaluate(check_folder, create, setup.plan, capacity);
  // Low capacity is the one issue that doesn't refuse the take; it becomes a warning further down.
  if (checked.issue && checked.issue != session::PreflightIssue::lowCapacity) {
    return unexpected(TakeError(take_error::Preflight{checked}));
  }

  // The lambda holds its own copy of the factory, which leaves setup.movies intact for the engine.
  auto factory = setup.movies;
  MovieWriterFactory forward = [factory](const std::filesystem::path& path) { return factory(path); };
  auto opened = std::visit(
      Overloaded{
          [&](const take_destination::Package& p) { return PackageWriter::record_into(p.path, setup.plan, forward); },
          [&](const take_destination::NewProject& p) {
            return PackageWriter::create_project(p.folder, setup.plan, forward);
          },
      },
      setup.destination);
  if (!opened) return unexpected(TakeError(take_error::Package{opened.error()}));
  PackageWriter package = std::move(*opened);
  package.finish_limits = setup.settings.finish_limits;

  auto [inbox_send, inbox_receive] = make_unbounded_channel<Msg>();
  auto [event_send, event_receive] = make_unbounded_channel<TakeEvent>();
  auto [end_send, end_receive] = make_unbounded_channel<TakeEnd>();
  auto inbox = std::make_shared<Inbox>(std::move(inbox_send));

  std::vector<Movie> movies;
  const auto& settings = setup.settings;
  // Camera pictures go with the mic, screen pictures with the system sound.
  if (auto movie = make_movie("camera", camera, mic, setup.clock, settings.queue_pictures, settings.queue_sound_frames,
                              1, setup.plan.sources)) {
    movies.push_back(std::move(*movie));
  }
  if (auto movie = make_movie("screen", screen, system_sound, setup.clock, settings.queue_pictures,
                              settings.queue_sound_frames, 2, setup.plan.sources)) {
    movies.push_back(std::move(*movie));
  }
  // Taken before the movies move into the engine, as the Take needs the queues too. Any name but
  // "camera" counts as the screen; without such a movie the queue stays null.
  std::shared_ptr<MovieQueue> camera_queue, screen_queue;
  for (const auto& movie : movies) (movie.name == "camera" ? camera_queue : screen_queue) = movie.queue;

  std::unique_ptr<CursorLane> pointer;
  // The pointer is followed only beside a screen movie, and only if the plan asks for it.
  if (sources.cursor && setup.plan.captures_cursor && screen_queue) {
    pointer = std::make_unique<CursorLane>(std::move(sources.cursor));
  }
  std::shared_ptr<CursorQueue> cursor_queue = pointer ? pointer->queue() : nullptr;

  std::vector<std::string> warnings;
  if (checked.issue == session::PreflightIssue::lowCapacity) {
    // The warning goes two ways: as an event, waiting in the channel until the Take's side reads
    // it, and in the list given to the engine. Both must happen before event_send and warnings are
    // moved away.
    std::string sentence(session::preflight_sentence(checked.issue));
    (void)event_send.send(take_event::Warning{sentence});
    warnings.push_back(std::move(sentence));
  }
  // Reads the package, so it has to come before the package is moved into the parts.
  auto reserve = make_disk_reserve(package.package, settings.reserve_bytes);

  auto prompter = std::make_shared<PrompterSlot>();
  Engine::Parts parts{setup.plan,
                      setup.chapter,
                      settings,
                      std::move(package),
                      std::move(inbox_receive),
                      inbox,
                      std::move(event_send),
                      std::move(pointer),
                      std::move(movies),
                      std::move(warnings),
                      std::move(reserve),
                      setup.movies,
                      setup.clock,
                      capacity,
                      prompter,
                      setup.stage_hook};
  auto engine = std::make_shared<Engine>(std::move(parts));
  auto end = std::make_shared<ChannelSender<TakeEnd>>(std::move(end_send));
  try {
    // The thread's copy of the pointer keeps the engine alive until run() returns, however soon
    // this function leaves. Its result is the one message sent on the end channel here.
    std::thread([engine, end] {
      name_this_thread("take");
      (void)end->send(engine->run());
    }).detach();
  } catch (const std::system_error& error) {
    // std::thread throws when the system can't start one. The caller then gets a package error
    // with the system's text, though the package has been opened by now.
    return unexpected(TakeError(take_error::Package{PackageError::text(error.what())}));
  }
  return std::make_unique<Take>(inbox, std::move(event_receive), std::move(end_receive), setup.clock, prompter,
                                camera_queue, screen_queue, cursor_queue);
}

}  // namespace corvelin::record
