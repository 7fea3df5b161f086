#pragma once
// The engine's screenshots in the application: the main window as it shows now, drawn by the toolkit into
// memory on the main thread and handed to the engine as PNG bytes.

#include <chrono>
#include <functional>
#include <string>

#include "api/errors/service_error.h"
#include "core/result.h"
#include "ui/core/app.h"
#include "ui/window/window_list.h"

namespace corvelin::app::editor {

inline constexpr std::chrono::seconds kScreenshotWait{5};

// Called on the engine's connection thread, it asks the main thread for the window's picture and waits at most
// `wait`; on the main thread it draws at once. A closed window, a window in the middle of a frame and a main
// thread that doesn't get to it in time are each said ("unavailable").
std::function<Result<std::string, ServiceError>()> window_screenshots(ui::App& app, ui::WindowHandle window,
                                                                      std::chrono::milliseconds wait = kScreenshotWait);

}  // namespace corvelin::app::editor
