// The user's preference store on POSIX systems: an INI file in the XDG configuration
// folder, $XDG_CONFIG_HOME/Brannoc/Preferences.ini, or ~/.config when that variable is
// unset, empty or relative (as the XDG rules require).
#include <cstdlib>
#include <string>

#include "Platform.hpp"
#include "PreferenceRoots.hpp"

namespace VQ::Platform {

VQPref::IRoot* OpenUserPreferences() {
  std::string folder;
  const char* const config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    const char* const home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return nullptr;
    folder = std::string(home) + "/.config";
  }
  return Detail::OpenIniFileRoot(folder + "/Brannoc/Preferences.ini");
}

}  // namespace VQ::Platform
