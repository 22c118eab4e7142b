#include "InputOutputCodes.hpp"
#include "LocationAccess.hpp"
#include "Platform.hpp"
#include "host/InputOutput.hpp"

namespace IO {

// No data and no constructor: constant-initialised, usable from any static initialiser.
FileSystem fileSystem;

int FileSystem::GetSpecialLocation(SpecLocId id, Location* location) const {
  if (location == nullptr) return kSpecialNoOutput;

  const char* overrideName = nullptr;
  switch (id) {
    case ExecutableFile: overrideName = "IO_SPECIAL_LOCATION_3"; break;
    case UserDataFolder: overrideName = "IO_SPECIAL_LOCATION_17"; break;
    default: Detail::Rep(*location).MakeUnusable(); return kSpecialUnknownId;
  }

  VQ::UniString text;
  Platform::Source source = Platform::EnvironmentText(overrideName, &text);
  if (source == Platform::Source::Missing) {
    source = id == ExecutableFile ? Platform::ExecutablePath(&text)
                                  : Platform::UserDataFolder(&text);
  }
  // A location that could not be found is unusable, never empty: an empty location is
  // the current directory, and whatever a caller names under it (folders it creates,
  // files it reads) would land wherever the process happens to run. A relative path
  // would do the same, and one whose text does not spell the system's path exactly
  // would land beside it: both are unusable too, and nothing is tried in their place.
  // A path that the system reads as another place than it spells is taken as the system
  // resolves it, and is unusable where no text names that place folder by folder (on
  // Windows, a name inside it that ends in a space).
  if (source == Platform::Source::Found && Platform::IsAbsolutePath(text)) {
    source = Platform::ResolveSystemPath(&text);
  } else if (source == Platform::Source::Found) {
    source = Platform::Source::Undecodable;
  }
  if (source != Platform::Source::Found) {
    Detail::Rep(*location).MakeUnusable();
    return source == Platform::Source::Missing ? kSpecialUnavailable : kSpecialUnusablePath;
  }
  // The system's own path: on POSIX a '\\' in it is part of a name, never a separator.
  Detail::Rep(*location).AssignPathText(text, PathRules::System);
  return kSpecialFound;
}

}  // namespace IO
