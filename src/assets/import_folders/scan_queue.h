#pragma once
// What one scan of an import folder or of the shared library did, and the queue that keeps scans of one folder
// apart: per folder at most one scan runs and one waits, and whoever asks while one waits shares its result.
// Scans run on the asking thread; different folders scan side by side.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_error.h"
#include "core/result.h"

namespace corvelin {

struct ImportScanReport {
  std::string folder_id;
  std::vector<std::string> unsupported;  // relative paths of files the library doesn't take, in scan order
  // Relative paths of pictures left out as larger than any the library reads (kLargestProbedPicture).
  std::vector<std::string> too_large;
  std::vector<std::string> problems;     // "{path}: {system error}" for what couldn't be listed
  std::vector<std::string> removed_ids;  // assets deleted because their file is gone
  std::vector<std::string> updated_ids;  // assets described again because their file changed
  std::string scan_id;                   // fresh for every scan
  std::optional<std::string> message;    // no scan sets one
  std::int64_t added = 0;
  std::int64_t updated = 0;
  std::int64_t removed = 0;  // deleted or marked missing
  std::int64_t unchanged = 0;
  std::int64_t relicensed = 0;   // unchanged files that took new licence terms
  bool licence_missing = false;  // the folder's root has no readable licence file

  // Empty lists, zero counts and a new scan id.
  static ImportScanReport create(std::string folder_id);

  friend bool operator==(const ImportScanReport&, const ImportScanReport&) = default;
};

using ScanResult = Result<ImportScanReport, AssetError>;

// Where one scan meets everyone waiting for it.
class ScanSlot {
 public:
  // Stores the result, replacing any earlier one, and wakes every waiter.
  void set(ScanResult result);
  // Blocks until a result is stored; a copy of it.
  ScanResult wait();
  bool has_result();

 private:
  std::mutex mutex_;
  std::condition_variable stored_;
  std::optional<ScanResult> result_;
};

class ScanQueue {
 public:
  // Runs `scan` for the folder once the folder's running scan (if any) ended, or joins the scan already waiting
  // for it. A scan that ends without a result (it threw) gives "the scan stopped unexpectedly" and frees the
  // folder for the next scan.
  ScanResult run(std::string_view folder_id, const std::function<ScanResult()>& scan);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<ScanSlot>, std::less<>> running_;
  std::map<std::string, std::shared_ptr<ScanSlot>, std::less<>> queued_;
};

}  // namespace corvelin
