#pragma once
// The sentence for an exception that escaped a capture call. The capture code runs the C libraries it wraps
// (V4L2, X11, the sound servers) behind C++ wrappers; an exception those wrappers throw must become a failure
// the caller handles, never the end of the process.

#include <exception>
#include <string>
#include <string_view>

namespace corvelin::record {

// What an exception that carries nothing (a thrown null pointer) reads as.
inline constexpr std::string_view kEmptyException = "The capture call threw an exception with nothing in it.";

// The text of a caught exception: a standard exception's `what()` when it says something other than
// "unknown exception"; otherwise its debug form, "exception <{type}: {address}> reason: {what}". A thrown text
// is that text; any other thrown value is "exception <{type}>" with its type's name. A null exception, or a
// thrown null pointer, gives `kEmptyException`.
std::string reason(const std::exception_ptr& exception);

}  // namespace corvelin::record
