#include "app/controls/view_reach.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace corvelin::app::controls {
namespace {

struct Counter {
  int clicks = 0;
};
struct CounterHost;
using CounterReach = ViewReach<Counter, CounterHost>;
struct CounterHost {
  int updates = 0;
};

// A holder as the editor is: it owns the view and makes a host for each update; gone once reset.
struct Holder {
  Counter view;
  CounterHost host;
  CounterReach reach(const std::shared_ptr<std::optional<Holder*>>& alive) {
    return CounterReach([alive](const CounterReach::Step& f) {
      if (!*alive) return false;
      Holder& self = ***alive;
      ++self.host.updates;
      f(self.view, self.host);
      return true;
    });
  }
};

TEST(ViewReach, RunsInsideTheHoldersUpdateAndNothingOnceItIsGone) {
  Holder holder;
  auto alive = std::make_shared<std::optional<Holder*>>(&holder);
  CounterReach reach = holder.reach(alive);
  auto listener = reach.on<int>([](Counter& view, ui::Window&, CounterHost&) { ++view.clicks; });
  // The listener hands the window on untouched; the view here never looks at it.
  alignas(16) unsigned char place[16];
  ui::Window& window = *reinterpret_cast<ui::Window*>(place);
  listener(1, window);
  listener(2, window);
  EXPECT_EQ(holder.view.clicks, 2);
  EXPECT_EQ(holder.host.updates, 2);
  alive->reset();
  listener(3, window);
  EXPECT_FALSE(reach.update([](Counter& view, CounterHost&) { ++view.clicks; }));
  EXPECT_EQ(holder.view.clicks, 2);
  EXPECT_FALSE(CounterReach().update([](Counter&, CounterHost&) {}));
}

}  // namespace
}  // namespace corvelin::app::controls
