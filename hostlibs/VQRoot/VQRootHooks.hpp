// Where the library consults its control surface on its normal path (defined in
// VQRootHooks.cpp, on the state VQRootControlState.hpp shares with VQRootTesting.cpp).
// Each operation makes at most one of these calls; left alone by tests, each costs an
// atomic load or two and changes nothing.
#pragma once

#include <cstddef>

#include "host/VQRoot.hpp"

namespace VQ::Hooks {

// After the C heap answered an allocation of `bytes` (block null: it failed). Decides an
// injected failure; otherwise counts and logs a block that is there. False: the
// allocation fails (the caller gives back the block, if any, and throws).
bool Allocated(void* block, std::size_t bytes) noexcept;
// Before a block goes back: logs it (null too) and counts a non-null one.
void Freeing(const void* block) noexcept;

// Character code 0 as the tests may replace it. True with *count filled when they have.
bool ConvertSystemText(const char* text, std::size_t bytes, unsigned short* out,
                       std::size_t* count) noexcept;
bool ConvertToSystemText(const unsigned short* units, std::size_t length, char* out,
                         std::size_t* count) noexcept;

// True when VQ::valuetostr is to fail.
bool ValueToStrFails() noexcept;

// Offers one debug output piece to the capture; true when it is to be written too.
bool DebugPiece(const char* text, std::size_t bytes) noexcept;
void DBBreakCalled(const char* path, unsigned int line, const char* message, const char* expression,
                   const char* extra1, const char* extra2) noexcept;

// Logs a BugRep_* call while a test records them; throws when the log cannot grow.
void BugReportCall(const char* function);

// Counts the opening; true with *root set (null: no store) when a test has put a store of
// its own in place of the user's.
bool EnterOpenRootKey(bool userDomain, VQPref::IRoot** root);
void EnterCloseRootKey() noexcept;
// Logs a ReadBool call and throws the fault a test has armed, if any.
void EnterReadBool(const char* section, const char* valueName, const bool* value, bool defaultValue,
                   int option);

}  // namespace VQ::Hooks
