#pragma once
// What the web providers' tests share: the hand-written answers under testdata/assets/providers and a loopback
// service that answers by path (the query ignored), so no test reaches a real service.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "assets/http/provider_http.h"
#include "core/files/read_whole_file.h"
#include "core/online/privacy_switches.h"
#include "core/testing/checkout.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin::testing_support {

inline std::string provider_answer(std::string_view name) {
  return read_whole_file(checkout::testdata() / "assets/providers" / name).value();
}

// Unknown paths get 404.
struct LoopbackService {
  struct Answer {
    int status = 200;
    std::string body;
  };
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::map<std::string, Answer>> answers = std::make_shared<std::map<std::string, Answer>>();
  net::ScriptedHttpServer server{[mutex = mutex, answers = answers](const auto& request, auto& connection) {
    std::string path = request.target.substr(0, request.target.find('?'));
    Answer answer{404, "no such path"};
    {
      std::lock_guard lock(*mutex);
      if (auto found = answers->find(path); found != answers->end()) answer = found->second;
    }
    connection.reply(answer.status, answer.body);
  }};

  void answer(std::string path, int status, std::string body) {
    std::lock_guard lock(*mutex);
    (*answers)[std::move(path)] = {status, std::move(body)};
  }
  // The paths and queries asked, in order.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.target);
    return out;
  }
  // "http://127.0.0.1:{port}", no trailing "/".
  std::string base() const { return server.url(""); }
  std::string url(std::string_view path) const { return server.url(path); }
};

// A scratch folder, privacy switches of its own (all on) and a loopback service: what a provider under test is
// made with.
struct ProviderBench {
  ScratchFolder folder;
  online::Held privacy{[](std::string_view) {}};
  LoopbackService service;

  explicit ProviderBench(const std::string& name) : folder(name) { privacy.follow_file(folder / "privacy.json"); }

  // Answers cached in the scratch folder, sent through a real transport (which reaches only loopback here).
  ProviderEnvironment environment() const {
    ProviderEnvironment environment;
    environment.cache_folder = folder / "cache";
    environment.providers_folder = folder / "providers";
    environment.transport = URLSessionTransport::create();
    return environment;
  }
  // These switches, and waits that return at once.
  ProviderPacing pacing() {
    return {&privacy, [](double) {}};
  }
};

}  // namespace corvelin::testing_support
