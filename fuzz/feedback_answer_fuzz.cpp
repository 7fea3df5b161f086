// Any bytes, read as the feedback service's answer at any status or as a kept pending-feedback.json, give a
// receipt or an error, never a crash. The first byte picks the status (201 and 200 among them); the rest is
// the body.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/feedback/feedback_client.h"
#include "app/feedback/feedback_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace feedback = corvelin::app::feedback;
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int status = data[0] < 16 ? 201 : data[0] < 32 ? 200 : 100 + data[0] * 2;
  const feedback::Submission sent{
      "3f6b1c2e-8d4a-4f1e-9b7c-2a5d6e7f8091", "hi", std::nullopt, "0.1.0", "40", "Linux", "x86_64", std::nullopt};
  auto answer = feedback::read_answer(status, bytes, sent);
  if (answer && (status != 201 || answer->id.find_first_not_of(" \t\r\n") == std::string::npos)) std::abort();
  if (!answer && answer.error().message.empty()) std::abort();
  if (auto pending = feedback::Form::read_pending(bytes)) {
    // What is kept reads back as itself.
    if (feedback::Form::read_pending(pending->pretty()) != pending) std::abort();
  }
  return 0;
}
