#include "media/web/testing/web_test_support.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "media/web/browser.h"

namespace corvelin::web::testing_support {

namespace fs = std::filesystem;

Scratch::Scratch() : folder_("web") { fs::create_directories(path() / "composition"); }

Prepared Scratch::page(std::string_view html, double width, double height) const {
  const fs::path index = path() / "composition" / "index.html";
  std::ofstream(index, std::ios::binary) << html;
  return Prepared{index, {}, width, height};
}

std::optional<std::string> no_browser() { return browser_missing(); }

bool process_mentions(std::string_view text) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

bool no_process_mentions(std::string_view text) {
  for (int i = 0; i < 200; ++i) {
    if (!process_mentions(text)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace corvelin::web::testing_support
