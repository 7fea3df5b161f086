#pragma once
// The text that keeps temporary file names apart within a process and across processes.

#include <string>

namespace corvelin::net {

// "{process id}-{nanoseconds since 1970, 0 before}-{process-wide counter}"; two calls never give the same text.
std::string unique_suffix();

}  // namespace corvelin::net
