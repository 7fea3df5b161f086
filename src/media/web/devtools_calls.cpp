/*
 * Runs DevTools commands against a web view's browser from the web thread and turns their answers
 * into values or readable errors. command sends one and posts its answer back to the web thread;
 * run_steps and attach_new_page chain several by sending the next from the callback of the last.
 * No Browser pointer is kept between steps: each callback that needs the browser looks it up
 * again, as the view may have closed meanwhile. evaluated unpacks what a script returned, and
 * number_of and text_of read plain values from that.
 */
#include "media/web/devtools_calls.h"

#include <fmt/format.h>

#include <cmath>
#include <memory>

#include "media/web/browser.h"

namespace corvelin::web {

namespace {

// Has to match the start of the messages Browser fails its commands with, in finish and after a
// page crash.
constexpr std::string_view kEndedPrefix = "the web view's browser ended";

void run_steps(OnWebThread on, const BrowserLookup& find, std::shared_ptr<std::vector<Step>> steps, std::size_t at,
               std::string words, Once<Result<bool, std::string>> once);

}  // namespace

// Sends a command whose answer is handled back on the web thread.
void command(Browser& browser, std::string_view method, Json params, bool to_page,
             std::function<void(OnWebThread, Result<Json, std::string>)> then) {
  // The answer arrives on the browser's reader thread, or on the caller's when the browser has
  // already ended. Posting it brings `then` to the web thread in both cases, where it may look the
  // browser up.
  browser.send(method, params, to_page, [then = std::move(then)](Result<Json, std::string> answer) {
    // A screenshot's answer is megabytes: it is moved, never copied, on its way.
    post([then, answer = std::move(answer)](OnWebThread on) mutable { then(on, std::move(answer)); });
  });
}

// `words` is a format string with one {} for the error: "the web view didn't open ({})" and "no
// page" give "the web view didn't open (no page)". An error saying that the browser ended is
// passed on unwrapped, since it explains itself whatever the command was.
std::string command_failure(const std::string& error, std::string_view words) {
  if (error.starts_with(kEndedPrefix)) return error;
  return fmt::format(fmt::runtime(words), error);
}

namespace {

// Sends the steps one after another, the next when the previous answered; the first failure ends them.
void run_steps(OnWebThread on, const BrowserLookup& find, std::shared_ptr<std::vector<Step>> steps, std::size_t at,
               std::string words, Once<Result<bool, std::string>> once) {
  // Past the last step everything has succeeded; an empty list succeeds at once.
  if (at == steps->size()) {
    once.send(true);
    return;
  }
  // Looked up anew for each step, because the view can be closed while an answer is on its way.
  Browser* browser = find(on);
  if (browser == nullptr) {
    once.send(unexpected(std::string("its web view is gone")));
    return;
  }
  const Step& step = (*steps)[at];
  command(*browser, step.method, step.params, step.to_page,
          [find, steps, at, words, once](OnWebThread next, Result<Json, std::string> answer) {
            if (!answer) {
              once.send(unexpected(command_failure(answer.error(), words)));
              return;
            }
            // A reply can succeed and still report a failure: Page.navigate, for one, answers a
            // load that failed with an errorText member. It ends the steps like a failed command.
            if (answer->is_object())
              if (const Json* failed = answer->as_object()->find("errorText"); failed && failed->is_string()) {
                once.send(unexpected(command_failure(*failed->as_string(), words)));
                return;
              }
            // The next step starts only from this callback, so steps never overlap and a later one
            // can rely on what an earlier one did.
            run_steps(next, find, steps, at + 1, words, once);
          });
}

}  // namespace

Result<bool, std::string> steps_on_main(std::string_view label, BrowserLookup find, std::vector<Step> steps,
                                        std::string words, std::chrono::milliseconds limit) {
  // Shared because the callbacks outlive the function that started them: each holds the list until
  // the last answer is in.
  auto shared = std::make_shared<std::vector<Step>>(std::move(steps));
  return on_main<bool>(
      label,
      [find = std::move(find), shared, words](OnWebThread on, Once<Result<bool, std::string>> once) {
        run_steps(on, find, shared, 0, words, std::move(once));
      },
      limit);
}

Json object_of(std::initializer_list<std::pair<std::string, Json>> members) {
  Object out;
  for (const auto& [key, value] : members) out.set(key, value);
  return Json(std::move(out));
}

const Json* member(const Json& json, std::string_view key) {
  return json.is_object() ? json.as_object()->find(key) : nullptr;
}

namespace {

// The first line of what the page threw.
std::string exception_text(const Json& details) {
  // The exception's description is tried first, as it names the error; the details' own text is
  // often no more than "Uncaught".
  std::string text;
  if (const Json* exception = member(details, "exception"))
    if (const Json* description = member(*exception, "description"); description && description->is_string())
      text = *description->as_string();
  if (text.empty())
    if (const Json* said = member(details, "text"); said && said->is_string()) text = *said->as_string();
  // A description carries the stack after its first line: "TypeError: x is null" followed by "at
  // f" lines keeps only the first part.
  if (const std::size_t line = text.find('\n'); line != std::string::npos) text.resize(line);
  return text.empty() ? std::string("unknown error") : text;
}

}  // namespace

Result<Json, std::string> evaluated(const Result<Json, std::string>& answer, std::string_view words) {
  if (!answer) return unexpected(command_failure(answer.error(), words));
  // Tested before the result, because a script that threw also comes with one: the thrown value,
  // which would pass for the script's answer.
  if (const Json* details = member(*answer, "exceptionDetails"))
    return unexpected(fmt::format(fmt::runtime(words), exception_text(*details)));
  const Json* result = member(*answer, "result");
  // With no result an empty object is returned, from which number_of and text_of read none.
  return result != nullptr ? *result : Json(Object());
}

// Takes the remote object evaluated returns. A boolean counts as 1 or 0, so a script may answer a
// yes-or-no question as a number; other types, numeric strings included, give none.
std::optional<double> number_of(const Json& remote) {
  const Json* type = member(remote, "type");
  if (type == nullptr || !type->is_string()) return std::nullopt;
  if (*type->as_string() == "boolean") {
    const Json* value = member(remote, "value");
    return value && value->as_bool() ? std::optional<double>(*value->as_bool() ? 1.0 : 0.0) : std::nullopt;
  }
  if (*type->as_string() != "number") return std::nullopt;
  if (const Json* value = member(remote, "value"); value && value->is_num()) return value->as_num()->as_f64();
  // JSON can't write NaN, the infinities or negative zero, so the protocol sends them as text in a
  // member of their own.
  if (const Json* odd = member(remote, "unserializableValue"); odd && odd->is_string()) {
    const std::string& text = *odd->as_string();
    if (text == "NaN") return std::nan("");
    if (text == "Infinity") return HUGE_VAL;
    if (text == "-Infinity") return -HUGE_VAL;
    if (text == "-0") return -0.0;
  }
  return std::nullopt;
}

Result<Json, std::string> evaluate_on_main(std::string_view label, BrowserLookup find, std::string script,
                                           std::string words, std::chrono::milliseconds limit) {
  return on_main<Json>(
      label,
      [find = std::move(find), script = std::move(script), words](OnWebThread on,
                                                                  Once<Result<Json, std::string>> once) {
        Browser* browser = find(on);
        if (browser == nullptr) {
          once.send(unexpected(std::string("its web view is gone")));
          return;
        }
        // returnByValue asks for the value itself as JSON. Without it an object or array would
        // come back as a handle living in the page.
        command(*browser, "Runtime.evaluate", object_of({{"expression", Json(script)}, {"returnByValue", Json(true)}}),
                true,
                [once, words](OnWebThread, Result<Json, std::string> answer) { once.send(evaluated(answer, words)); });
      },
      limit);
}

// Opens the page in three stages: create the target, attach to it, then tell the browser which
// page is its own. `once` is answered at the end or at the first stage that fails.
void attach_new_page(OnWebThread on, BrowserLookup find, Once<Result<bool, std::string>> once) {
  Browser* browser = find(on);
  if (browser == nullptr) {
    once.send(unexpected(std::string("its web view is gone")));
    return;
  }
  // Makes the browser announce new targets, which handle relies on to close windows the page
  // opens. It is sent before the page exists, so none is missed; its own answer isn't waited for.
  command(*browser, "Target.setDiscoverTargets", object_of({{"discover", Json(true)}}), false,
          [](OnWebThread, Result<Json, std::string>) {});
  command(*browser, "Target.createTarget", object_of({{"url", Json("about:blank")}}), false,
          [find, once](OnWebThread next, Result<Json, std::string> made) {
            const Json* target = made ? member(*made, "targetId") : nullptr;
            if (target == nullptr || !target->is_string()) {
              // A failed command gives its own error, while an answer without a usable targetId is
              // reported as "no page".
              once.send(unexpected(command_failure(made ? "no page" : made.error(), "the web view didn't open ({})")));
              return;
            }
            Browser* browser = find(next);
            if (browser == nullptr) {
              once.send(unexpected(std::string("its web view is gone")));
              return;
            }
            // Copied out because `made` is gone by the time the attach is answered.
            const std::string target_id = *target->as_string();
            // With flatten the page's messages travel on the same pipe, marked with a session id,
            // which is how send addresses the page and handle knows an event's origin.
            command(*browser, "Target.attachToTarget",
                    object_of({{"targetId", Json(target_id)}, {"flatten", Json(true)}}), false,
                    [find, once, target_id](OnWebThread last, Result<Json, std::string> attached) {
                      const Json* page = attached ? member(*attached, "sessionId") : nullptr;
                      if (page == nullptr || !page->is_string()) {
                        once.send(unexpected(command_failure(attached ? "no page session" : attached.error(),
                                                             "the web view didn't open ({})")));
                        return;
                      }
                      // From here send with to_page reaches this page, and handle can tell its
                      // main document and its crash from those of other targets.
                      if (Browser* browser = find(last)) browser->set_page(target_id, *page->as_string());
                      once.send(true);
                    });
          });
}

// Checks the declared type as well as the value, so a number or an object gives none and is not
// turned into text.
std::optional<std::string> text_of(const Json& remote) {
  const Json* type = member(remote, "type");
  const Json* value = member(remote, "value");
  if (type && type->is_string() && *type->as_string() == "string" && value && value->is_string())
    return *value->as_string();
  return std::nullopt;
}

}  // namespace corvelin::web
