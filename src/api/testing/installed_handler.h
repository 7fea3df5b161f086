#pragma once
// For tests: an operation's handler replaced for as long as the value lives, the owner's put back after. An
// empty handler leaves the operation unwired meanwhile.

#include <utility>

#include "api/service/operation_catalogue.h"

namespace corvelin::testing_handlers {

class InstalledHandler {
 public:
  InstalledHandler(ServiceOperation operation, OperationHandler handler) : operation_(operation) {
    if (const OperationHandler* owner = operation_catalogue::find(operation)) saved_ = *owner;
    operation_catalogue::add(operation, std::move(handler));
  }
  InstalledHandler(const InstalledHandler&) = delete;
  InstalledHandler& operator=(const InstalledHandler&) = delete;
  ~InstalledHandler() { operation_catalogue::add(operation_, std::move(saved_)); }

 private:
  ServiceOperation operation_;
  OperationHandler saved_;
};

}  // namespace corvelin::testing_handlers
