#pragma once
// The editor's side of the remote controllers: the running server and the drawing host, why the server is not
// listening, the server's recent notes, the last command with its reply, the displays known for drawing, the
// pedals' clutch and the Remotes card's two view fields. Never saved; a restart of the server keeps all but the
// server and host. The helpers below are the parts of starting, handling and showing that need no editor.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controllers/socket_address.h"

namespace corvelin::app::controllers::server {
class ControllerServer;
struct BonjourMode;
}  // namespace corvelin::app::controllers::server

namespace corvelin::app::controllers::annotation {
class AnnotationHost;
}

namespace corvelin::prompter {
struct PrompterState;
}

namespace corvelin::app::controllers {

inline constexpr std::uint16_t kDefaultPort = 9876;
inline constexpr std::size_t kNotesKept = 4;

// A display the tablet can draw on.
struct DrawScreen {
  std::uint32_t id = 0;
  std::string name;
  friend bool operator==(const DrawScreen&, const DrawScreen&) = default;
};

enum class Manual : std::uint8_t { none, up, down };

struct Clutch {
  bool paused_by_pedal = false;  // the middle pedal paused a playing prompter; releasing it resumes
  Manual manual = Manual::none;  // the last manual scroll sent
  friend bool operator==(const Clutch&, const Clutch&) = default;
};

// The kinds of remote the Remotes card shows, in tile order.
enum class ControllerDevice : std::uint8_t { stream_deck = 0, pedals = 1, ipad = 2 };

struct ControllersUi {
  // The host is dropped before the server, and both at the start of every listen.
  std::shared_ptr<server::ControllerServer> server;
  std::shared_ptr<annotation::AnnotationHost> host;
  std::vector<std::string> notes;  // oldest first, at most kNotesKept
  std::vector<DrawScreen> screens;
  std::optional<std::string> listen_error;
  std::optional<std::string> last_line;
  std::optional<std::string> announced_script;
  std::uint64_t commands_done = 0;
  Clutch clutch;
  std::uint16_t port = kDefaultPort;  // asked for, then the one bound
  ControllerDevice selected_device = ControllerDevice::stream_deck;
  bool code_fold_open = false;
  // How the displays and the main one are found; none: the window system's. Tests hand in their own.
  std::function<std::vector<DrawScreen>()> read_screens;
  std::function<std::optional<std::uint32_t>()> main_screen;
};

// CORVELIN_CONTROLLERS_BONJOUR: off only for "0" after trimming.
server::BonjourMode bonjour_from_variable(std::optional<std::string_view> text);
// CORVELIN_CONTROLLERS_LOOPBACK_ONLY: on only for "1" after trimming.
bool loopback_only_from_variable(std::optional<std::string_view> text);

// Appends a note, dropping the oldest beyond kNotesKept.
void add_note(ControllersUi& controllers, std::string note);

// "127.0.0.1:9876", "[::1]:9876"; and a list of them as "[a, b]".
std::string address_text(const SocketAddress& address);
std::string addresses_text(const std::vector<SocketAddress>& addresses);
// The port of the first address, else `configured`.
std::uint16_t first_port(const std::vector<SocketAddress>& addresses, std::uint16_t configured);
// Whether any address is neither in 127.0.0.0/8 nor ::1.
bool reaches_network(const std::vector<SocketAddress>& addresses);

// The chapter a move asks for: `amount` for a jump, else one after or before `current`.
enum class ChapterMove : std::uint8_t { next, previous, jump };
std::int64_t chapter_target(ChapterMove move, std::int64_t current, std::uint64_t amount);

// What a toggle asks of the prompter: play without a reported state, pause while it plays, else play unless it
// counts down.
bool toggle_wants_play(const corvelin::prompter::PrompterState* state);

// "valid for 2:05": whole minutes and two-digit seconds.
std::string code_time_left(std::uint64_t seconds);

}  // namespace corvelin::app::controllers
