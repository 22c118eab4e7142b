// The memory manager's side table of the blocks it has handed out and not taken back, so
// that it can refuse a block that is not its own without reading memory in front of it
// (the bytes there belong to the C heap, or to a sanitizer's red zone).
#pragma once

namespace VQ::Detail {

// Enters a block that the C heap has just handed out. False when the table cannot grow
// to hold it: the allocation then fails.
bool EnterLiveBlock(const void* block) noexcept;
// Takes a block out of the table. False when it is not there: never handed out, taken
// back already, or a pointer into a block.
bool RemoveLiveBlock(const void* block) noexcept;

}  // namespace VQ::Detail
