#pragma once
// The processors this process may run on. std::thread::hardware_concurrency counts every processor the machine
// has online, also where the process is held to fewer (taskset, a container's CPU set): threads sized by it then
// crowd the few the process has.

namespace corvelin {

// The processors in this process's affinity mask; the machine's count where the mask can't be read; at least 1.
unsigned usable_cores();

}  // namespace corvelin
