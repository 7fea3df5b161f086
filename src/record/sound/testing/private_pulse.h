#pragma once
// For tests: a PulseAudio server of the test's own, with one null output "corvelin_test" (its monitor is the
// default input), in a scratch folder; this process's sound clients (libpulse, and PortAudio through ALSA's
// pulse plugin) are pointed at it while it runs. Never a server the user runs: nothing of theirs is recorded
// and nothing is played to them.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/files/testing/scratch_home.h"
#include "core/result.h"
#include "media/io/ffmpeg/child_process.h"

namespace corvelin::record::sound {

class PrivatePulse {
 public:
  // The first executable of that name on PATH.
  static std::optional<std::filesystem::path> program(const std::string& name);

  // Starts the server with HOME and the server's folders inside `home`, and waits (up to 10 s) until it answers.
  static Result<std::unique_ptr<PrivatePulse>, std::string> start(ScratchHome& home);
  ~PrivatePulse();

  // The server's process id, for a test that stops and continues it.
  pid_t pid() const { return server_.pid(); }
  // Plays a file into the null output with paplay; the player's process id is its sound's.
  Result<av::ChildProcess, std::string> play(const std::filesystem::path& file) const;
  // Adds another null output under the name (letters, digits and "_"), which the server describes as given (any
  // text without quotes); its monitor, a source, it describes as "Monitor of " and the description.
  Result<void, std::string> add_output(const std::string& name, const std::string& description) const;

 private:
  PrivatePulse(av::ChildProcess server, std::filesystem::path player)
      : server_(std::move(server)), player_(std::move(player)) {}

  av::ChildProcess server_;
  std::filesystem::path player_;
};

// A sine of `hz` at `amplitude` (of full scale) on both channels, 48 kHz stereo, as a float WAV file.
void write_tone(const std::filesystem::path& file, double seconds, double hz, double amplitude);
// A 1 kHz sine at half scale.
void write_test_tone(const std::filesystem::path& file, double seconds);

// The frequency of the left channel's tone: rising zero crossings over one second, starting 100 ms into the
// first stretch louder than 0.05; none when there isn't a second of it.
std::optional<double> tone_frequency(const std::vector<float>& stereo);

}  // namespace corvelin::record::sound
