// The coordinator finds the word ranges that edit commands name by their words among the spoken words of
// the timeline: the speech map's words in its order, installed as the session's hook when the program
// starts.

#include <vector>

#include "api/ops/transcript/transcript_tools.h"
#include "api/session/project_session.h"
#include "core/model/project.h"
#include "core/model/text_content.h"

namespace corvelin {
namespace {

struct SpokenWordsHook {
  SpokenWordsHook() {
    project_session::set_spoken_words([](const Project& project, seams::AnalysisSource& analysis, seams::MediaJobs&) {
      std::vector<TimedWord> timed;
      for (SpokenWord& word : transcript_tools::speech_map(project, analysis).words)
        timed.push_back(TimedWord{std::move(word.text), word.start, word.end});
      return timed;
    });
  }
};

const SpokenWordsHook spoken_words_hook;

}  // namespace
}  // namespace corvelin
