// TD_Root: the ODA runtime's assertion callback.
#ifndef HOST_TD_ROOT_HPP
#define HOST_TD_ROOT_HPP

#include "../host/Export.hpp"

// Called for every failed assertion: expression text, source path, line.
typedef void (*OdAssertFuncPtr)(const char* expression, const char* fileName, int lineNumber);

// Installs the process-wide callback (null restores the built-in one, which prints the
// assertion on standard error) and returns the one installed before.
TD_ROOT_API OdAssertFuncPtr odSetAssertFunc(OdAssertFuncPtr assertFunc);

#endif  // HOST_TD_ROOT_HPP
