// DBPrintf. Each call formats its piece on the stack (or in a malloc block when long:
// never the memory manager, whose accounting tests watch) and hands it to the platform
// writer in one call, which keeps pieces from concurrent threads whole. Formatting takes
// no lock; only test capture and the platform writer do.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "DebugOutput.hpp"
#include "Platform.hpp"
#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

std::atomic<bool> gCapturing{false};
std::atomic<bool> gWriteWhileCapturing{false};
std::atomic<bool> gDiscard{false};

struct Capture {
  std::mutex lock;
  std::vector<std::string> pieces;
};

Capture& TheCapture() {
  static Capture* const capture = new Capture;  // outlives every static user
  return *capture;
}

void Emit(const char* text, std::size_t bytes) noexcept {
  bool write = !gDiscard.load(std::memory_order_relaxed);
  if (gCapturing.load(std::memory_order_relaxed)) {
    Capture& capture = TheCapture();
    std::lock_guard<std::mutex> guard(capture.lock);
    if (gCapturing.load(std::memory_order_relaxed)) {
      try {
        capture.pieces.emplace_back(text, bytes);
      } catch (...) {
        // A capture that cannot grow loses the piece; the output itself goes on.
      }
      write = write && gWriteWhileCapturing.load(std::memory_order_relaxed);
    }
  }
  if (write) VQ::Platform::WriteDebugOutput(text, bytes);
}

}  // namespace

namespace VQ::Detail {

bool EmitIfComplete(const char* stack, int length) noexcept {
  if (length < 0) return true;  // a format the C library refused: nothing to emit
  if (static_cast<std::size_t>(length) >= kStackPiece) return false;
  Emit(stack, static_cast<std::size_t>(length));
  return true;
}

void EmitLongPiece(const char* stack, int length, const char* format,
                   std::va_list arguments) noexcept {
  const std::size_t bytes = static_cast<std::size_t>(length);
  char* const heap = static_cast<char*>(std::malloc(bytes + 1));
  if (heap == nullptr) {
    // Out of memory: the truncated piece is better than none.
    Emit(stack, kStackPiece - 1);
    return;
  }
  std::vsnprintf(heap, bytes + 1, format, arguments);
  Emit(heap, bytes);
  std::free(heap);
}

void EmitDebugOutput(const char* format, ...) noexcept {
  if (format == nullptr) return;
  char stack[kStackPiece];
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(stack, sizeof stack, format, arguments);
  va_end(arguments);
  if (EmitIfComplete(stack, length)) return;
  va_start(arguments, format);
  EmitLongPiece(stack, length, format, arguments);
  va_end(arguments);
}

}  // namespace VQ::Detail

// Written out rather than forwarded to a va_list helper: taking a copy of a va_list
// costs a stall on every piece (its fields were just stored one by one), and the
// arguments can simply be started afresh for the rare second pass.
void DBPrintf(const char* format, ...) {
  if (format == nullptr) return;
  char stack[VQ::Detail::kStackPiece];
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(stack, sizeof stack, format, arguments);
  va_end(arguments);
  if (VQ::Detail::EmitIfComplete(stack, length)) return;
  va_start(arguments, format);
  VQ::Detail::EmitLongPiece(stack, length, format, arguments);
  va_end(arguments);
}

namespace VQTesting {

void StartDebugCapture(bool alsoWrite) {
  Capture& capture = TheCapture();
  std::lock_guard<std::mutex> guard(capture.lock);
  capture.pieces.clear();
  gWriteWhileCapturing.store(alsoWrite, std::memory_order_relaxed);
  gCapturing.store(true, std::memory_order_relaxed);
}

std::vector<std::string> StopDebugCapture() {
  Capture& capture = TheCapture();
  std::vector<std::string> pieces;
  std::lock_guard<std::mutex> guard(capture.lock);
  gCapturing.store(false, std::memory_order_relaxed);
  pieces.swap(capture.pieces);
  return pieces;
}

void DiscardDebugOutput(bool discard) { gDiscard.store(discard, std::memory_order_relaxed); }

}  // namespace VQTesting
