#pragma once
// For tests: an application over a test dispatcher that the test drives.

#include <memory>

#include "ui/core/app.h"
#include "ui/core/test_dispatcher.h"

namespace corvelin::ui {

struct TestApp {
  TestApp() {
    auto owned = std::make_unique<TestDispatcher>();
    dispatcher = owned.get();
    app = std::make_unique<App>(std::move(owned));
  }

  TestDispatcher* dispatcher;
  std::unique_ptr<App> app;
};

}  // namespace corvelin::ui
