#pragma once
// For the prompter's tests: a stand-in helper beside a made-up executable ("bin/nimbrello-prompter" in a folder
// of its own) that says hello and writes down every line it is sent, and what it was sent since the last look.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/prompter/testing/scratch.h"
#include "core/prompter/prompter_messages.h"

namespace corvelin::app::prompter::testing {

struct FakeHelper {
  Scratch scratch;
  std::filesystem::path lines = scratch.path / "lines";
  std::filesystem::path executable = scratch.path / "bin" / "corvelin-app";
  std::size_t taken = 0;  // the lines already handed out

  FakeHelper() {
    std::filesystem::create_directories(executable.parent_path());
    const std::filesystem::path helper = executable.parent_path() / "nimbrello-prompter";
    std::ofstream(helper) << "#!/bin/sh\n: > '" << lines.string() << "'\n"
                          << "printf '{\"kind\":\"hello\",\"pid\":%d,\"window\":77}\\n' $$\n"
                          << "while IFS= read -r line; do printf '%s\\n' \"$line\" >> '" << lines.string()
                          << "'; case \"$line\" in *'\"kind\":\"quit\"'*) exit 0 ;; esac; done\n";
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
  }

  std::vector<corvelin::prompter::ToPrompter> written() const {
    std::ifstream in(lines);
    std::vector<corvelin::prompter::ToPrompter> out;
    for (std::string line; std::getline(in, line);)
      if (auto message = corvelin::prompter::ToPrompter::decode(line)) out.push_back(*message);
    return out;
  }

  // What the helper was sent since the last look: `send` hands the helper a fence of the test's own, which is
  // waited for and dropped.
  std::vector<corvelin::prompter::ToPrompter> since_last(
      const std::function<void(const corvelin::prompter::ToPrompter&)>& send) {
    static int fences = 0;
    const corvelin::prompter::ToPrompter fence{corvelin::prompter::ToPrompter::Elapsed{static_cast<double>(++fences)}};
    send(fence);
    std::vector<corvelin::prompter::ToPrompter> seen;
    EXPECT_TRUE(wait_until([&] {
      seen = written();
      return !seen.empty() && seen.back() == fence;
    }));
    if (seen.empty()) return seen;
    if (taken > seen.size()) taken = 0;  // a new helper, a new file
    std::vector<corvelin::prompter::ToPrompter> fresh(
        seen.begin() + static_cast<std::ptrdiff_t>(std::min(taken, seen.size() - 1)), seen.end() - 1);
    taken = seen.size();
    return fresh;
  }
};

template <class M>
std::vector<M> of_kind(const std::vector<corvelin::prompter::ToPrompter>& messages) {
  std::vector<M> out;
  for (const corvelin::prompter::ToPrompter& m : messages)
    if (const auto* found = std::get_if<M>(&m.value)) out.push_back(*found);
  return out;
}

}  // namespace corvelin::app::prompter::testing
