/*
 * Works out which X windows belong to this process and its helper, so that a capture can leave
 * them out. read_now lists the display's windows, reduces each to a Listed, and hands them with
 * our process ids to own_window_ids, which does the choosing without touching the display.
 */
#include "app/capture_out/capture_out.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "record/screen/x11_content.h"

namespace corvelin::app::capture_out {

std::vector<std::int32_t> our_pids(std::optional<std::int32_t> prompter_pid) {
  std::vector<std::int32_t> pids{static_cast<std::int32_t>(::getpid())};
  if (prompter_pid && *prompter_pid >= 0) pids.push_back(*prompter_pid);
  return pids;
}

std::vector<std::uint32_t> own_window_ids(const std::vector<Listed>& listed, const std::vector<std::int32_t>& pids,
                                          const std::vector<std::uint32_t>& extra,
                                          std::optional<std::uint32_t> left_out) {
  std::vector<std::uint32_t> ids;
  for (const Listed& window : listed) {
    // A window that names no owner never matches, even if it is ours; such a window has to come in
    // through the extras.
    if (window.on_screen && window.owner && std::find(pids.begin(), pids.end(), *window.owner) != pids.end()) {
      ids.push_back(window.window);
    }
  }
  for (const std::uint32_t window : extra) {
    if (window != 0) ids.push_back(window);
  }
  // Taken out after the extras are added, so it wins over both an owned and an extra window.
  if (left_out) std::erase(ids, *left_out);
  // unique drops only equal neighbours, so the sort must come first: 400, 100, 400 becomes 100,
  // 400.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::vector<std::uint32_t> read_now(std::optional<std::int32_t> prompter_pid, std::optional<std::uint32_t> extra,
                                    std::optional<std::uint32_t> left_out, std::string_view x_display) {
  std::vector<std::uint32_t> extras;
  if (extra) extras.push_back(*extra);
  // The lambda owns the connection, which therefore closes as soon as the listing is done.
  auto content = corvelin::record::screen::XConnection::open(x_display).and_then(
      [](std::unique_ptr<corvelin::record::screen::XConnection> x) {
        return corvelin::record::screen::Content::all(*x);
      });
  if (!content) {
    fmt::print(stderr, "corvelin-app: our windows couldn't be listed to keep them out of the capture: {}\n",
               content.error());
    // The window the caller already knows stays out, listed or not.
    return extras;
  }
  std::vector<Listed> listed;
  listed.reserve(content->windows.size());
  for (const corvelin::record::screen::ScWindow& window : content->windows) {
    listed.push_back(Listed{window.owner_pid, window.id, window.on_screen});
  }
  return own_window_ids(listed, our_pids(prompter_pid), extras, left_out);
}

}  // namespace corvelin::app::capture_out
