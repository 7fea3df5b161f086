// For tests: a loopback stand-in for fal's queue and platform API. Answers are scripted per path (the request
// target without its query); unscripted paths answer 404. Every request is recorded with its headers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "assets/keys/memory_secret_store.h"
#include "assets/providers/fal/fal_provider.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin::testing_support {

class FalFakeService {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    std::string extra_headers;  // whole header lines, each ending "\r\n"
  };

  FalFakeService()
      : server_([this](const net::ScriptedHttpServer::Request& request, net::ScriptedHttpServer::Connection& c) {
          if (hook_) hook_(path_of(request.target));
          const Answer answer = answer_for(request.target);
          c.reply(answer.status, answer.body, answer.extra_headers);
        }) {}

  // Answers for the path, in turn; the last one repeats.
  void script(const std::string& path, std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    scripts_[path] = std::move(answers);
  }
  void script(const std::string& path, Answer answer) { script(path, std::vector<Answer>{std::move(answer)}); }

  // Runs on the server's thread before each request is answered, so a test can act at an exact point of the
  // exchange. Set it before the provider sends anything.
  void before_answering(std::function<void(const std::string& path)> hook) { hook_ = std::move(hook); }

  std::vector<net::ScriptedHttpServer::Request> requests() const { return server_.requests(); }
  std::vector<net::ScriptedHttpServer::Request> requests_to(const std::string& path) const {
    std::vector<net::ScriptedHttpServer::Request> found;
    for (auto& request : server_.requests()) {
      if (path_of(request.target) == path) found.push_back(request);
    }
    return found;
  }

  FalAddresses addresses() const {
    return FalAddresses{server_.url("/queue/"), server_.url("/api/"), "https://fal.example/"};
  }
  std::string url(std::string_view path) const { return server_.url(path); }

 private:
  static std::string path_of(const std::string& target) { return target.substr(0, target.find('?')); }

  Answer answer_for(const std::string& target) {
    std::lock_guard lock(mutex_);
    auto found = scripts_.find(path_of(target));
    if (found == scripts_.end() || found->second.empty()) return Answer{404, R"({"detail":"Not Found"})", ""};
    Answer answer = found->second.front();
    if (found->second.size() > 1) found->second.erase(found->second.begin());
    return answer;
  }

  std::mutex mutex_;
  std::map<std::string, std::vector<Answer>> scripts_;
  std::function<void(const std::string&)> hook_;
  net::ScriptedHttpServer server_;
};

// A fal provider on the fake service, with a memory key store, a clock the test moves and its own privacy file.
struct FalFixture {
  ScratchFolder folder{"fal-provider"};
  FalFakeService fal;
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  std::shared_ptr<double> now = std::make_shared<double>(800'000'000);
  online::Held privacy{[](std::string_view) {}};
  std::shared_ptr<FalProvider> provider;

  explicit FalFixture(std::optional<std::string> key = "fal-test-key-0123456789abcdef", double poll_interval = 2) {
    privacy.follow_file(folder.path() / "privacy.json");
    if (key) (void)secrets->set_secret(FalProvider::kKeyItem, *key);
    ProviderEnvironment environment;
    environment.cache_folder = folder.path() / "cache";
    environment.providers_folder = folder.path() / "providers";
    environment.transport = URLSessionTransport::create();
    environment.secrets = secrets;
    environment.clock = [now = now] { return Date{*now}; };
    FalTiming timing;
    timing.poll_interval = poll_interval;
    timing.sleep = [now = now](double s) { *now += s; };
    timing.steady = [now = now] { return *now; };
    provider = FalProvider::create(environment, std::move(timing), fal.addresses(),
                                   ProviderPacing{&privacy, [now = now](double s) { *now += s; }});
  }
};

}  // namespace corvelin::testing_support
