// The system's own calls for the macOS readers (macos_readers.h): libSystem's sysctlbyname, dyld's
// _NSGetExecutablePath and the Mach host's host_statistics. Built on macOS only; the checks below
// hold the constants that macos_readers.h repeats to Apple's headers.
#include <mach-o/dyld.h>
#include <mach/mach.h>
#include <sys/sysctl.h>
#include <sys/types.h>

#include "macos_readers.h"

static_assert(HOST_CPU_LOAD_INFO == kHostCpuLoadInfo, "host_statistics' flavor");
static_assert(HOST_CPU_LOAD_INFO_COUNT == kHostCpuLoadInfoCount, "the load counters' words");
static_assert(CPU_STATE_USER == kCpuStateUser && CPU_STATE_SYSTEM == kCpuStateSystem &&
                  CPU_STATE_IDLE == kCpuStateIdle && CPU_STATE_NICE == kCpuStateNice,
              "the load counters' order");
static_assert(KERN_SUCCESS == 0, "host_statistics' success");

namespace {

int hostStatistics(int flavor, std::int32_t* info, std::uint32_t* count) {
  // One send right to the host's port serves every reading.
  static const host_t host = mach_host_self();
  return host_statistics(host, flavor, info, count);
}

}  // namespace

const MacosCalls& macosSystemCalls() {
  static const MacosCalls calls = {sysctlbyname, _NSGetExecutablePath, hostStatistics};
  return calls;
}
