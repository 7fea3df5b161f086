#pragma once
// Handing things to the desktop: a link to the application the desktop opens its kind with (the web
// browser for web pages), and a file or folder to show in the file manager. Nothing here passes text
// through a shell: links go to the desktop's opener as one argument, file paths as file links.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "ui/core/task.h"

namespace corvelin::ui {

class App;

// Opens an absolute link ("https://…", "mailto:…", "file:///…"). The error is a sentence for a person;
// it leaves the link out, since links can carry keys.
Result<void, std::string> open_url(std::string_view url);

using UrlOpener = std::function<Result<void, std::string>(std::string_view url)>;

// Shows the file or folder selected in the file manager's window of the folder holding it, through
// the desktop's file-manager interface, waiting 2 s at most. Where that is not there (no session bus,
// no file manager that offers it) or fails, the holding folder is opened with `open` instead.
Task<Result<void, std::string>> reveal(App& app, const std::filesystem::path& path, UrlOpener open = open_url);

}  // namespace corvelin::ui
