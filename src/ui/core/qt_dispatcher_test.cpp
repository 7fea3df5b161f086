#include "ui/core/qt_dispatcher.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/app.h"

namespace corvelin::ui {
namespace {

// The real thing once: the Qt event loop, the pool, a timer, main-thread posts from another thread,
// and the quit sequence ending the loop.
TEST(QtDispatcher, RunsTheApplicationOnTheQtLoop) {
  int argc = 0;
  auto app = App::on_qt(argc, nullptr);
  std::vector<std::string> log;
  auto hook = app->on_quit([&]() -> Task<void> {
    log.push_back("quit hook");
    return Task<void>::ready();
  });
  int code = app->run([&](App& app) {
    EXPECT_TRUE(app.dispatcher().is_main_thread());
    app.spawn([&](App& app) -> Task<void> {
         co_await app.background().timer(Delay::from_milliseconds(1));
         // Posted from a pool thread: they arrive in order, on the main thread.
         co_await app.background().spawn([&app, &log] {
           EXPECT_FALSE(app.dispatcher().is_main_thread());
           app.dispatcher().dispatch_on_main_thread([&] { log.push_back("post 1"); });
           app.dispatcher().dispatch_on_main_thread_when_idle([&] { log.push_back("post 2"); });
           app.dispatcher().dispatch_on_main_thread([&] { log.push_back("post 3"); });
         });
         int worked = co_await app.background().spawn([] { return 7; }, Priority::low);
         log.push_back("worked " + std::to_string(worked));
         EXPECT_TRUE(app.dispatcher().is_main_thread());
         app.quit();
       })
        .detach();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(app->has_quit());
  // The posts keep their order; the task may run on before them when the work had already finished.
  std::vector<std::string> posts;
  std::copy_if(log.begin(), log.end(), std::back_inserter(posts), [](const auto& line) { return line[0] == 'p'; });
  EXPECT_EQ(posts, (std::vector<std::string>{"post 1", "post 2", "post 3"}));
  EXPECT_EQ(std::count(log.begin(), log.end(), "worked 7"), 1);
  EXPECT_EQ(log.back(), "quit hook");
}

}  // namespace
}  // namespace corvelin::ui
