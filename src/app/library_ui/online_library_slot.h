#pragma once
// Where the editor keeps the shared asset library of the online tabs and key panels: opened once in the
// background on first need; a failure to open is kept and never retried. Once open, its shared library
// folder is scanned in the background, one scan at a time.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"

namespace corvelin {
class AssetLibrary;
}

namespace corvelin::app::library_view {

using AssetLibraryOpening = std::function<Result<std::shared_ptr<AssetLibrary>, std::string>()>;

struct OnlineLibrarySlot {
  std::shared_ptr<AssetLibrary> library;
  bool opening = false;
  std::optional<std::string> failure;
  bool scanning = false;    // a scan of the shared library folder is under way
  bool scan_again = false;  // and another was asked for meanwhile: it follows
  // How the library is opened; the standard library when none is set (tests set their own).
  AssetLibraryOpening open;
};

}  // namespace corvelin::app::library_view
