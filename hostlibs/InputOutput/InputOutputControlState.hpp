// The state the hooks (InputOutputHooks.cpp, on the library's normal path) and the control
// surface (InputOutputTesting.cpp, for tests) share. Internal to the library: not
// installed. All of it is constant-initialised, so it holds before any static constructor
// runs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ControlHooks.hpp"
#include "InputOutputTesting.hpp"

namespace IO::Control {

extern HostLibs::Forcing<IOTesting::ToPathOutcome> toPathForcing;
extern HostLibs::Forcing<std::int32_t> folderForcing;
// Calls of IO::Location::ToPath and IO::Folder constructions since the last reset.
extern std::atomic<std::size_t> toPathCalls;
extern std::atomic<std::size_t> folders;

}  // namespace IO::Control
