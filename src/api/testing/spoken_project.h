#pragma once
// For tests only: a project with one transcribed voice clip on a speech track, a text and a silent screen
// recording beside it, opened under an analysis source that answers the transcripts the test holds.

#include <map>
#include <memory>
#include <string>

#include "api/seams/stand_ins.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/transcript_fixture.h"

namespace corvelin {

class TranscriptSource : public seams::EmptyAnalysisSource {
 public:
  std::optional<Transcript> transcript(const MediaItem& item) override {
    const auto found = transcripts.find(item.id);
    if (found == transcripts.end()) return std::nullopt;
    return found->second;
  }
  std::map<std::string, Transcript> transcripts;
};

class SpokenProjectFixture : public EngineFixture {
 protected:
  // "Mic" (ripple cut) plays med_voice from 0 to 10 s as clip k1; "Screen" shows the silent med_a (s1) and a
  // title (t1); med_spare has sound and a transcript but no clip.
  static Project spoken_project() {
    using namespace test_timeline;
    Project project =
        timeline({video("v1", "Screen", RippleMode::cut, {media_clip("s1", 0, 10), text_clip("t1", 10, 2)}),
                  audio("a1", "Mic", RippleMode::cut, {media_clip("k1", 0, 10, "med_voice")})});
    project.media[0].hasVideo = true;
    project.media[0].duration = sec(60);
    for (const char* id : {"med_voice", "med_spare"}) {
      MediaItem item =
          MediaItem::with_id(id, std::string("/media/") + id + ".wav", MediaKind::audio, MediaRole::camera);
      item.hasAudio = true;
      item.duration = sec(60);
      project.media.push_back(item);
    }
    return project;
  }
  void SetUp() override {
    EngineFixture::SetUp();
    open(true, spoken_project());
    service_->shutdown();
    source_ = std::make_shared<TranscriptSource>();
    using transcript_fixture::transcript;
    source_->transcripts["med_voice"] = transcript(
        {{"Hello", 0.5, 1}, {"there.", 1, 1.5}, {"Welcome", 3, 3.5}, {"back,", 3.5, 4}, {"friends", 5, 5.5}});
    source_->transcripts["med_spare"] = transcript({{"hello", 1, 1.5}, {"there", 1.5, 2}});
    service_ = EngineService::create(session_, true, source_);
  }
  std::shared_ptr<TranscriptSource> source_;
};

}  // namespace corvelin
