#pragma once
// Starting a take: the destination is checked once more, the package opened or made, the movies and the pointer
// log set up, the disk reserve made, and the engine thread "take" started. The recording itself begins when the
// engine's start gate opens.

#include <string>
#include <variant>

#include "core/result.h"
#include "record/package/package_writer.h"
#include "record/session/preflight.h"
#include "record/session/take_opener.h"
#include "record/take/take.h"

namespace corvelin::record {

namespace take_error {
struct Preflight {
  session::Preflight result;
};
struct Package {
  PackageError error;
};
struct NothingToRecord {};
}  // namespace take_error
using TakeError = std::variant<take_error::Preflight, take_error::Package, take_error::NothingToRecord>;

// What the room shows for a refusal.
std::string text_of(const TakeError& error);

Result<std::unique_ptr<Take>, TakeError> start_take(TakeSetup setup, session::TakeSources sources);

}  // namespace corvelin::record
