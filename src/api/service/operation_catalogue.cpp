/*
 * Keeps one handler slot per operation, indexed by the operation's numeric value. Adding again
 * replaces the slot's handler, and looking up an empty slot gives null.
 */
#include "api/service/operation_catalogue.h"

#include <array>

#include <fmt/format.h>

namespace corvelin::operation_catalogue {
namespace {

std::array<OperationHandler, service_operation::count>& handlers() {
  // Built on first use, so handlers can be added even while static objects elsewhere are still
  // being initialised.
  static std::array<OperationHandler, service_operation::count> table;
  return table;
}

}  // namespace

void add(ServiceOperation operation, OperationHandler handler) {
  handlers()[static_cast<std::size_t>(operation)] = std::move(handler);
}

const OperationHandler* find(ServiceOperation operation) {
  const OperationHandler& handler = handlers()[static_cast<std::size_t>(operation)];
  return handler ? &handler : nullptr;
}

ServiceError not_wired(ServiceOperation operation) {
  return ServiceError::create(
      ServiceErrorCode::notImplemented,
      fmt::format("`{}` isn't wired into this build's service yet.", service_operation::raw(operation)));
}

}  // namespace corvelin::operation_catalogue
