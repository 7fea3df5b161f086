/*
 * Holds one atomic function pointer, loaded once per question, so the null check and the call use
 * the same test.
 */
#include "media/plan/template_drawers.h"

#include <atomic>

namespace corvelin::graphics {

namespace {
std::atomic<TemplateTest> g_test{nullptr};
}

void set_template_test(TemplateTest test) { g_test.store(test); }

bool draws_template(std::string_view template_name) {
  const TemplateTest test = g_test.load();
  return test != nullptr && test(template_name);
}

}  // namespace corvelin::graphics
