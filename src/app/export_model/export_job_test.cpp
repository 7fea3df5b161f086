#include "app/export_model/export_job.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

#include <fmt/format.h>

#include "api/ops/render_jobs.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/export_stand_in.h"
#include "core/files/read_whole_file.h"
#include "media/io/ffmpeg/locate.h"
#include "media/io/mux/portable_writer.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::app::exporting {
namespace {

namespace fs = std::filesystem;
using test_timeline::clip_of;

// The hidden files left in a folder.
std::vector<std::string> hidden_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a folder that doesn't exist gives an empty list instead of throwing. The
  // iterator leaves out "." and "..", so a name with a leading dot is a real leftover.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) names.push_back(name);
  }
  return names;
}

// A movie of one picture, written by the own muxer with the sample entry `format`, or of sound only.
void write_movie(const fs::path& path, std::optional<std::string_view> format) {
  auto created = av::mux::PortableWriter::create(path, av::MovieFileType::quick_time_movie);
  // An ASSERT returns from this helper alone, so the test that called it goes on after a failure
  // here.
  ASSERT_TRUE(created.has_value()) << created.error();
  auto& writer = **created;
  auto picture = std::make_shared<av::PortableFormat>();
  // Built in both cases but filled in only for a picture; a movie of sound never uses it.
  if (format) {
    picture->subtype = av::quicktime::fourcc(*format);
    picture->width = 16;
    picture->height = 16;
    ASSERT_TRUE(writer.add_video(av::EncodedFormat::portable(picture), std::nullopt, std::nullopt));
  } else {
    ASSERT_TRUE(writer.add_audio(av::AudioTrackSettings{true, 0, 48000, 2}));
  }
  ASSERT_TRUE(writer.start_writing());
  writer.start_session(Time{0});
  const Time frame{Time::per_second / 30};
  if (format) {
    // The sample's bytes play no part in these tests: check_written_codec looks at the tracks and
    // their descriptions, not at the pictures.
    ASSERT_TRUE(
        writer.append_video(av::EncodedSample(av::SampleParts{{0, 0, 0, 1}, Time{0}, Time{0}, frame, true}, picture)));
    writer.mark_as_finished(av::TrackKind::video);
  } else {
    // 1600 samples for each of two channels at 48000 Hz last 1/30 of a second, the same length as
    // the single picture.
    const std::vector<float> silence(2 * 1600, 0.0f);
    ASSERT_TRUE(writer.append_audio(silence, Time{0}));
    writer.mark_as_finished(av::TrackKind::audio);
  }
  writer.end_session(frame);
  writer.finish_writing();
  // The status is read after finish_writing, and the writer's own error goes into the message if
  // the file wasn't completed.
  ASSERT_EQ(writer.status(), av::WriterStatus::completed) << writer.error().value_or("");
}

// With zero seconds the project gets no track at all, which gives the empty timeline that an
// export has to refuse.
Project solid_project(double seconds = 1) {
  Project project = Project::create("Talk");
  project.settings.width = 160;
  project.settings.height = 90;
  project.settings.frameRate = FrameRate{30, 1};
  if (seconds > 0)
    project.videoTracks.push_back(
        test_timeline::video("trk_v", "Screen", RippleMode::off, {clip_of("clip_s", 0, seconds)}));
  return project;
}

Result<void, std::string> accept_any(const fs::path&, Codec) { return {}; }

class ExportJob : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    use(solid_project());
  }
  // The project saved and opened under the stand-in renderer.
  void use(const Project& project) { use(project, backend_); }
  // The same under `backend`; none is the process's real renderer.
  void use(const Project& project, std::shared_ptr<seams::RenderBackend> backend) {
    close();
    file_ = dir_ / "p.vantle";
    ASSERT_TRUE(ProjectFile::save(project, 1, file_).has_value());
    reopen();
    // The service that reopen() left is shut down before another on the same session, with the
    // chosen backend, takes its place.
    service_->shutdown();
    service_ = EngineService::create(session_, true, nullptr, std::move(backend));
  }

  NewJob job(fs::path path, Codec codec = Codec::h264) {
    NewJob j;
    j.options.codec = codec;
    // Keeps the project's own 160 × 90, so the tests of real files know what size to expect.
    j.options.resolution = Resolution::source;
    j.path = std::move(path);
    j.label = "Talk";
    return j;
  }

  Phase run(const NewJob& j, const CodecCheck& check = accept_any, const JobFiles& files = JobFiles::system(),
            std::optional<UploadMode> upload = std::nullopt) {
    {
      // Locked in a block of its own: the callback below takes the same mutex, and holding it
      // through the export would deadlock.
      const std::lock_guard lock(mutex_);
      reports_.clear();
    }
    return run_export_within(
        *service_, j, upload, control_,
        [this](const Phase& p) {
          // Reports may come from render threads, so each one is added under the lock.
          const std::lock_guard lock(mutex_);
          reports_.push_back(p);
        },
        check, files);
  }
  std::string reported() {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> words;
    // Phases with the same words appear twice in a row: LayingOut and LaidOut both read "laying
    // out the short".
    for (const Phase& p : reports_) words.push_back(p.words());
    return fmt::format("{}", fmt::join(words, ", "));
  }

  std::shared_ptr<ExportStandIn> backend_ = std::make_shared<ExportStandIn>();
  // A cancel stays set, so a test that goes on after one has to put a fresh control here.
  render::ExportControl control_;
  std::mutex mutex_;
  std::vector<Phase> reports_;
};

TEST_F(ExportJob, RendersIntoAHiddenFileAndSavesUnderAFreeName) {
  const fs::path exports = dir_ / "exports" / "new";  // made on the way
  // The step back from 0.5 to 0.4 is there to show that a falling fraction is not reported.
  backend_->fractions = {0.5, 0.4, 0.6};
  const std::int64_t before = revision();
  const Phase done = run(job(exports / "Talk.mp4"));
  ASSERT_TRUE(done.is<Phase::Done>()) << done.words() << " " << std::get_if<Phase::Failed>(&done.value)->sentence;
  // Rendering starts at 2% and never goes back: 0.5 gives 51%, 0.4 nothing, 0.6 60.8%.
  EXPECT_EQ(reported(), "rendering 0%, rendering 51%, rendering 61%, checking the file");
  {
    const std::lock_guard lock(mutex_);
    EXPECT_EQ(reports_[1], (Phase{Phase::Rendering{0.51}}));
    EXPECT_DOUBLE_EQ(std::get<Phase::Rendering>(reports_[2].value).fraction, 0.608);
  }
  // The engine wrote the hidden file beside the destination, not the destination itself.
  const fs::path written = backend_->asked.back().output;
  EXPECT_EQ(written.parent_path(), exports);
  EXPECT_TRUE(written.filename().string().starts_with("."));
  EXPECT_EQ(written.extension(), ".mp4");
  EXPECT_FALSE(backend_->asked.back().engine_export);
  EXPECT_EQ(backend_->asked.back().preset.name, "Nimbrello H.264");

  const Finished& finished = *std::get<Phase::Done>(done.value).finished;
  EXPECT_EQ(finished.path, exports / "Talk.mp4");
  EXPECT_EQ(read_whole_file(finished.path).value_or(""), "movie");
  EXPECT_EQ(finished.bytes, 5u);
  // A landscape export makes no edit, so the record carries the revision from before the run.
  EXPECT_EQ(finished.revision, static_cast<std::uint64_t>(before));
  EXPECT_EQ(finished.codec_label, "H.264");
  EXPECT_EQ(finished.file_name(), "Talk.mp4");
  EXPECT_TRUE(hidden_in(exports).empty());

  // A second export of the same name goes beside it; an exact one replaces the file.
  const Phase second = run(job(exports / "Talk.mp4"));
  ASSERT_TRUE(second.is<Phase::Done>());
  EXPECT_EQ(std::get<Phase::Done>(second.value).finished->path, exports / "Talk 2.mp4");
  // Different content goes in first, so the comparison below shows that the file was replaced and
  // not merely left alone.
  std::ofstream(exports / "Talk.mp4") << "an older file";
  NewJob exact = job(exports / "Talk.mp4");
  exact.exact = true;
  const Phase replaced = run(exact);
  ASSERT_TRUE(replaced.is<Phase::Done>());
  EXPECT_EQ(std::get<Phase::Done>(replaced.value).finished->path, exports / "Talk.mp4");
  EXPECT_EQ(read_whole_file(exports / "Talk.mp4").value_or(""), "movie");

  // A link to nothing takes its name like a file; an exact export replaces the link, never its target.
  fs::create_symlink(dir_ / "nowhere.mp4", exports / "Link.mp4");
  const Phase beside = run(job(exports / "Link.mp4"));
  ASSERT_TRUE(beside.is<Phase::Done>());
  EXPECT_EQ(std::get<Phase::Done>(beside.value).finished->path, exports / "Link 2.mp4");
  NewJob over_link = job(exports / "Link.mp4");
  over_link.exact = true;
  ASSERT_TRUE(run(over_link).is<Phase::Done>());
  // symlink_status doesn't follow links, so this holds only if the name itself is now a regular
  // file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(exports / "Link.mp4")));
  // Had the export written through the link, this file would exist.
  EXPECT_FALSE(fs::exists(dir_ / "nowhere.mp4"));
  EXPECT_TRUE(hidden_in(exports).empty());
}

TEST_F(ExportJob, FailuresLeaveNoFileBehind) {
  const fs::path exports = dir_ / "exports";
  // Any other phase comes back as its words, so a wrong outcome shows in the failure message
  // instead of reading a sentence that isn't there.
  const auto failed_with = [](const Phase& p) {
    const auto* failed = std::get_if<Phase::Failed>(&p.value);
    return failed ? failed->sentence : "not failed: " + p.words();
  };

  // A codec check that refuses the file.
  const CodecCheck refuse = [](const fs::path&, Codec) -> Result<void, std::string> {
    return unexpected(std::string("Not this one."));
  };
  // The refusal comes after the render, so a hidden file exists at that point and has to be
  // cleaned up.
  EXPECT_EQ(failed_with(run(job(exports / "Talk.mp4"), refuse)), "Not this one.");
  EXPECT_FALSE(fs::exists(exports / "Talk.mp4"));
  EXPECT_TRUE(hidden_in(exports).empty());

  // The engine's error, once with its full stop.
  backend_->failure = ServiceError::create(ServiceErrorCode::internalError, "Export failed: the disk went away.");
  EXPECT_EQ(failed_with(run(job(exports / "Talk.mp4"))), "Export failed: the disk went away.");
  EXPECT_TRUE(hidden_in(exports).empty());
  // Cleared, so the failures that follow come from the injected steps and not from the engine.
  backend_->failure.reset();

  // A read-only disk, and the other file-system steps failing, through injected errors.
  const auto read_only = [] { return std::make_error_code(std::errc::read_only_file_system); };
  const std::string sentence =
      fmt::format("Can't save to {}: that disk is read-only. Choose another folder.", exports.string());
  // Started again from system() before each injection, so one step fails at a time and the others
  // do their real work.
  JobFiles files = JobFiles::system();
  files.make_folder = [&](const fs::path&) { return read_only(); };
  EXPECT_EQ(failed_with(run(job(exports / "Talk.mp4"), accept_any, files)), sentence);
  files = JobFiles::system();
  files.make_hidden = [&](const fs::path&) { return read_only(); };
  EXPECT_EQ(failed_with(run(job(exports / "Talk.mp4"), accept_any, files)), sentence);
  files = JobFiles::system();
  // Fails at the last step, after the render and the check. The hidden file is complete by then
  // and must still be removed.
  files.move_into_place = [&](const fs::path&, const fs::path&, bool) -> Result<fs::path, std::error_code> {
    return unexpected(read_only());
  };
  EXPECT_EQ(failed_with(run(job(exports / "Talk.mp4"), accept_any, files)), sentence);
  EXPECT_TRUE(hidden_in(exports).empty());
  EXPECT_FALSE(fs::exists(exports / "Talk.mp4"));

  // Where there is no folder to save in.
  EXPECT_EQ(failed_with(run(job("Talk.mp4"))), "Choose a folder to save the file in.");
  // A regular file stands where the destination's folder should be, so making the folder fails.
  std::ofstream(dir_ / "a-file") << "x";
  EXPECT_EQ(failed_with(run(job(dir_ / "a-file" / "Talk.mp4"))),
            fmt::format("Can't save to {}: that isn't a folder. Choose another folder.", (dir_ / "a-file").string()));

  // A destination that is a folder is never replaced by the file.
  fs::create_directories(exports / "Folder.mp4" / "inside");
  NewJob onto_folder = job(exports / "Folder.mp4");
  onto_folder.exact = true;
  EXPECT_TRUE(run(onto_folder).is<Phase::Failed>());
  EXPECT_TRUE(fs::is_directory(exports / "Folder.mp4" / "inside"));
  EXPECT_TRUE(hidden_in(exports).empty());

  // An empty timeline, before anything is written.
  use(solid_project(0));
  EXPECT_EQ(failed_with(run(job(dir_ / "empty" / "Talk.mp4"))),
            "This edit has no clips to export. Put a clip on the timeline or undo a delete first.");
  // The duration is tested before the folder is made, so not even an empty folder is left.
  EXPECT_FALSE(fs::exists(dir_ / "empty"));
  // The refusal comes before the first phase is reported, so the list stays empty.
  EXPECT_EQ(reported(), "");
}

TEST_F(ExportJob, CancellingBeforeOrDuringTheRender) {
  const fs::path exports = dir_ / "exports";
  backend_->fractions = {0.25, 0.5, 0.75};
  // Cancels as the second of three fractions comes in, so the render is under way with one report
  // still to come.
  backend_->after_report = [this](double fraction) {
    if (fraction == 0.5) control_.cancel();
  };
  EXPECT_TRUE(run(job(exports / "Talk.mp4")).is<Phase::Cancelled>());
  EXPECT_FALSE(fs::exists(exports / "Talk.mp4"));
  EXPECT_TRUE(hidden_in(exports).empty());

  // A cancelled render that ends in an engine error is still cancelled.
  control_ = render::ExportControl();
  backend_->failure = ServiceError::create(ServiceErrorCode::internalError, "the pipeline stopped");
  EXPECT_TRUE(run(job(exports / "Talk.mp4")).is<Phase::Cancelled>());

  // Already cancelled: nothing is asked of the engine at all.
  const std::size_t asked = backend_->asked.size();
  EXPECT_TRUE(run(job(exports / "Talk.mp4")).is<Phase::Cancelled>());
  EXPECT_EQ(backend_->asked.size(), asked);
  EXPECT_EQ(reported(), "");
}

TEST_F(ExportJob, AWrittenHev1FileFailsTheReadBack) {
  const fs::path exports = dir_ / "exports";
  backend_->writer = [](const fs::path& output) {
    fs::remove(output);  // the muxer makes its file afresh, as the engine's writer replaces it
    write_movie(output, "hev1");
  };
  // The real check is passed in here. The job asks for HEVC, so it expects hvc1, and hev1 is
  // refused before the move.
  const Phase failed = run(job(exports / "Talk.mp4", Codec::hevc), check_written_codec);
  ASSERT_TRUE(failed.is<Phase::Failed>());
  EXPECT_EQ(std::get<Phase::Failed>(failed.value).sentence,
            "Export produced hev1 instead of HEVC. The file was not saved.");
  EXPECT_TRUE(hidden_in(exports).empty());
  EXPECT_FALSE(fs::exists(exports / "Talk.mp4"));
}

TEST_F(ExportJob, APortraitExportLaysOutTheShortAsItsOwnEdit) {
  const std::int64_t before = revision();
  NewJob portrait = job(dir_ / "exports" / "Short.mp4");
  portrait.options.format = Frame::portrait;
  const Phase done = run(portrait);
  ASSERT_TRUE(done.is<Phase::Done>()) << done.words();
  EXPECT_EQ(reported(), "laying out the short, laying out the short, rendering 0%, checking the file");
  {
    const std::lock_guard lock(mutex_);
    // The layout is one edit, so the revision told to the queue is exactly one above the starting
    // one.
    EXPECT_EQ(reports_[1], (Phase{Phase::LaidOut{static_cast<std::uint64_t>(before + 1)}}));
  }
  EXPECT_EQ(revision(), before + 1);
  // The export's snapshot is taken after the layout, so the record carries the new revision and
  // not the old.
  EXPECT_EQ(std::get<Phase::Done>(done.value).finished->revision, static_cast<std::uint64_t>(before + 1));
  EXPECT_EQ(project().settings.alternateFormats.at(0).id, "portrait");
  EXPECT_EQ(backend_->asked.back().preset.output_format, "portrait");
  EXPECT_EQ(backend_->asked.back().format, "portrait");

  // Laid out once: the next portrait export renders straight away.
  ASSERT_TRUE(run(portrait).is<Phase::Done>());
  // The project now has its short, so neither layout phase is reported and the revision stays
  // where it was.
  EXPECT_EQ(reported(), "rendering 0%, checking the file");
  EXPECT_EQ(revision(), before + 1);
}

TEST_F(ExportJob, TheUploadMasterIsAnH264OfCappedRate) {
  Project large = solid_project();
  // The longer side of 3840 is above 1920, which selects the higher of the two caps.
  large.settings.width = 3840;
  large.settings.height = 2160;
  use(large);
  NewJob hevc = job(dir_ / "exports" / "Share.mp4", Codec::hevc);
  ASSERT_TRUE(run(hevc, accept_any, JobFiles::system(), UploadMode{}).is<Phase::Done>());
  const render::ExportPreset& asked = backend_->asked.back().preset;
  EXPECT_EQ(asked.codec, render::ExportCodec::h264);
  EXPECT_EQ(asked.bit_rate, 20'000'000u);  // 80 Mb/s asked, over 1920 pixels
  EXPECT_EQ(asked.audio_bit_rate, 192'000u);
  // The longer side is now 1920. The limit includes that value, so the lower cap of 12 Mb/s
  // applies.
  hevc.options.resolution = Resolution::hd1080;
  ASSERT_TRUE(run(hevc, accept_any, JobFiles::system(), UploadMode{}).is<Phase::Done>());
  EXPECT_EQ(backend_->asked.back().preset.bit_rate, 12'000'000u);
}

// ffprobe's video stream and the movie's length: "h264 160x90 1.0".
std::string probed(const fs::path& path) {
  const auto ffprobe = av::ffmpeg::find_program("ffprobe");
  // Returned as text, so a missing tool shows up as a plain mismatch in the comparison.
  if (!ffprobe) return "no ffprobe";
  // The output options leave bare values, one on each line, with the stream's codec, width and
  // height ahead of the movie's duration. The reads below depend on that order.
  auto out = av::ffmpeg::execute(*ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "stream=codec_name,width,height:format=duration", "-of",
                                            "default=noprint_wrappers=1:nokey=1", path.string()});
  if (!out) return "ffprobe failed";
  std::istringstream lines(*out);
  std::string codec, width, height, duration;
  lines >> codec >> width >> height >> duration;
  // Text that isn't a number becomes 0.0 here, which matches none of the expected strings.
  return fmt::format("{} {}x{} {:.1f}", codec, width, height, std::atof(duration.c_str()));
}

TEST_F(ExportJob, RealExportsReadBackAsTheirCodec) {
  if (!av::ffmpeg::find_program("ffprobe")) {
    // In CI a missing ffprobe is a failure, because a skip there would let the test stop running
    // unnoticed.
    if (std::getenv("CI")) FAIL() << "ffprobe is needed in CI";
    GTEST_SKIP() << "no ffprobe";
  }
  // A null backend gives the real renderer, so these files hold real pictures that ffprobe can
  // read.
  use(solid_project(1), nullptr);
  const std::pair<Codec, std::string> cases[] = {{Codec::h264, "h264 160x90 1.0"},
                                                 {Codec::prores422, "prores 160x90 1.0"}};
  for (const auto& [codec, expected] : cases) {
    // Names the codec in each failure message, as both cases run through the same lines.
    SCOPED_TRACE(codec_label(codec));
    NewJob j = job(dir_ / "exports" / fmt::format("Talk.{}", file_extension(codec)), codec);
    const Phase done = run(j, check_written_codec);
    ASSERT_TRUE(done.is<Phase::Done>()) << std::get<Phase::Failed>(done.value).sentence;
    const Finished& finished = *std::get<Phase::Done>(done.value).finished;
    EXPECT_EQ(probed(finished.path), expected);
    EXPECT_EQ(finished.width, 160);
    EXPECT_EQ(finished.height, 90);
    // The length is a sum of frame times turned into a double, so a tiny rounding difference is
    // allowed.
    EXPECT_NEAR(finished.seconds, 1.0, 1e-9);
    EXPECT_EQ(finished.bytes, fs::file_size(finished.path));
  }
  EXPECT_TRUE(hidden_in(dir_ / "exports").empty());
}

TEST(ExportCodecCheck, WhatTheReadBackSays) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const fs::path dir = fs::temp_directory_path() / fmt::format("corvelin-codec-check-{}", ::getpid());
  fs::create_directories(dir);
  write_movie(dir / "avc1.mov", "avc1");
  write_movie(dir / "apcn.mov", "apcn");
  write_movie(dir / "sound.mov", std::nullopt);
  {
    // The same movie with its video track's sample description list emptied.
    std::string bytes = read_whole_file(dir / "avc1.mov").value_or("");
    const std::size_t stsd = bytes.find("stsd");
    ASSERT_NE(stsd, std::string::npos);
    // The position found is that of the four type letters. Four bytes of version and flags follow
    // them, so the entry count starts at +8, and four zero bytes set it to none.
    bytes.replace(stsd + 8, 4, std::string(4, '\0'));
    std::ofstream(dir / "no-description.mov", std::ios::binary) << bytes;
  }
  std::ofstream(dir / "text.mp4") << "not a movie at all";
  // The length of 12 is given because the text starts with zero bytes, which would otherwise end
  // it at once. The header announces 32 bytes (hex 20) but only 12 are there. The literal is split
  // so that the f of "ftyp" isn't read as part of the hex escape.
  std::ofstream(dir / "cut.mov") << std::string(
      "\0\0\0\x20"
      "ftypqt  ",
      12);
  struct Case {
    const char* file;
    Codec codec;
    const char* result;
  };
  // "ok" stands for success; the other texts are the full sentences a person would see. The last
  // file is never made, which covers a path that can't be opened.
  const Case cases[] = {
      {"avc1.mov", Codec::h264, "ok"},
      {"apcn.mov", Codec::prores422, "ok"},
      {"avc1.mov", Codec::hevc, "Export produced avc1 instead of HEVC. The file was not saved."},
      {"apcn.mov", Codec::h264, "Export produced apcn instead of H.264. The file was not saved."},
      {"sound.mov", Codec::h264, "The file was made but has no picture in it."},
      {"no-description.mov", Codec::h264, "The file was made but has no picture in it."},
      {"text.mp4", Codec::h264, "The file was made but can't be read back: NotQuickTime."},
      {"cut.mov", Codec::h264, "The file was made but can't be read back: NoMovie."},
      {"missing.mp4", Codec::h264, "The file was made but can't be read back: Io(No such file or directory)."},
  };
  for (const Case& c : cases) {
    const auto checked = check_written_codec(dir / c.file, c.codec);
    EXPECT_EQ(checked ? std::string("ok") : checked.error(), c.result) << c.file;
  }
  // Reached even when a case above fails, because EXPECT lets the test go on.
  fs::remove_all(dir);
}

TEST(ExportJobTexts, PlainFailures) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Export failed: the disk is full.", "Export failed: the disk is full."},
      {"Export failed: the disk is full...", "Export failed: the disk is full."},
      {"Export failed", "Export failed."},
      {"Export fail", "Export failed: Export fail."},
      {"the encoder stopped", "Export failed: the encoder stopped."},
      {"", "Export failed: ."},
  };
  // Nothing is recorded in this control, so each sentence comes from the text alone.
  const render::ExportControl quiet;
  for (const auto& [text, sentence] : cases) EXPECT_EQ(plain_failure(quiet, text), sentence) << text;
  // What the control recorded wins over the text.
  const render::ExportControl recorded;
  // A recorded failure is set through a const control, the same kind of reference that
  // plain_failure takes.
  recorded.finished("Export failed: the picture stalled.");
  EXPECT_EQ(plain_failure(recorded, "something else"), "Export failed: the picture stalled.");
}

TEST(ExportJobTexts, FolderProblems) {
  // The first six have wording of their own. The last has none, so the system's own message is
  // used.
  const std::pair<std::errc, std::string_view> cases[] = {
      {std::errc::no_such_file_or_directory, "that folder isn't there"},
      {std::errc::permission_denied, "you don't have permission to write there"},
      {std::errc::operation_not_permitted, "you don't have permission to write there"},
      {std::errc::not_a_directory, "that isn't a folder"},
      {std::errc::read_only_file_system, "that disk is read-only"},
      {std::errc::no_space_on_device, "the disk is full"},
      {std::errc::is_a_directory, "Is a directory"},
  };
  // The folder is given with a trailing slash and the sentence shows it without one.
  for (const auto& [error, reason] : cases)
    EXPECT_EQ(folder_problem("/media/card/", std::make_error_code(error)),
              fmt::format("Can't save to /media/card: {}. Choose another folder.", reason));
}

TEST(ExportJobTexts, FinishedSummariesAndLevelNotes) {
  Finished f;
  f.codec_label = "H.264";
  f.width = 1920;
  f.height = 1080;
  f.bytes = 12'400'000;
  f.path = "/videos/Talk.mp4";
  struct Case {
    double seconds;
    std::optional<double> lufs, peak;
    const char* summary;
  };
  // 3900 seconds are one hour and five minutes, and 59.6 rounds up to a full minute. A negative or
  // NaN length reads as 0:00. With either loudness value missing the whole loudness part is left
  // out, and -1.25 is a tie that rounds to the even digit, giving 1.2.
  const Case cases[] = {
      {3900, -14.04, -1.25,
       "1:05:00 \u00b7 1920 \u00d7 1080 \u00b7 H.264 \u00b7 12 MB \u00b7 \u221214.0 LUFS, peak \u22121.2 dBTP"},
      {59.6, -14.0, std::nullopt, "1:00 \u00b7 1920 \u00d7 1080 \u00b7 H.264 \u00b7 12 MB"},
      {-3, std::nullopt, -1.0, "0:00 \u00b7 1920 \u00d7 1080 \u00b7 H.264 \u00b7 12 MB"},
      {std::numeric_limits<double>::quiet_NaN(), 2.5, 0.0,
       "0:00 \u00b7 1920 \u00d7 1080 \u00b7 H.264 \u00b7 12 MB \u00b7 2.5 LUFS, peak 0.0 dBTP"},
  };
  for (const Case& c : cases) {
    f.seconds = c.seconds;
    f.integrated_lufs = c.lufs;
    f.true_peak = c.peak;
    EXPECT_EQ(f.summary(), c.summary) << c.seconds;
  }
  EXPECT_EQ(f.file_name(), "Talk.mp4");
  // The root has no last component, so the name falls back to the whole path.
  f.path = "/";
  EXPECT_EQ(f.file_name(), "/");

  // Each row is the target, the measured loudness and the note. The second target keeps its half
  // in the text, while -14.0 is written without a decimal.
  const std::tuple<std::optional<double>, std::optional<double>, std::optional<std::string>> notes[] = {
      {-14.0, -16.0, "The mix is too quiet to reach \u221214 LUFS: the master adds at most 30 dB."},
      {-16.5, -40.0, "The mix is too quiet to reach \u221216.5 LUFS: the master adds at most 30 dB."},
      {-14.0, -15.0, std::nullopt},  // exactly 1 LU short is close enough
      {-14.0, -10.0, std::nullopt},
      {std::nullopt, -40.0, std::nullopt},
      {-14.0, std::nullopt, std::nullopt},
  };
  for (const auto& [target, measured, note] : notes) {
    f.loudness_target = target;
    f.integrated_lufs = measured;
    EXPECT_EQ(f.level_note(), note);
  }
}

TEST(ExportJobTexts, PhaseWordsAndKinds) {
  Finished f;
  f.path = "/a.mp4";
  // The first flag is active and the second is finished; Waiting has neither. 0.994 and 0.996 lie
  // on either side of the point where the percentage rounds up to 100.
  const std::tuple<Phase, const char*, bool, bool> cases[] = {
      {Phase{Phase::Waiting{}}, "waiting", false, false},
      {Phase{Phase::Starting{}}, "starting", true, false},
      {Phase{Phase::LayingOut{}}, "laying out the short", true, false},
      {Phase{Phase::LaidOut{7}}, "laying out the short", true, false},
      {Phase{Phase::Rendering{0.994}}, "rendering 99%", true, false},
      {Phase{Phase::Rendering{0.996}}, "rendering 100%", true, false},
      {Phase{Phase::Checking{}}, "checking the file", true, false},
      {Phase::done(f), "done", false, true},
      {Phase::failed("No."), "failed", false, true},
      {Phase{Phase::Cancelled{}}, "cancelled", false, true},
  };
  for (const auto& [phase, words, active, finished] : cases) {
    EXPECT_EQ(phase.words(), words);
    EXPECT_EQ(phase.active(), active) << words;
    EXPECT_EQ(phase.finished(), finished) << words;
  }
  // Done compares its records, not their handles.
  EXPECT_EQ(Phase::done(f), Phase::done(f));
  Finished other = f;
  other.bytes = 1;
  EXPECT_NE(Phase::done(f), Phase::done(other));
  // The revision is part of the comparison, so two layouts that read the same in words are still
  // different phases.
  EXPECT_NE((Phase{Phase::LaidOut{7}}), (Phase{Phase::LaidOut{8}}));
}

}  // namespace
}  // namespace corvelin::app::exporting
