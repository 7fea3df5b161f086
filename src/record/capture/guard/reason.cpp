/*
 * Rethrows a stored exception to learn its type, then builds a sentence from the first handler
 * that matches. Text that says something is used as it is; otherwise the demangled type name
 * stands in for it.
 */
#include "record/capture/guard/reason.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include <fmt/format.h>

namespace corvelin::record {
namespace {

constexpr std::string_view kUnknown = "unknown exception";

std::string type_name(const std::type_info* type) {
  if (!type) return "unknown type";
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so it is released with free. When demangling
  // fails, the mangled name is used.
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                        &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type->name());
}

// A display text tells the exception when it says anything but the placeholder some libraries use.
bool tells(std::string_view display) { return !display.empty() && display != kUnknown; }

}  // namespace

std::string reason(const std::exception_ptr& exception) {
  if (!exception) return std::string(kEmptyException);
  try {
    std::rethrow_exception(exception);
  } catch (std::nullptr_t) {
    return std::string(kEmptyException);
  } catch (const std::exception& e) {
    const char* what = e.what();
    // A string_view can't be built from a null pointer, so a null what() counts as the placeholder
    // and ends in the debug form as "(NULL)".
    const std::string_view display = what ? std::string_view(what) : kUnknown;
    if (tells(display)) return std::string(display);
    // typeid on the reference gives the thrown class, not std::exception.
    return fmt::format("exception <{}: {}> reason: {}", type_name(&typeid(e)), static_cast<const void*>(&e),
                       what ? what : "(NULL)");
  } catch (const char* text) {
    if (!text) return std::string(kEmptyException);
    if (tells(text)) return text;
    return fmt::format("exception <{}> reason: {}", type_name(&typeid(text)), text);
  } catch (const std::string& text) {
    if (tells(text)) return text;
    return fmt::format("exception <{}> reason: {}", type_name(&typeid(text)), text);
  } catch (...) {
    // No object is bound here, so the C++ runtime is asked for the type: a thrown 42 gives
    // "exception <int>".
    return fmt::format("exception <{}>", type_name(abi::__cxa_current_exception_type()));
  }
}

}  // namespace corvelin::record
