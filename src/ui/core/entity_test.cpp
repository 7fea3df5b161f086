/*
 * Exercises entity lifetime, nested updates and the delivery of notifications and events through a
 * headless `TestApp`. `Counter` values write their name to a list when destroyed, which makes the
 * moment and order of release visible. `Witness` puts notifications and events into one list, so
 * their relative order can be compared too.
 */
#include "ui/core/entity.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/testing/test_app.h"

namespace corvelin::ui {
namespace {

struct Counter {
  int value = 0;
  std::vector<std::string>* released = nullptr;  // where the destructor reports
  std::string name;
  Counter() = default;
  Counter(std::vector<std::string>* released, std::string name) : released(released), name(std::move(name)) {}
  // Moving hands over the report pointer, so a moved-from temporary is destroyed silently and each
  // named counter reports once. Declaring this constructor also rules out copies, which would
  // report twice.
  Counter(Counter&& other) noexcept
      : value(other.value), released(std::exchange(other.released, nullptr)), name(std::move(other.name)) {}
  ~Counter() {
    if (released) released->push_back(name);
  }
};

struct Changed {
  int value;
};

Entity<Counter> counter(App& app, std::vector<std::string>* released = nullptr, std::string name = {}) {
  return app.new_entity<Counter>([&](Context<Counter>&) { return Counter(released, name); });
}

TEST(Entity, WeakUpdateFailsOnceTheEntityIsReleased) {
  TestApp t;
  std::vector<std::string> released;
  std::optional<Entity<Counter>> strong = counter(*t.app, &released, "counter");
  WeakEntity<Counter> weak = strong->downgrade();
  auto copy = *strong;

  EXPECT_EQ(*weak.update([](Counter& c, Context<Counter>&) { return ++c.value; }), 1);
  strong.reset();
  EXPECT_EQ(*weak.read([](const Counter& c) { return c.value; }), 1);  // the copy keeps it
  { auto gone = std::move(copy); }
  // The moved-from `copy` holds no cell, so the inner scope dropped the last strong handle. No
  // update was running, so the value was destroyed right there.
  EXPECT_EQ(released, std::vector<std::string>{"counter"});
  auto after = weak.update([](Counter& c, Context<Counter>&) { return ++c.value; });
  ASSERT_FALSE(after.has_value());
  EXPECT_EQ(message(after.error()), "entity released");
  // `upgrade` only raises a count that is above zero, so a weak handle can't revive a released
  // entity.
  EXPECT_FALSE(weak.upgrade().has_value());
}

TEST(Entity, UpdatingAnEntityAlreadyBeingUpdatedIsRefused) {
  TestApp t;
  auto outer = counter(*t.app);
  auto other = counter(*t.app);
  // In debug builds the block runs in a child process that must die with this message. With
  // `NDEBUG` it runs in place to its end, and the checks inside it count.
  EXPECT_DEBUG_DEATH(
      {
        auto result = outer.update([&](Counter& c, Context<Counter>&) {
          // Another entity may be updated inside; this one may not.
          EXPECT_TRUE(other.update([](Counter& o, Context<Counter>&) { ++o.value; }).has_value());
          // Refused before its callback is called, so the final value is 1, from the outer
          // increment alone.
          auto nested = outer.update([](Counter& again, Context<Counter>&) { ++again.value; });
          EXPECT_EQ(nested.error(), EntityError::busy);
          ++c.value;
        });
        EXPECT_TRUE(result.has_value());
        EXPECT_EQ(*outer.read([](const Counter& c) { return c.value; }), 1);
      },
      "already being updated");
}

TEST(Entity, AnEntityDroppedDuringItsOwnUpdateGoesWhenTheUpdateEnds) {
  TestApp t;
  std::vector<std::string> released;
  std::optional<Entity<Counter>> only = counter(*t.app, &released, "counter");
  auto weak = only->downgrade();
  auto result = weak.update([&](Counter& c, Context<Counter>&) {
    // `weak.update` holds a temporary strong handle, so this takes the count from two to one. The
    // value stays until that handle goes as `weak.update` returns.
    only.reset();
    c.value = 5;  // still here
    return released.empty();
  });
  EXPECT_TRUE(*result);
  EXPECT_EQ(released, std::vector<std::string>{"counter"});
}

// Records notifications and Changed events of the given entities.
struct Witness {
  std::vector<std::string> heard;
  // Declared after `heard`, so the subscriptions end before the list their callbacks write to is
  // destroyed. Those callbacks capture `this`, so a witness must not be moved once it watches
  // something.
  std::vector<Subscription> subscriptions;

  void watch(App& app, const Entity<Counter>& entity, const std::string& name) {
    subscriptions.push_back(app.subscribe<Changed>(
        entity, [this, name](const Changed& e) { heard.push_back(name + " changed to " + std::to_string(e.value)); }));
  }
  // `names` needs an entry for every entity that may notify while this is watching, since `at`
  // throws on an unknown id.
  void watch_notifications(App& app, std::map<EntityId, std::string> names) {
    subscriptions.push_back(
        app.observe_notifications([this, names](EntityId id) { heard.push_back("redraw " + names.at(id)); }));
  }
};

TEST(Entity, NotificationsAndEventsArriveInOrderWhenTheOutermostUpdateReturns) {
  TestApp t;
  auto a = counter(*t.app);
  auto b = counter(*t.app);
  auto c = counter(*t.app);
  Witness witness;
  witness.watch_notifications(*t.app, {{a.id(), "a"}, {b.id(), "b"}, {c.id(), "c"}});
  witness.watch(*t.app, a, "a");
  witness.watch(*t.app, b, "b");
  // An entity that follows b: what it raises while hearing b comes after everything raised before.
  auto follower = t.app->subscribe<Changed>(
      b, [&](const Changed&) { (void)c.update([](Counter&, Context<Counter>& cx) { cx.notify(); }); });

  (void)a.update([&](Counter&, Context<Counter>& cx) {
    cx.notify();
    cx.emit(Changed{1});
    (void)b.update([](Counter&, Context<Counter>& bx) {
      bx.notify();
      bx.emit(Changed{2});
    });
    // The update of `b` has returned, but the one of `a` is still open, so nothing is delivered
    // yet.
    EXPECT_TRUE(witness.heard.empty());
    cx.notify();  // many notifies, one redraw
    cx.notify();
    cx.emit(Changed{3});
  });
  // The queue holds notify a, event 1, notify b, event 2 and event 3 when the outer update ends.
  // Hearing event 2 makes the follower notify `c`, which joins behind event 3 and so comes last.
  // The repeated notifies of `a` add nothing.
  EXPECT_EQ(witness.heard, (std::vector<std::string>{"redraw a", "a changed to 1", "redraw b", "b changed to 2",
                                                     "a changed to 3", "redraw c"}));

  witness.heard.clear();
  (void)a.update([](Counter&, Context<Counter>& cx) { cx.notify(); });
  EXPECT_EQ(witness.heard, std::vector<std::string>{"redraw a"});  // a new delivery announces again
}

TEST(Entity, DroppedSubscriptionsAndReleasedSubscribersHearNothing) {
  TestApp t;
  auto emitter = counter(*t.app);
  std::optional<Entity<Counter>> listener = counter(*t.app);
  // This subscription holds only a weak handle to the listener, so it doesn't keep the listener
  // alive.
  auto subscribed = listener->update([&](Counter&, Context<Counter>& cx) {
    return cx.subscribe<Changed>(emitter,
                                 [](Counter& self, const Changed& e, Context<Counter>&) { self.value += e.value; });
  });
  auto weak_listener = listener->downgrade();
  // Moved into a variable of the test so that the subscription is still active after the listener
  // is released below.
  std::optional<Subscription> kept = std::move(*subscribed);
  std::vector<int> heard;
  std::optional<Subscription> direct =
      t.app->subscribe<Changed>(emitter, [&](const Changed& e) { heard.push_back(e.value); });

  auto emit = [&](int value) {
    (void)emitter.update([&](Counter&, Context<Counter>& cx) { cx.emit(Changed{value}); });
  };
  emit(1);
  EXPECT_EQ(*weak_listener.read([](const Counter& c) { return c.value; }), 1);
  (void)emitter.update([&](Counter&, Context<Counter>& cx) {
    // The event is already queued when `direct` ends, but callbacks are looked up at delivery. So
    // `heard` keeps only 1, while the listener adds 10 to its 1 and reaches 11.
    cx.emit(Changed{10});
    direct.reset();  // dropped before delivery: hears nothing
  });
  EXPECT_EQ(heard, std::vector<int>{1});
  EXPECT_EQ(*weak_listener.read([](const Counter& c) { return c.value; }), 11);
  listener.reset();  // its subscription outlives it, but a released subscriber is skipped
  // The callback is still called, but its weak update fails before the listener's function would
  // run.
  emit(100);
  EXPECT_FALSE(weak_listener.update([](Counter&, Context<Counter>&) {}).has_value());
}

TEST(Entity, TheAppReleasesItsEntitiesNewestFirstAndHandlesOutliveIt) {
  // Outlives the app, whose end destroys the counters that write here.
  std::vector<std::string> released;
  std::vector<Entity<Counter>> kept;
  {
    TestApp t;
    // The handles stay in `kept` past the app's scope, so the destruction seen below comes from
    // the app ending and not from a dropped handle.
    for (const char* name : {"first", "second", "third"}) kept.push_back(counter(*t.app, &released, name));
  }
  EXPECT_EQ(released, (std::vector<std::string>{"third", "second", "first"}));
  // The handle still owns its cell, but the cell's link to the app is cleared, so the update is
  // refused without touching the ended app.
  EXPECT_EQ(kept.front().update([](Counter&, Context<Counter>&) {}).error(), EntityError::released);
}

}  // namespace
}  // namespace corvelin::ui
