#include "DebuggerParts_win32.hpp"

#include <windows.h>

namespace VQ::Detail {
namespace {

bool IsUtf8Continuation(char byte) noexcept {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::size_t DebuggerPartLength(const char* text, std::size_t bytes, std::size_t room,
                               unsigned int codePage) noexcept {
  if (bytes <= room) return bytes;
  if (room == 0) return 0;
  if (codePage == CP_UTF8) {
    // A character is at most four bytes: its first one lies no more than three back.
    for (std::size_t end = room; end > 0 && room - end < 4; --end) {
      if (!IsUtf8Continuation(text[end])) return end;
    }
    return room;
  }
  CPINFO info;
  if (!::GetCPInfo(codePage, &info) || info.MaxCharSize != 2) return room;
  std::size_t end = 0;
  while (end < room) {
    const std::size_t character =
        end + 1 < bytes && ::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[end])) ? 2 : 1;
    if (end + character > room) break;
    end += character;
  }
  return end > 0 ? end : room;
}

}  // namespace VQ::Detail
