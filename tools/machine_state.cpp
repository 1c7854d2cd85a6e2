// What every platform shares: the rules that judge a reading, the arithmetic between two
// readings and the texts. Each platform's readers are in machine_state_<platform>.cpp.
#include "machine_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The cpufreq drivers whose own "powersave" policy is dynamic, its speed set by the energy
// preference (intel_pstate.rst, amd-pstate.rst: the active modes). Under every other driver
// "powersave" is the generic governor that holds the lowest frequency (cpufreq.rst).
bool isPStateDriver(const std::string& driver) {
  return driver == "intel_pstate" || driver == "amd-pstate-epp";
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

std::string powerPart(const MachineState& state) {
  return "power " + (state.powerSource.empty() ? std::string("unknown") : state.powerSource);
}

// The frequency policy: the power plan where there is one, else the governors with the driver
// and the energy preference that give "powersave" its meaning.
std::string policyPart(const MachineState& state) {
  if (!state.powerPlan.empty()) return "power plan " + state.powerPlan;
  if (state.governors.empty()) return frequencyPolicyName() + " unknown";
  std::string text =
      (state.governors.size() == 1 ? "governor " : "governors ") + joined(state.governors);
  std::vector<std::string> details;
  if (!state.scalingDriver.empty()) details.push_back(state.scalingDriver);
  if (!state.energyPreferences.empty())
    details.push_back("energy preference " + joined(state.energyPreferences));
  std::string detailText;
  for (const std::string& detail : details) detailText += (detailText.empty() ? "" : "; ") + detail;
  return details.empty() ? text : text + " (" + detailText + ")";
}

std::string boostPart(const MachineState& state) {
  return state.boost == 1 ? "boost on" : state.boost == 0 ? "boost off" : "boost unknown";
}

std::string busyPart(const MachineState& state) {
  if (state.busyPercentBeforeRuns < 0) return "processor busy share before the runs unknown";
  char text[64];
  std::snprintf(text, sizeof text, "processor %.0f%% busy before the runs",
                state.busyPercentBeforeRuns);
  return text;
}

}  // namespace

double busyPercentBetween(long long busyBefore, long long totalBefore, long long busyAfter,
                          long long totalAfter) {
  if (busyBefore < 0 || totalBefore < 0 || busyAfter < busyBefore || totalAfter <= totalBefore)
    return -1;
  const double share =
      static_cast<double>(busyAfter - busyBefore) / static_cast<double>(totalAfter - totalBefore);
  // proc(5): the iowait count can go down, so the total may grow less than the busy time.
  return std::min(100.0, 100.0 * share);
}

double measureBusyPercent(const std::string& root, double seconds) {
  return measureBusyPercent(
      [&root](long long& busy, long long& total) { return readProcessorTimes(root, busy, total); },
      seconds);
}

double measureBusyPercent(const std::function<bool(long long& busy, long long& total)>& readTimes,
                          double seconds) {
  long long busyBefore = 0, totalBefore = 0, busyAfter = 0, totalAfter = 0;
  if (!readTimes(busyBefore, totalBefore)) return -1;
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  if (!readTimes(busyAfter, totalAfter)) return -1;
  return busyPercentBetween(busyBefore, totalBefore, busyAfter, totalAfter);
}

double stealSecondsBetween(const RunCounters& before, const RunCounters& after) {
  if (before.stealTicks < 0 || after.stealTicks < before.stealTicks) return -1;
  const long long perSecond = after.stealTicksPerSecond;
  if (perSecond <= 0 || before.stealTicksPerSecond != perSecond) return -1;
  return static_cast<double>(after.stealTicks - before.stealTicks) / static_cast<double>(perSecond);
}

long long throttleEventsBetween(const RunCounters& before, const RunCounters& after) {
  if (before.throttleEvents < 0 || after.throttleEvents < before.throttleEvents) return -1;
  return after.throttleEvents - before.throttleEvents;
}

bool powerSaving(const MachineState& state) {
  if (state.powerPlanSaving) return true;
  for (const std::string& preference : state.energyPreferences)
    if (preference == "power") return true;
  // With the driver unknown, "powersave" may be either policy: not taken for power saving.
  const bool powersave = std::find(state.governors.begin(), state.governors.end(), "powersave") !=
                         state.governors.end();
  return powersave && !state.scalingDriver.empty() && !isPStateDriver(state.scalingDriver);
}

std::string machineStateLines(const MachineState& state) {
  std::string lines = "machine: " + powerPart(state) + ", " + policyPart(state) + ", " +
                      boostPart(state) + ", " + busyPart(state) + "\n";
  if (state.powerSource == "battery") lines += "  on battery: plug the machine in\n";
  if (powerSaving(state)) {
    if (state.powerPlanSaving)
      lines += "  power saving: choose the High performance or Balanced power plan\n";
    else
      lines += "  power saving: choose the performance governor\n";
  }
  if (state.boost == 0) lines += "  boost off: turn boost on\n";
  if (state.busyPercentBeforeRuns > kBusyBeforeRunsPercent)
    lines += "  other programs busy before the runs: close the busy programs\n";
  return lines;
}
