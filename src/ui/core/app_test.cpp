#include "ui/core/app.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/testing/test_app.h"

namespace corvelin::ui {
namespace {

using Log = std::vector<std::string>;

std::int64_t elapsed_ms(TestDispatcher& dispatcher, Instant start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(dispatcher.now() - start).count();
}

// An observer that logs its call and returns a task ending after `wait` (at once for none).
std::function<Task<void>()> observer(Log& log, std::string name, std::optional<Delay> wait, App& app) {
  return [&log, name, wait, &app]() -> Task<void> {
    log.push_back(name + " called");
    if (!wait) return Task<void>::ready();
    return app.spawn([&log, name, wait](App& app) -> Task<void> {
      co_await app.background().timer(*wait);
      log.push_back(name + " done");
    });
  };
}

TEST(App, QuitRunsObserversInOrderThenWaitsForTheirTasks) {
  TestApp t;
  App& app = *t.app;
  Log log;
  Instant start = t.dispatcher->now();
  auto first = app.on_quit(observer(log, "first", std::nullopt, app));
  auto second = app.on_quit(observer(log, "second", Delay::from_milliseconds(50), app));
  std::optional<Subscription> dropped = app.on_quit(observer(log, "dropped", std::nullopt, app));
  dropped.reset();

  app.quit();
  app.quit();  // once is enough
  EXPECT_TRUE(app.quitting());
  EXPECT_TRUE(log.empty());  // observers run from the main queue, not inside `quit`
  t.dispatcher->run_until_parked();
  EXPECT_EQ(log, (Log{"first called", "second called"}));
  EXPECT_FALSE(app.has_quit());
  t.dispatcher->advance_clock(Delay::from_milliseconds(50));
  EXPECT_EQ(log, (Log{"first called", "second called", "second done"}));
  EXPECT_TRUE(app.has_quit());
  EXPECT_EQ(elapsed_ms(*t.dispatcher, start), 50);
}

TEST(App, QuitWaitsAtMost200Milliseconds) {
  TestApp t;
  App& app = *t.app;
  Log log;
  auto slow = app.on_quit(observer(log, "slow", Delay::from_seconds(1), app));
  app.quit();
  t.dispatcher->advance_clock(Delay::from_milliseconds(199));
  EXPECT_FALSE(app.has_quit());
  t.dispatcher->advance_clock(Delay::from_milliseconds(1));
  EXPECT_TRUE(app.has_quit());
  t.dispatcher->advance_clock(Delay::from_seconds(2));
  EXPECT_EQ(log, Log{"slow called"});  // its task was ended, not waited for
}

// The shape of the application's model: a poll every 50 ms through a weak handle, background builds
// whose results are taken only by the opening they were made for, and quit hooks on the model.
struct Model {
  int polls = 0;
  int opening = 1;
  bool building = false;
  std::optional<int> built;
  bool saved = false;
  Subscription quit_hook;

  explicit Model(Context<Model>& cx) {
    cx.spawn([](WeakEntity<Model> model, App& app) -> Task<void> {
        for (;;) {
          co_await app.background().timer({0, 50'000'000});
          if (!model.update([](Model& m, Context<Model>& cx) { m.poll(cx); })) co_return;
        }
      }).detach();
    quit_hook = cx.on_app_quit([](Model& m, Context<Model>&) {
      m.saved = true;  // done inside the call: the 200 ms wait cannot cut it short
      return Task<void>::ready();
    });
  }

  void poll(Context<Model>& cx) {
    ++polls;
    if (polls == 2) start_build(cx);
  }

  void start_build(Context<Model>& cx) {
    if (building) return;
    building = true;
    int made_for = opening;
    cx.spawn([made_for](WeakEntity<Model> model, App& app) -> Task<void> {
        int result = co_await app.background().spawn([made_for] { return made_for * 100; });
        (void)model.update([&](Model& m, Context<Model>& cx) {
          if (m.opening != made_for) return;  // another opening: not this result's business
          m.building = false;
          m.built = result;
          cx.notify();
        });
      }).detach();
  }
};

TEST(App, ThePollLoopABackgroundRoundTripAndTheQuitSequenceRunHeadless) {
  TestApp t;
  App& app = *t.app;
  std::optional<Entity<Model>> model = app.new_entity<Model>([](Context<Model>& cx) { return Model(cx); });
  auto weak = model->downgrade();
  int redraws = 0;
  auto redraw = app.observe_notifications([&](EntityId id) { redraws += id == weak.id(); });

  t.dispatcher->advance_clock(Delay::from_milliseconds(175));
  EXPECT_EQ(*weak.read([](const Model& m) { return m.polls; }), 3);
  EXPECT_EQ(*weak.read([](const Model& m) { return m.built; }), std::optional<int>(100));
  EXPECT_EQ(redraws, 1);

  // A build for an opening that has been replaced meanwhile is dropped.
  (void)model->update([](Model& m, Context<Model>& cx) {
    m.start_build(cx);
    m.opening = 2;
  });
  t.dispatcher->run_until_parked();
  EXPECT_TRUE(*weak.read([](const Model& m) { return m.building; }));

  // Asked from inside the model's own update (a Quit action), the hook still gets to update it.
  (void)model->update([](Model&, Context<Model>& cx) { cx.app().quit(); });
  t.dispatcher->run_until_parked();
  EXPECT_TRUE(app.has_quit());
  EXPECT_TRUE(*weak.read([](const Model& m) { return m.saved; }));

  // Once the model is gone its poll task ends at its next tick.
  model.reset();
  EXPECT_EQ(message(weak.read([](const Model& m) { return m.polls; }).error()), "entity released");
  t.dispatcher->advance_clock(Delay::from_milliseconds(50));
  EXPECT_EQ(t.dispatcher->delayed_count(), 0u);
}

}  // namespace
}  // namespace corvelin::ui
