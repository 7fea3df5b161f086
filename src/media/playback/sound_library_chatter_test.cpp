#include "media/playback/sound_library_chatter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace corvelin::playback {
namespace {

// Lines as a machine without sound cards or a JACK server gets them while PortAudio sets up, among lines of the
// program's own that other threads write meanwhile.
TEST(SoundLibraryChatter, OnlyTheLibrariesLinesAreKeptOutAndTheRestComesThroughInOrder) {
  const struct {
    const char* line;
    bool chatter;
  } lines[] = {
      {"ALSA lib confmisc.c:855:(parse_card) cannot find card '0'", true},
      {"corvelin-app: window number 1", false},
      {"ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM cards.pcm.iec958", true},
      {"", true},
      {"Cannot connect to server socket err = No such file or directory", true},
      {"Cannot connect to server request channel", true},
      {"jack server is not running or cannot be started", true},
      {"JackShmReadWritePtr::~JackShmReadWritePtr - Init not done for -1, skipping unlock", true},
      {"Expression 'alsa_snd_pcm_hw_params_set_period_size_near( pcm, hwParams, &alsaPeriodFrames, &dir )' failed "
       "in 'src/hostapi/alsa/pa_linux_alsa.c', line: 924",
       true},
      {"drive: the rooms switch", false},
      {"QStandardPaths: wrong permissions on runtime directory /run/user/1000, 0755 instead of 0700", false},
      {"corvelin-app: the microphone couldn't be opened: Invalid device (ALSA lib said nothing)", false},
  };
  std::string expected;
  for (const auto& l : lines) {
    EXPECT_EQ(is_sound_library_chatter(l.line), l.chatter) << l.line;
    if (!l.chatter) (expected += l.line) += '\n';
  }

  ::testing::internal::CaptureStderr();
  filtering_sound_library_chatter([&] {
    // Both ways a library writes: through the C stream and straight to the descriptor.
    for (std::size_t i = 0; i < std::size(lines); ++i) {
      const std::string text = std::string(lines[i].line) + "\n";
      if (i % 2 == 0) {
        std::fputs(text.c_str(), stderr);
      } else {
        (void)!::write(STDERR_FILENO, text.data(), text.size());
      }
    }
  });
  std::fputs("after\n", stderr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected + "after\n") << "standard error is back where it was";
}

}  // namespace
}  // namespace corvelin::playback
