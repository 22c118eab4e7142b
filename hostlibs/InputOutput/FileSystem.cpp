#include <utility>

#include "InputOutputCodes.hpp"
#include "Platform.hpp"
#include "InputOutputHooks.hpp"
#include "host/InputOutput.hpp"

namespace IO {

// No data and no constructor: constant-initialised, usable from any static initialiser.
FileSystem fileSystem;

int FileSystem::GetSpecialLocation(SpecLocId id, Location* location) const {
  Hooks::EnterSpecialLocation();
  if (location == nullptr) return kSpecialNoOutput;

  const char* overrideName = nullptr;
  switch (id) {
    case ExecutableFile: overrideName = "IO_SPECIAL_LOCATION_3"; break;
    case UserDataFolder: overrideName = "IO_SPECIAL_LOCATION_17"; break;
    default:
      *location = Location();
      return kSpecialUnknownId;
  }

  VQ::UniString text;
  bool found = Platform::EnvironmentText(overrideName, &text);
  if (!found) {
    found = id == ExecutableFile ? Platform::ExecutablePath(&text)
                                 : Platform::UserDataFolder(&text);
  }
  if (!found) {
    *location = Location();
    return kSpecialUnavailable;
  }
  Location result;
  result.AssignPathText(text);
  *location = std::move(result);
  return kSpecialFound;
}

}  // namespace IO
