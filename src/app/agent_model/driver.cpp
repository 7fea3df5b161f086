/*
 * Compares readiness states and gives each its word, both by way of the variant's index.
 */
#include "app/agent_model/driver.h"

#include "core/files/project_folder.h"

namespace corvelin::app::agent {

namespace {

bool same_path(const std::string& a, const std::string& b) {
  return project_folder::path_of_text(a) == project_folder::path_of_text(b);
}

}  // namespace

bool operator==(const Readiness& a, const Readiness& b) {
  // From here on both sides hold the same case, so the std::get calls on b cannot throw.
  if (a.value.index() != b.value.index()) return false;
  if (const auto* signed_out = std::get_if<Readiness::NotSignedIn>(&a.value))
    return same_path(signed_out->program, std::get<Readiness::NotSignedIn>(b.value).program);
  if (const auto* signed_in = std::get_if<Readiness::SignedIn>(&a.value)) {
    const auto& other = std::get<Readiness::SignedIn>(b.value);
    return same_path(signed_in->program, other.program) && signed_in->method == other.method;
  }
  return true;
}

std::string_view readiness_word(const Readiness& readiness) {
  // Must stay in the order of the variant's alternatives: index 2, NotSignedIn, picks
  // "not-signed-in".
  constexpr std::string_view kWords[] = {"checking", "not-installed", "not-signed-in", "signed-in"};
  return kWords[readiness.value.index()];
}

}  // namespace corvelin::app::agent
