#include "media/web/testing/web_test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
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
    // Read with plain calls: a process that ends while it is read fails the read (ESRCH), which a stream
    // would throw for.
    const int fd = ::open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::string line;
    char block[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, block, sizeof block)) > 0) line.append(block, static_cast<std::size_t>(got));
    ::close(fd);
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

bool no_process_mentions(std::string_view text) {
  // A killed browser's processes may take a while to go on a busy machine.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (process_mentions(text)) {
    if (std::chrono::steady_clock::now() >= limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace corvelin::web::testing_support
