#pragma once
// An export's progress handed to its listener on a thread of its own: the export runs on the calling thread and
// only queues each fraction, so a slow listener never slows the export, and every fraction reported reaches the
// listener, in order, before the run returns.

#include <functional>

namespace corvelin::export_progress {

using Report = std::function<void(double)>;

// Runs `work` on the calling thread with a reporter it may call from any thread while it runs; `progress` gets
// each reported value on one other thread (unnamed). When that thread can't be started, the values reach
// `progress` on the calling thread once the work has returned.
void run(const std::function<void(const Report& report)>& work, const std::function<void(double)>& progress);

}  // namespace corvelin::export_progress
