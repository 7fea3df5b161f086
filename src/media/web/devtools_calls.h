#pragma once
// The pieces both kinds of web view build their steps from: a browser command whose answer comes back on the
// web thread, a chain of commands where the first failure ends the chain, a script evaluated for its value,
// and the reading of what the browser answers. A view finds its browser afresh at every step, since the view
// may have been dropped between two answers.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json.h"
#include "core/result.h"
#include "media/web/web_bridge.h"

namespace corvelin::web {

class Browser;

// Finds the view's browser on the web thread; none once the view is gone.
using BrowserLookup = std::function<Browser*(OnWebThread)>;

// Sends a command whose answer is handled back on the web thread.
void command(Browser& browser, std::string_view method, Json params, bool to_page,
             std::function<void(OnWebThread, Result<Json, std::string>)> then);

// A failure of a command: the browser's end unchanged, any other in the step's words ("... ({})").
std::string command_failure(const std::string& error, std::string_view words);

struct Step {
  std::string method;
  Json params;
  bool to_page = true;
};

// Sends the steps one after another through `on_main`, the next when the previous answered.
Result<bool, std::string> steps_on_main(std::string_view label, BrowserLookup find, std::vector<Step> steps,
                                        std::string words, std::chrono::milliseconds limit = kAnswerLimit);

// Evaluates the script in the page through `on_main`: its remote object, or the page's exception in the words.
Result<Json, std::string> evaluate_on_main(std::string_view label, BrowserLookup find, std::string script,
                                           std::string words, std::chrono::milliseconds limit = kAnswerLimit);

// Makes a fresh page target in the browser found, attaches to it as a flat session and hands the browser the
// pair; answers true, or the failure in "the web view didn't open ({})".
void attach_new_page(OnWebThread on, BrowserLookup find, Once<Result<bool, std::string>> once);

Json object_of(std::initializer_list<std::pair<std::string, Json>> members);
const Json* member(const Json& json, std::string_view key);

// The remote object of an evaluation's answer, or the page's exception (its first line) in the words.
Result<Json, std::string> evaluated(const Result<Json, std::string>& answer, std::string_view words);
// A remote object's number (true and false as 1 and 0), else none.
std::optional<double> number_of(const Json& remote);
// A remote object's string, else none.
std::optional<std::string> text_of(const Json& remote);

}  // namespace corvelin::web
