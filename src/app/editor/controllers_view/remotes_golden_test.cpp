// The Remotes card at the end of the Recording room's inputs column, 1340 × 860 at scales 1 and 2, against the
// goldens under src/app/controllers/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new
// pictures): the server off with "Try again", listening on the loopback, the network on with a code showing, a
// connected deck and the Pedals tile. The server runs on a clock that stands still, so the code's time left never
// moves; its port, new every run, is masked in the status row.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/controllers/annotation.h"
#include "app/controllers/controller_server.h"
#include "app/controllers/testing/raw_peer.h"
#include "app/controllers/testing/remotes.h"
#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/controllers_view/controllers_view.h"
#include "app/editor/editor.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "core/testing/checkout.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::remotes_golden_tests {
namespace {

namespace cs = controllers::server;
using controllers::ControllerDevice;

std::string goldens_folder() { return (checkout::source() / "src/app/controllers/goldens").string(); }

class RemotesGolden : public drawing::testing::GoldenCanvas {
 protected:
  void SetUp() override {
    drawing::testing::GoldenCanvas::SetUp();
    if (IsSkipped()) return;
    opened.emplace();
    h().with([](Editor& e) {
      e.show_first_run = false;
      e.room = Room::recording;
      e.rec_room.level = record::ControlLevel::console;
      e.controllers.read_screens = [] { return std::vector<controllers::DrawScreen>{{1, "Built-in Display"}}; };
      e.controllers.main_screen = [] { return std::optional<std::uint32_t>(1); };
    });
  }

  testing::HeadlessEditor& h() { return opened->h(); }

  // A server on the loopback whose clock stands still.
  void serve(bool network) {
    cs::ServerOptions options;
    options.bonjour = {cs::BonjourMode::Off{}};
    options.loopback_only = true;
    options.allow_lan = network;
    auto started = cs::ControllerServer::start(std::move(options), hand.clock());
    ASSERT_TRUE(started) << started.error();
    h().with([&](Editor& e) {
      e.settings.allowRemotesOnNetwork = network ? std::optional(true) : std::nullopt;
      e.controllers.server = std::move(*started);
      e.controllers.host = controllers_view::annotation_host(*e.controllers.server);
      e.controllers.listen_error.reset();
    });
  }

  void expect_goldens(const std::string& name) {
    // A first frame places the status row, whose port line is then masked.
    {
      ui::WindowOptions options;
      options.title = "main";
      options.size = testing::kGoldenWindow;
      ui::Window window(*h().test_app().app, options, *h().weak().upgrade());
      (void)window.draw_now();
    }
    const ui::Bounds row = h().with([](Editor& e) { return e.marks->at("ctl-status"); });
    const testing::Mask port{row.origin.x + 19, row.origin.y + row.size.height / 2, row.size.width - 19 - 80,
                             row.size.height / 2};
    testing::expect_window_goldens(h(), goldens_folder(), name, {port});
  }

  cs::testing::HandClock hand;
  std::optional<testing::OpenedEditor> opened;
};

TEST_F(RemotesGolden, TheServerOffOffersTryAgain) {
  h().with([](Editor& e) {
    e.controllers.listen_error =
        "Not started: this is a check run (CORVELIN_CONTROLLERS_PORT starts it on another port).";
  });
  expect_goldens("remotes_off");
}

TEST_F(RemotesGolden, ListeningOnTheLoopbackWithNoRemotes) {
  serve(false);
  expect_goldens("remotes_loopback");
}

TEST_F(RemotesGolden, TheNetworkOnWithACodeShowing) {
  serve(true);
  h().with([&](Editor& e) {
    cs::Shared& shared = *e.controllers.server->shared;
    std::lock_guard lock(shared.pairing.mutex);
    shared.pairing.value = controllers::admission::ActiveCode{"482916", shared.seconds_since_start() - 475, 0};
    e.controllers.selected_device = ControllerDevice::ipad;
  });
  expect_goldens("remotes_code");
}

TEST_F(RemotesGolden, AConnectedDeckAndThePedals) {
  serve(false);
  // A deck on this computer, admitted as soon as its handshake is through.
  const std::uint16_t port =
      h().with([](Editor& e) { return controllers::first_port(e.controllers.server->bound, 0); });
  cs::testing::RawPeer deck(port);
  ASSERT_NE(deck.handshake().find(" 101 "), std::string::npos);
  const auto shared = h().with([](Editor& e) { return e.controllers.server->shared; });
  for (int i = 0; i < 200 && shared->admitted_ids().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(shared->admitted_ids().size(), 1u);
  h().with([&](Editor& e) { e.controllers.last_line = "speed_up → speed 1.25x"; });
  expect_goldens("remotes_deck");
  h().with([](Editor& e) { e.controllers.selected_device = ControllerDevice::pedals; });
  expect_goldens("remotes_pedals");
}

}  // namespace
}  // namespace corvelin::app::editor::remotes_golden_tests
