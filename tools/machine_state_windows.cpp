// The machine's state on Windows, from the system: the power status, the active power plan
// (powrprof.dll) and the processor times. It has no cpufreq, throttle or steal counts.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// powrprof.h needs the types of windows.h first.
#include <powrprof.h>

#include <algorithm>
#include <cstdio>

#include "machine_state.h"
#include "windows_readers.h"

namespace {

// Windows' Power saver plan (GUID_MAX_POWER_SAVINGS).
constexpr const char* kPowerSaverPlan = "a1841308-3541-4fab-bc81-f71556f20b4a";

// The names of Windows' standard power plans, by their GUIDs, for when the plan's own name cannot
// be read.
std::string standardPlanName(const std::string& guid) {
  if (guid == kPowerSaverPlan) return "Power saver";
  if (guid == "381b4222-f694-41f0-9685-ff5bb260df2e") return "Balanced";
  if (guid == "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c") return "High performance";
  return "";
}

std::string guidText(const GUID& guid) {
  char text[37];
  std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

std::string utf8Of(const std::wstring& wide) {
  if (wide.empty()) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return "";
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0], size,
                      nullptr, nullptr);
  return text;
}

// The plan's name in the user's language; empty when Windows does not give it.
std::string friendlyName(const GUID* scheme) {
  DWORD size = 0;
  if (PowerReadFriendlyName(nullptr, scheme, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size < sizeof(wchar_t))
    return "";
  std::wstring name(size / sizeof(wchar_t), L'\0');
  if (PowerReadFriendlyName(nullptr, scheme, nullptr, nullptr, reinterpret_cast<UCHAR*>(&name[0]),
                            &size) != ERROR_SUCCESS)
    return "";
  name.resize(std::min<std::size_t>(name.size(), size / sizeof(wchar_t)));
  while (!name.empty() && name.back() == L'\0') name.pop_back();
  return utf8Of(name);
}

// The power source from GetSystemPowerStatus; empty when unknown.
std::string powerSource() {
  SYSTEM_POWER_STATUS status;
  if (!GetSystemPowerStatus(&status)) return "";
  // ACLineStatus: 0 offline, 1 online, 255 unknown; BatteryFlag 128: no system battery, 255:
  // unknown, 8: charging.
  if (status.ACLineStatus == 1) return "mains";
  const bool noBattery = status.BatteryFlag == 128 || status.BatteryFlag == 255;
  if (status.ACLineStatus == 0 && !noBattery) return "battery";
  if (status.ACLineStatus == 255 && !noBattery && (status.BatteryFlag & 8) != 0) return "mains";
  return "";
}

// The active power plan's name, and in saving whether it is Power saver.
std::string powerPlan(bool& saving) {
  saving = false;
  GUID* scheme = nullptr;
  if (PowerGetActiveScheme(nullptr, &scheme) != ERROR_SUCCESS || scheme == nullptr) return "";
  const std::string guid = guidText(*scheme);
  std::string name = friendlyName(scheme);
  LocalFree(scheme);
  // The GUID, not the name, which is in the user's language and can be changed.
  saving = guid == kPowerSaverPlan;
  if (name.empty()) name = standardPlanName(guid);
  return name.empty() ? "{" + guid + "}" : name;
}

}  // namespace

MachineState readMachineState(const std::string&) {
  MachineState state;
  state.powerSource = powerSource();
  state.powerPlan = powerPlan(state.powerPlanSaving);
  return state;
}

// Windows has no throttle or steal counts that a program without privileges can read.
RunCounters readRunCounters(const std::string&) { return {}; }

bool readProcessorTimes(const std::string&, long long& busy, long long& total) {
  FILETIME idle, kernel, user;
  return GetSystemTimes(&idle, &kernel, &user) &&
         systemTimesBusyAndTotal(fileTimeOf(idle), fileTimeOf(kernel), fileTimeOf(user), busy,
                                 total);
}

std::string frequencyPolicyName() { return "power plan"; }
