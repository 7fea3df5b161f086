#pragma once
// Where each operation of the engine service is carried out. Every operation module registers its handler
// from its own source file through a static registrar; the service looks the operation up and runs it. An
// operation without a handler answers "notImplemented".
//
// Registrations happen while the program starts (static initialisation), before any service runs; lookups
// afterwards only read.

#include <functional>
#include <string>
#include <string_view>

#include "api/codecs/service_json.h"
#include "api/errors/service_error.h"
#include "api/service/call_context.h"
#include "api/service/service_operation.h"
#include "core/result.h"

namespace corvelin {

class EngineService;

// The body in, compact JSON text out.
using OperationHandler =
    std::function<Result<std::string, ServiceError>(EngineService&, std::string_view body, const CallContext&)>;

namespace operation_catalogue {

// Installs the handler of an operation, replacing an earlier one.
void add(ServiceOperation operation, OperationHandler handler);
// The handler, or null when the operation has none.
const OperationHandler* find(ServiceOperation operation);
// "`{name}` isn't wired into this build's service yet."
ServiceError not_wired(ServiceOperation operation);

// A handler made of a request type, a runner and a result type: the body is decoded into the request
// (empty means {}), the runner's result is encoded compact after the conforming step.
template <class Request, class Run>
OperationHandler typed(Run run) {
  return [run = std::move(run)](EngineService& service, std::string_view body,
                                const CallContext& caller) -> Result<std::string, ServiceError> {
    auto request = service_json::decode_request<Request>(body);
    if (!request) return unexpected(std::move(request.error()));
    auto result = run(service, std::move(*request), caller);
    if (!result) return unexpected(std::move(result.error()));
    return service_json::encode(*result);
  };
}

// A module's registration, made by a namespace-scope object in the module's source file.
struct Registrar {
  Registrar(ServiceOperation operation, OperationHandler handler) { add(operation, std::move(handler)); }
};

}  // namespace operation_catalogue

}  // namespace corvelin
