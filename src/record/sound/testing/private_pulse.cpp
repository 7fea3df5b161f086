/*
 * Gives sound tests a PulseAudio server of their own, and the tones to play into it and measure.
 * Starting it first points the environment at a scratch folder, then spawns the daemon, then tries
 * to connect until it answers; the order matters, as both the daemon and this process's clients
 * take their paths from that environment. A written tone can be played into the null output,
 * recorded from its monitor and checked by its frequency.
 */
#include "record/sound/testing/private_pulse.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>

#include "media/io/ffmpeg/locate.h"
#include "media/playback/pulse_connection.h"
#include "record/sound/wav.h"

namespace corvelin::record::sound {

using playback::PulseConnection;

std::optional<std::filesystem::path> PrivatePulse::program(const std::string& name) {
  return av::ffmpeg::find_program(name);
}

Result<std::unique_ptr<PrivatePulse>, std::string> PrivatePulse::start(ScratchHome& home) {
  const auto daemon = program("pulseaudio");
  const auto player = program("paplay");
  if (!daemon || !player) return unexpected(std::string("pulseaudio or paplay is not installed"));
  const std::filesystem::path run = home.root() / "pulse-run";
  std::filesystem::create_directories(run);
  std::filesystem::create_directories(home.root() / "pulse-state");
  home.set("XDG_CONFIG_HOME", (home.home() / ".config").string());
  home.set("XDG_RUNTIME_DIR", run.string());
  home.set("PULSE_RUNTIME_PATH", run.string());
  home.set("PULSE_STATE_PATH", (home.root() / "pulse-state").string());
  home.set("PULSE_COOKIE", (home.root() / "pulse-cookie").string());
  // The socket the native protocol module opens in the runtime folder; naming it keeps clients
  // from looking for another server.
  home.set("PULSE_SERVER", "unix:" + (run / "native").string());
  // A sink or source named in the caller's environment would not exist on this server.
  home.set("PULSE_SINK", std::nullopt);
  home.set("PULSE_SOURCE", std::nullopt);

  // With -n the default script is skipped, so just the two modules named here are loaded. The idle
  // time of -1 keeps the server up while no client is connected, and clients can't ask it to exit.
  auto server =
      av::ChildProcess::spawn(*daemon,
                              {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                               "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=corvelin_test"},
                              av::ChildStreams{.input = false});
  if (!server) return unexpected("pulseaudio didn't start: " + server.error());
  // Its few messages stay in the pipes unread: closing them would end it at its first line.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // A spawned daemon isn't yet listening, so only a connection that opens proves it ready.
    if (PulseConnection::open("corvelin-test")) break;
    if (std::chrono::steady_clock::now() > deadline)
      return unexpected(std::string("pulseaudio didn't answer within 10 s"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The constructor is private, which make_unique couldn't call.
  return std::unique_ptr<PrivatePulse>(new PrivatePulse(std::move(*server), *player));
}

PrivatePulse::~PrivatePulse() = default;  // the server is killed and reaped with its process

Result<av::ChildProcess, std::string> PrivatePulse::play(const std::filesystem::path& file) const {
  return av::ChildProcess::spawn(player_, {"--device=corvelin_test", file.string()}, av::ChildStreams{.input = false});
}

Result<void, std::string> PrivatePulse::add_output(const std::string& name, const std::string& description) const {
  const auto control = program("pactl");
  if (!control) return unexpected(std::string("pactl is not installed"));
  // The module's arguments quote the properties, and the properties quote the description.
  auto loading = av::ChildProcess::spawn(*control,
                                         {"load-module", "module-null-sink", "sink_name=" + name,
                                          "sink_properties='device.description=\"" + description + "\"'"},
                                         av::ChildStreams{.input = false, .quiet = true});
  if (!loading) return unexpected("pactl didn't start: " + loading.error());
  // Waiting for pactl to end means the output has been added by the time this returns.
  auto status = loading->wait_status();
  if (!status) return unexpected(std::move(status.error()));
  if (*status != 0) return unexpected(std::string("pactl couldn't add the output"));
  return {};
}

void write_tone(const std::filesystem::path& file, double seconds, double hz, double amplitude) {
  auto writer = wav::WavWriter::create(file, 48'000, 2);
  if (!writer) return;
  const auto frames = static_cast<std::size_t>(seconds * 48'000);
  std::vector<float> samples(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto x =
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 48'000));
    samples[2 * i] = x;
    samples[2 * i + 1] = x;
  }
  (void)writer->write(samples);
  (void)std::move(*writer).finish(48'000);
}

void write_test_tone(const std::filesystem::path& file, double seconds) { write_tone(file, seconds, 1'000, 0.5); }

// Finds where the sound begins, skips its onset, then counts rising zero crossings over one second
// of the left channel. Silence leaves first at the end of the sound, and so gives none.
std::optional<double> tone_frequency(const std::vector<float>& stereo) {
  const std::size_t frames = stereo.size() / 2;
  std::size_t first = 0;
  while (first < frames && std::abs(stereo[2 * first]) <= 0.05f) ++first;
  const std::size_t from = first + 4'800;
  const std::size_t to = from + 48'000;
  // The loop's last step reads frame `to` as its right-hand neighbour, so that frame must exist as
  // well.
  if (to >= frames) return std::nullopt;
  std::vector<double> crossings;
  for (std::size_t i = from; i < to; ++i) {
    const float a = stereo[2 * i];
    const float b = stereo[2 * i + 2];
    // The crossing is placed on the straight line between the two samples: a = -0.02 and b = 0.06
    // give i + 0.25.
    if (a < 0 && b >= 0) crossings.push_back(static_cast<double>(i) + a / (a - b));
  }
  if (crossings.size() < 2) return std::nullopt;
  // n crossings enclose n - 1 periods. At 1 kHz they lie 48 frames apart, so 1000 of them span
  // 47952 frames, or 0.999 s, and 999 / 0.999 = 1000 Hz.
  return static_cast<double>(crossings.size() - 1) / ((crossings.back() - crossings.front()) / 48'000);
}

}  // namespace corvelin::record::sound
