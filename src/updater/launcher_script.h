#pragma once
// The hand-over script "apply_update.ps1": written by the program before it
// ends, read by the launcher, which runs it only when the same generator,
// given the four values it finds in it, writes the very same bytes.
#include <optional>
#include <string>

#include "core/result.h"

namespace tarvenix::updater {

// The four values a hand-over script is made of, as the program knows them.
struct HandoverValues {
  std::string version;         // the target version, shown in the title
  std::string process_name;    // the old program's name, waited for and stopped
  std::string installer_path;  // the verified installer
  std::string program_path;    // the program to start afterwards
};

inline constexpr const char* kScriptFileName = "apply_update.ps1";
// The launcher's status lines of the last hand-over, beside the script.
inline constexpr const char* kLogFileName = "apply_update.log";

// The script: 70 lines, each ending in CR LF. Quote characters are dropped
// from the version and doubled in the three other values. A value that is
// not valid text, or holds a line break or another control character (which
// would end its line and start a command of its own), is refused with a
// text that names it; nothing is made then.
Result<std::string> apply_update_script(const HandoverValues& values);

// The values as they stand in a script of that form (quotes undoubled), or
// nothing when its lines do not hold them where the generator puts them.
// The caller still compares apply_update_script(values) with the text.
std::optional<HandoverValues> read_handover_values(const std::string& script);

}  // namespace tarvenix::updater
