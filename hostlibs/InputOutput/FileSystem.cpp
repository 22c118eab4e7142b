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
      location->MakeUnusable();
      return kSpecialUnknownId;
  }

  VQ::UniString text;
  bool found = Platform::EnvironmentText(overrideName, &text);
  if (!found) {
    found = id == ExecutableFile ? Platform::ExecutablePath(&text)
                                 : Platform::UserDataFolder(&text);
  }
  // A location that could not be found is unusable, never empty: an empty location is
  // the current directory, and whatever a caller names under it (folders it creates,
  // files it reads) would land wherever the process happens to run.
  if (!found) {
    location->MakeUnusable();
    return kSpecialUnavailable;
  }
  Location result;
  result.AssignPathText(text);
  *location = std::move(result);
  return kSpecialFound;
}

}  // namespace IO
