/*
 * Brings edit, asset, copy and operating-system failures into one ServiceError, and turns that
 * into JSON and back. Each conversion picks a code and keeps the source's own sentence, with
 * wording added for an unbuilt edit, a cancelled copy and a system error. Of these conversions,
 * only a changed project fills in the revision.
 */
#include "api/errors/service_error.h"

#include "api/errors/copy_error.h"
#include "assets/asset_error.h"
#include "core/editing/edit_error.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/writer.h"
#include "core/overloaded.h"

namespace corvelin {

ServiceError ServiceError::from(EditError error) {
  using C = ServiceErrorCode;
  // The visit has one handler for each alternative and no catch-all, so a new kind of edit error
  // needs a code chosen here before this compiles.
  return std::visit(
      Overloaded{
          [&](const EditError::NotFound&) { return create(C::notFound, error.to_string()); },
          [&](const EditError::Overlap&) { return create(C::overlap, error.to_string()); },
          [&](const EditError::Locked&) { return create(C::locked, error.to_string()); },
          [&](const EditError::Invalid&) { return create(C::invalid, error.to_string()); },
          [&](const EditError::Changed& e) {
            ServiceError s = create(C::staleRevision, error.to_string());
            // The revision sent is the current one, not the one the caller expected: for
            // changed(4, 6) it is 6.
            s.revision = e.now;
            return s;
          },
          [&](const EditError::NotImplemented& e) {
            return create(
                C::notImplemented,
                fmt::format("{} isn't built yet, so this doesn't work in this version of the engine.", e.message));
          },
      },
      error.value);
}

ServiceError ServiceError::from(AssetError error) {
  using K = AssetError::Kind;
  using C = ServiceErrorCode;
  const C code = [&] {
    switch (error.kind()) {
      case K::NotFound: return C::notFound;
      case K::Invalid: return C::invalid;
      case K::Unavailable: return C::unavailable;
      // Leaving the switch reaches the return below it, which also gives a value outside the
      // listed kinds a defined code.
      case K::InternalError: break;
    }
    return C::internalError;
  }();
  return create(code, error.to_string());
}

ServiceError ServiceError::from(CopyError error) {
  if (error.cancelled) return create(ServiceErrorCode::unavailable, fmt::format("Cancelled. {}", error.to_string()));
  return create(ServiceErrorCode::internalError, std::move(error.message));
}

ServiceError ServiceError::from(std::error_code error) {
  return create(ServiceErrorCode::internalError, fmt::format("{} (os error {})", error.message(), error.value()));
}

Result<ServiceError, DecodeError> JsonCodec<ServiceError>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ServiceError e;
  // The code is taken as any text and not checked against the known words, so an unknown one reads
  // without error and shows up later as an empty known_code().
  e.code = TRY(o.req<std::string>("code"));
  e.message = TRY(o.req<std::string>("message"));
  e.revision = TRY(o.opt<std::int64_t>("revision"));
  return e;
}

Json JsonCodec<ServiceError>::write(const ServiceError& e) {
  return Json::from(ObjOut().put("code", e.code).put("message", e.message).put_opt("revision", e.revision));
}

std::string error_envelope_text(const ServiceError& error) {
  return to_compact(Json::from(ObjOut().put("error", error)));
}

}  // namespace corvelin
