// DBPrintf. Each call formats its piece on the stack (or in a malloc block when long:
// never the memory manager, whose accounting tests watch) and hands it to the platform
// writer in one call, so pieces from concurrent threads never tear. The default path
// takes no lock; only test capture does.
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

void EmitDebugOutputV(const char* format, std::va_list arguments) noexcept {
  if (format == nullptr) return;
  char stack[1024];
  std::va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(stack, sizeof stack, format, arguments);
  if (length < 0) {
    va_end(again);
    return;
  }
  const std::size_t bytes = static_cast<std::size_t>(length);
  if (bytes < sizeof stack) {
    va_end(again);
    Emit(stack, bytes);
    return;
  }
  char* const heap = static_cast<char*>(std::malloc(bytes + 1));
  if (heap == nullptr) {
    // Out of memory: the truncated piece is better than none.
    va_end(again);
    Emit(stack, sizeof stack - 1);
    return;
  }
  std::vsnprintf(heap, bytes + 1, format, again);
  va_end(again);
  Emit(heap, bytes);
  std::free(heap);
}

void EmitDebugOutput(const char* format, ...) noexcept {
  std::va_list arguments;
  va_start(arguments, format);
  EmitDebugOutputV(format, arguments);
  va_end(arguments);
}

}  // namespace VQ::Detail

void DBPrintf(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  VQ::Detail::EmitDebugOutputV(format, arguments);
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
