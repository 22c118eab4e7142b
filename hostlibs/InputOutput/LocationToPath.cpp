/*
 * Turns a location's stored text into the platform's spelling and hands it out as a UniString or,
 * encoded, in a caller's CString. ToPath asks the test hook first, then leaves checking,
 * converting and storing to WritePath, which gets its text from GetPathText. Refusals come back as
 * result codes and leave the buffer untouched.
 */
#include <algorithm>
#include <cstring>

#include "InputOutputCodes.hpp"
#include "InputOutputHooks.hpp"
#include "LocationAccess.hpp"
#include "PathNormalisation.hpp"
#include "Platform.hpp"
#include "host/InputOutput.hpp"

namespace IO {
namespace {

// Counts the terminating zero: a text of kInlineCapacity - 1 bytes still fits inline, one byte
// more needs a heap block.
constexpr std::size_t kInlineCapacity = sizeof(CString<256>::inlineBuffer);

// Puts the text into the buffer; a heap block the buffer held before is given back, so
// that no stale block hides the new text. Only called once nothing can fail any more.
void Store(CString<256>* buffer, const char* text, std::size_t length, char* heapBlock) noexcept {
  if (buffer->heapBlock != nullptr) BMKillPtr(&buffer->heapBlock);
  if (heapBlock != nullptr) {
    std::memcpy(heapBlock, text, length + 1);
    buffer->heapBlock = heapBlock;
  } else {
    std::memcpy(buffer->inlineBuffer, text, length + 1);
    buffer->heapBlock = nullptr;
  }
  buffer->valid = 1;
}

int WritePath(const Location& location, CString<256>* buffer, VQCharCode code,
              bool forceHeapBlock) {
  if (!IsUsable(location)) return kToPathUnusableLocation;
  const VQ::UniString pathText = GetPathText(location);
  if (VQ::IsEmpty(pathText)) return kToPathEmptyLocation;
  // Checked last, so an unusable or empty location is reported as such even when the code is
  // unknown too.
  if (code != VQ_CHARCODE_SYSTEM && code != VQ_CHARCODE_UTF8) return kToPathUnknownCode;

  const VQ::UniString::CStr narrow = pathText.ToCStr(code);
  const char* text = narrow.text != nullptr ? narrow.text : "";
  const std::size_t length = std::strlen(text);
  char* heapBlock = nullptr;
  if (forceHeapBlock || length + 1 > kInlineCapacity) {
    heapBlock = static_cast<char*>(
        VQ::MemoryManager::Allocate(length + 1, VQ::MemoryManager::ThrowOnFailure, true));
  }
  Store(buffer, text, length, heapBlock);
  return kToPathWritten;
}

}  // namespace

VQ::UniString GetPathText(const Location& location) {
  const Detail::LocationRep& rep = Detail::Rep(location);
  if (!rep.usable_) return VQ::UniString();
  VQ::UniString text = VQ::UniStringFromUnits(rep.path_.GetData(), rep.path_.length_);
  // Where the platform separates with '/', nothing is replaced, and a '\\' inside a name stays as
  // it is.
  if (Platform::kSeparator != kInternalSeparator) {
    unsigned short* const units = VQ::Detail::Rep(text).MutableData();
    std::replace(units, units + VQ::GetLength(text), kInternalSeparator, Platform::kSeparator);
  }
  return text;
}

int Location::ToPath(CString<256>* buffer, VQCharCode code) const {
  IOTesting::ToPathOutcome forced;
  // Entered before the null check, so the hook sees calls without a buffer too; a forced outcome
  // still cannot replace kToPathNoBuffer.
  const bool isForced = Hooks::EnterToPath(&forced);
  if (buffer == nullptr) return kToPathNoBuffer;
  if (!isForced) return WritePath(*this, buffer, code, false);

  if (forced.writePath && WritePath(*this, buffer, code, forced.heapBlock) != kToPathWritten &&
      forced.heapBlock) {
    // The caller asked for a heap block whatever the location: an empty one.
    char* block =
        static_cast<char*>(VQ::MemoryManager::Allocate(1, VQ::MemoryManager::ThrowOnFailure, true));
    Store(buffer, "", 0, block);
  }
  // Must follow the writing, because Store sets valid to 1.
  if (forced.leaveInvalid) buffer->valid = 0;
  return forced.result;
}

}  // namespace IO
