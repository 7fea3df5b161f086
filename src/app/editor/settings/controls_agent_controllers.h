#pragma once
// The Agent and Controllers pages' controls: the agent's driver, model field, panel switch, side and
// permissions; the remotes' network switch, port, connection code with Copy and Regenerate, the tablet's
// pairing code and the remotes let in. The key panels and the outside-agent card are placed by the dispatch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controllers/server_shared.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::controllers::server {
class ControllerServer;
struct CodeOnOffer;
}  // namespace corvelin::app::controllers::server

namespace corvelin::app::editor {

class Editor;

// Codex only for exactly "codex", Auto only for exactly "auto"; anything else, absent included, is the other.
bool drives_codex(const std::optional<std::string>& driver);
bool permissions_auto(const std::optional<std::string>& permissions);
// The model variable names the field's override when it holds more than white space.
bool model_overridden(const std::optional<std::string>& variable);

// The token in groups of four characters, at most four groups, joined by " · ", with " …" after a longer
// token; "Not made yet" without one (an empty token counts as none).
std::string token_groups(const std::optional<std::string>& token);
// "123456  (9:05 left)": the code, two spaces, minutes and two-digit seconds.
std::string pairing_line(std::string_view code, std::uint64_t seconds_left);
// The pairing row: the code line while a code is on offer, and the button's label while remotes on the
// network are allowed (none: "Needs remotes on this network" takes its place).
struct PairView {
  std::optional<std::string> line;
  std::optional<std::string> button;
};
PairView pair_view(const std::optional<controllers::server::CodeOnOffer>& code, bool remotes_on_network);
// The port shown: the running server's first bound port (its configured one when it has none), else the
// environment's when it names a usable port (0 is none), else the default.
std::uint16_t shown_port(const controllers::server::ControllerServer* server,
                         std::optional<std::uint16_t> from_environment);
// The remotes let in, by their network address ("this computer" for a local socket's), joined with " · ";
// "Nothing connected" when none.
std::string connected_words(const std::vector<controllers::server::ClientInfo>& clients);

// None for a key that is not one of these pages'.
std::optional<ui::AnyElement> agent_controllers_control(Editor& e, std::string_view key, ui::Window& window,
                                                        ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
