/*
 * Describes a measurement as text and as JSON. buildIdentity gathers the build's settings into one
 * value, which versionText, buildLine and recordJson write out. With the JSON library, recordJson
 * assembles the document from small helpers that turn the marks for unknown (a negative number, an
 * empty string or list, an optional without a value) into null or the format's own word for it.
 * Without the library, recordJson and recordsSupported exist as stubs, so callers link either way.
 */
#include "run_record.h"

#include <ctime>

#include "build_identity.h"
#include "randomwork.h"
#include "trace_verify.h"

#ifdef PENDROX_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

BuildIdentity buildIdentity() {
  // Filled by position, so the order must follow the fields of BuildIdentity: two exchanged
  // strings would still compile and put the wrong text under a label.
  return {PENDROX_VERSION,       PENDROX_COMMIT,
          PENDROX_COMPILER,      PENDROX_FLAGS,
          PENDROX_BUILD_TYPE,    PENDROX_RELEASE_BUILD != 0,
          randomGeneratorName(), referenceOfThisBuild().library};
}

std::string versionText(const BuildIdentity& build) {
  // The std::string at the front makes each + join text; two plain C strings cannot be added.
  return std::string("pendrox-trace ") + build.version + "\ncommit: " + build.commit +
         "\ncompiler: " + build.compiler + "\nflags: " + build.flags +
         "\nbuild type: " + build.buildType +
         "\nrelease build: " + (build.releaseBuild ? "yes" : "no (not built by make release)") +
         "\ngenerator: " + build.generator + "\nreference: " + build.reference + '\n';
}

std::string buildLine(const BuildIdentity& build) {
  return std::string("build: pendrox-trace ") + build.version + ", commit " + build.commit + ", " +
         build.compiler + " " + build.flags + ", " + build.buildType +
         (build.releaseBuild ? ", release build" : ", not a release build") + '\n';
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  // This text stays when gmtime gives null. A date such as 2026-12-16T09:20:49Z takes 20
  // characters and its terminator, well within the buffer.
  char text[32] = "unknown";
  if (const std::tm* utc = std::gmtime(&now))
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  return text;
}

#ifdef PENDROX_HAVE_JSON

bool recordsSupported() { return true; }

namespace {

using json = nlohmann::ordered_json;

// Both arguments are evaluated before the choice, so value must be computable even when it is
// unknown; see nullWhenUnknown for the case where it is not.
json nullWhen(bool unknown, const json& value) { return unknown ? json(nullptr) : value; }

// One run: its times, its process, what the machine did meanwhile and the numbers pendrox could
// print for it with their chances.
json runJson(const RunTimes& run, long processId, const RunMachine& machine,
             int allowedTimeFactor) {
  // With a factor of 12, a run of 22.25 s gives 264 with chance 0.75 and 276 with chance 0.25.
  const ClockNumbers numbers = clockNumbers(run.wallSeconds, allowedTimeFactor);
  json printed = json::array();
  printed.push_back({{"number", numbers.lower}, {"chance", 1 - numbers.upperChance}});
  // A run of exactly whole seconds has one possible number, listed alone with chance 1.
  if (numbers.upperChance > 0)
    printed.push_back({{"number", numbers.upper}, {"chance", numbers.upperChance}});
  // For steal and throttling a negative value means unknown and becomes null, while 0 is a real
  // reading and stays 0.
  return {{"wall_seconds", run.wallSeconds},
          {"cpu_seconds", run.cpuSeconds},
          {"process_id", processId},
          {"steal_seconds", nullWhen(machine.stealSeconds < 0, machine.stealSeconds)},
          {"throttle_events", nullWhen(machine.throttleEvents < 0, machine.throttleEvents)},
          {"numbers", printed}};
}

json stringsOrNull(const std::vector<std::string>& values) {
  // An empty list means that nothing was read, so it is written as null and not as [].
  return nullWhen(values.empty(), values);
}

// What the machine was set to; null for what is unknown. Whether it saves power is unknown only
// when nothing that tells was read.
json machineStateJson(const MachineState& state) {
  const bool policyUnknown =
      state.governors.empty() && state.energyPreferences.empty() && state.powerPlan.empty();
  // boost has three states: negative for unknown, 1 for on, and 0 for off.
  return {{"power_source", nullWhen(state.powerSource.empty(), state.powerSource)},
          {"governors", stringsOrNull(state.governors)},
          {"scaling_driver", nullWhen(state.scalingDriver.empty(), state.scalingDriver)},
          {"energy_preferences", stringsOrNull(state.energyPreferences)},
          {"boost", nullWhen(state.boost < 0, state.boost == 1)},
          {"power_plan", nullWhen(state.powerPlan.empty(), state.powerPlan)},
          {"power_saving", nullWhen(policyUnknown, powerSaving(state))},
          {"busy_percent_before_runs",
           nullWhen(state.busyPercentBeforeRuns < 0, state.busyPercentBeforeRuns)}};
}

template <typename Value>
json nullWhenUnknown(const std::optional<Value>& value) {
  // Tests before it dereferences; nullWhen would need *value as an argument, evaluated even when
  // there is none.
  return value ? json(*value) : json(nullptr);
}

// The machine as the record's format has always written it: an unknown model and emulator as
// "unknown", unknown logical processors as 0, no emulator and an unknown hypervisor as null.
json machineJson(const MachineIdentity& machine) {
  // The outer optional tells whether the answer is known; a known but empty name means that there
  // is no emulator.
  const std::optional<std::string>& emulator = machine.emulator;
  return {{"platform",
           {{"os", machine.os},
            {"architecture", machine.architecture},
            {"emulator", !emulator           ? json("unknown")
                         : emulator->empty() ? json(nullptr)
                                             : json(*emulator)}}},
          {"processor",
           {{"model", machine.processor.value_or("unknown")},
            {"logical_processors", machine.logicalProcessors.value_or(0)},
            {"hypervisor", nullWhenUnknown(machine.hypervisor)}}}};
}

// The figures over the runs, as summarizeRuns and judgeRuns give them.
json figuresJson(const RunSummary& summary, const Steadiness& steadiness,
                 const std::vector<std::string>& countReasons) {
  // "counts" is derived from the list of reasons, so the two cannot contradict each other in a
  // record.
  return {{"median_wall_seconds", summary.medianWall},
          {"fastest_wall_seconds", summary.fastestWall},
          {"slowest_wall_seconds", summary.slowestWall},
          {"spread_percent", summary.wallSpreadPercent},
          {"cpu_spread_percent", summary.cpuSpreadPercent},
          {"verdict", verdictName(steadiness)},
          {"reasons", steadiness.reasons},
          {"counts", countReasons.empty()},
          {"count_reasons", countReasons},
          {"pendrox_number", summary.medianNumber},
          {"expected_pendrox_number", summary.expectedNumber},
          {"pendrox_number_range", {summary.lowestNumber, summary.highestNumber}}};
}

}  // namespace

std::string recordJson(const RunRecord& record, const BuildIdentity& build,
                       const MachineIdentity& machine, const std::string& date) {
  // Built in the order in which the keys shall appear: ordered_json keeps insertion order, so
  // moving a step below moves its keys in the written document.
  json runs = json::array();
  // The two side lists may be shorter than runs. A run without an entry gets process id 0 and a
  // RunMachine of -1s, which runJson writes as null.
  for (size_t i = 0; i < record.runs.size(); i++)
    runs.push_back(runJson(record.runs[i], i < record.processIds.size() ? record.processIds[i] : 0,
                           i < record.runMachine.size() ? record.runMachine[i] : RunMachine{-1, -1},
                           record.summary.allowedTimeFactor));
  json document = {
      {"program", "pendrox-trace"},
      {"version", build.version},
      {"build",
       {{"commit", build.commit},
        {"compiler", build.compiler},
        {"flags", build.flags},
        {"build_type", build.buildType},
        {"release_build", build.releaseBuild},
        {"program_sha256", nullWhen(record.programSha256.empty(), record.programSha256)}}}};
  // update merges the keys into the top level, so "platform" and "processor" stand beside "build";
  // the machine's state, by contrast, gets an object of its own.
  document.update(machineJson(machine));
  document["machine_state"] = machineStateJson(record.state);
  // The reference is tested for nullptr first, because a JSON string cannot be made from a null C
  // string.
  document.update(
      json{{"date", date},
           {"instance", record.instance},
           {"reference", record.reference == nullptr ? json(nullptr) : json(record.reference)},
           {"factor", record.summary.allowedTimeFactor},
           {"runs_requested", record.runsRequested},
           {"runs", runs}});
  document.update(figuresJson(record.summary, record.steadiness, record.countReasons));
  document["verified"] = record.verified;
  // Written as a JSON number. std::stoll throws on empty text, hence the test; any other
  // fingerprint must start with a number that fits in a long long.
  document["fingerprint"] =
      record.fingerprint.empty() ? json(nullptr) : json(std::stoll(record.fingerprint));
  // Indented by two spaces. dump throws on strings that are not valid UTF-8, so the texts in the
  // record must be.
  return document.dump(2) + '\n';
}

#else

bool recordsSupported() { return false; }

std::string recordJson(const RunRecord&, const BuildIdentity&, const MachineIdentity&,
                       const std::string&) {
  // No document is ever this short, so an empty result cannot be taken for a record.
  return "";
}

#endif
