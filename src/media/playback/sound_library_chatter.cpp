/*
 * Keeps audio library messages off standard error in two ways. ALSA's error handler is replaced
 * with an empty one, and whatever is still written during a given call is caught by pointing the
 * descriptor at an in-memory file. Afterwards the text is read back, split into lines and written
 * on without the recognised ones.
 */
#include "media/playback/sound_library_chatter.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace corvelin::playback {
namespace {

void drop_alsa_error(const char*, int, const char*, int, const char*, ...) {}

bool write_all(int fd, std::string_view bytes) {
  // A write may take only part of the bytes, so the loop goes on from where it stopped.
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

}  // namespace

void quiet_sound_libraries() {
  // A value the person set stands: they may want a JACK server started.
  ::setenv("JACK_NO_START_SERVER", "1", 0);
  snd_lib_error_set_handler(&drop_alsa_error);
}

bool is_sound_library_chatter(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (line.empty()) return true;  // the libraries space their chatter with empty lines
  for (const std::string_view start : {"ALSA lib ", "Cannot connect to server", "jack server ", "JackShm"})
    if (line.starts_with(start)) return true;
  // PortAudio's own checks, which name its host API sources: "Expression '...' failed in
  // 'src/hostapi/alsa/pa_linux_alsa.c', line: 1736".
  return line.find("src/hostapi/") != std::string_view::npos || line.find("src/os/unix/pa_") != std::string_view::npos;
}

void filtering_sound_library_chatter(const std::function<void()>& work) {
  const int scratch = ::memfd_create("corvelin-sound-probe", MFD_CLOEXEC);
  const int saved = scratch < 0 ? -1 : ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved < 0) {
    if (scratch >= 0) ::close(scratch);
    work();
    return;
  }
  // Empties the stream's buffer before the switch, so earlier text goes to the real standard
  // error; the flush after `work` likewise sends its buffered text to the scratch file.
  std::fflush(stderr);
  ::dup2(scratch, STDERR_FILENO);
  work();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);

  std::string written;
  char block[4096];
  ::lseek(scratch, 0, SEEK_SET);
  for (ssize_t got; (got = ::read(scratch, block, sizeof block)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    written.append(block, static_cast<std::size_t>(got));
  }
  ::close(scratch);
  std::string kept;
  for (std::size_t start = 0; start < written.size();) {
    std::size_t end = written.find('\n', start);
    // A last line without a newline still counts, and gains one if kept.
    if (end == std::string::npos) end = written.size();
    const std::string_view line(written.data() + start, end - start);
    if (!is_sound_library_chatter(line)) (kept += line) += '\n';
    start = end + 1;
  }
  (void)write_all(STDERR_FILENO, kept);
}

}  // namespace corvelin::playback
