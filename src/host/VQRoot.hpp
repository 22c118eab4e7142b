// VQRoot: the host's foundation library as the module sees it: strings, the memory
// manager, debug output, preference roots, the bug reporter's settings and the
// hash-table capacity sequence.
//
// Any operation may throw. Allocation failures arrive as VQ::OutOfMemoryException;
// releasing memory never throws.
#ifndef HOST_VQROOT_HPP
#define HOST_VQROOT_HPP

#include <cstddef>
#include <cstdint>
#include <new>

#include "../host/Export.hpp"

// Character codes for narrow text. The module passes 0 and 99; what each means is the
// library's (docs/host-libraries.md says what ours do).
enum VQCharCode : int {
  VQ_CHARCODE_SYSTEM = 0,
  VQ_CHARCODE_UTF8 = 99,
};

namespace VQ {

class VQROOT_API OutOfMemoryException : public std::bad_alloc {
public:
  OutOfMemoryException() noexcept = default;
  const char* what() const noexcept override;
};

class VQROOT_API MemoryManager {
public:
  // How Allocate reports failure. 0 throws VQ::OutOfMemoryException.
  enum ExceptionBehaviour : int {
    ThrowOnFailure = 0,
  };

  // Never returns null: a failure throws VQ::OutOfMemoryException. With `zeroFill` the
  // block is handed out zeroed.
  static void* Allocate(std::size_t bytes, ExceptionBehaviour behaviour, bool zeroFill);
  // Accepts null. Never throws.
  static void Free(void* block) noexcept;
};

// A value or nothing: a T, then a has-value flag.
template <class T>
class Optional {
public:
  Optional() noexcept : value_(), hasValue_(false) {}
  // NOLINTNEXTLINE(google-explicit-constructor): a value is passed where an Optional is taken
  Optional(const T& value) : value_(value), hasValue_(true) {}

  bool HasValue() const noexcept { return hasValue_; }
  const T& GetValue() const noexcept { return value_; }

private:
  T value_;
  bool hasValue_;
};

// Unicode text held as UTF-16 code units. The object holds its representation itself (64
// bytes, 8-byte aligned); its layout is the library's.
class VQROOT_API UniString {
public:
  class Concatenation;
  class CStr;

  // What a conversion to narrow text does with a character the target cannot hold.
  // 0 substitutes a replacement character.
  enum OnConversionError : int {
    ReplaceInvalid = 0,
  };

  UniString() noexcept;
  UniString(const char* text, VQCharCode code);
  explicit UniString(const unsigned short* zeroTerminatedUtf16);
  // Copy of [start, start + range) of source, clamped to its length, so that start 0 and
  // range 0xFFFFFFFF copy the whole string.
  UniString(const UniString& source, std::uint32_t start, std::uint32_t range);
  // NOLINTNEXTLINE(google-explicit-constructor): a join is made into a string where one is taken
  UniString(const Concatenation& concatenation);
  UniString(const UniString& other);
  UniString(UniString&& other) noexcept;  // leaves other empty
  ~UniString();

  UniString& operator=(const UniString& other);
  UniString& operator=(UniString&& other) noexcept;

  // Appends [start, start + range) of source, clamped to its length.
  void Append(const UniString& source, std::uint32_t start, std::uint32_t range);

  // Narrow text of the whole string.
  CStr ToCStr(VQCharCode code) const;
  // Narrow text of [start, start + range).
  CStr ToCStr(std::uint32_t start, std::uint32_t range, VQCharCode code,
              OnConversionError onError) const;

  // Handle for one "%T" of PrintfFwd. Valid while this string lives.
  const void* ToPrintf() const noexcept;
  // The format with each "%T" replaced by the string whose ToPrintf handle is the next
  // argument.
  static UniString PrintfFwd(const char* format, ...);

  // Equal strings (operator==) hash alike.
  unsigned int GenerateHashValue() const noexcept;

private:
  alignas(8) unsigned char storage_[64];
};

// Narrow, zero-terminated text made by UniString::ToCStr. Owns its text.
class VQROOT_API UniString::CStr {
public:
  // First member: read directly while this object lives.
  const char* text;

  CStr() noexcept : text(nullptr) {}
  CStr(CStr&& other) noexcept : text(other.text) { other.text = nullptr; }
  CStr& operator=(CStr&& other) noexcept;
  CStr(const CStr&) = delete;
  CStr& operator=(const CStr&) = delete;
  ~CStr();
};

// The parts of a join, built into text once when a UniString is made from it. Holds
// pointers only: the operands must outlive it (the usual full-expression use).
class VQROOT_API UniString::Concatenation {
public:
  Concatenation(const UniString& left, const UniString& right) noexcept;
  Concatenation(const char* left, const UniString& right) noexcept;
  // Extends the join by narrow text.
  Concatenation operator+(const char* right) const;

private:
  alignas(8) unsigned char storage_[136];
};

VQROOT_API bool operator==(const UniString& left, const UniString& right) noexcept;
VQROOT_API UniString::Concatenation operator+(const UniString& left,
                                              const UniString& right) noexcept;
VQROOT_API UniString::Concatenation operator+(const char* left, const UniString& right) noexcept;

// Decimal text of value, zero-terminated, into buffer of count units. False when it
// does not fit.
VQROOT_API bool valuetostr(int value, unsigned short* buffer, int count);

// The next bucket count of the library's sequence above n; never 0.
VQROOT_API unsigned int GetNextHashCapacity(unsigned int n) noexcept;

}  // namespace VQ

// Copies bytes; the ranges must not overlap.
VQROOT_API void BNCopyMemory(void* destination, const void* source, int bytes);
// Frees the block *pointer holds (a block made by IO::Location::ToPath) and nulls it.
VQROOT_API void BMKillPtr(char** pointer);

// Debug output: printf-style.
VQROOT_API void DBPrintf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Reports a failed assertion: source path, line, message, expression, two further
// texts (null where unused).
VQROOT_API void DBBreak(const char* path, unsigned int line, const char* message,
                        const char* expression, const char* extra1, const char* extra2);

namespace VQPref {

enum RootKeyDomain : std::int32_t {
  UserDomain = -1,
};

// An open preference root.
class VQROOT_API IRoot {
public:
  // Reads section/valueName as a boolean into *value: afterwards it holds the setting,
  // or defaultValue when there is none.
  virtual int ReadBool(const char* section, const char* valueName, bool* value, bool defaultValue,
                       int option) = 0;

protected:
  IRoot() = default;
  // Roots are closed with CloseRootKey, never deleted by their users.
  virtual ~IRoot();
};

// Null when no preference store is available for the domain.
VQROOT_API IRoot* OpenRootKey(RootKeyDomain domain);
// Closes *root and nulls it.
VQROOT_API void CloseRootKey(IRoot** root);

}  // namespace VQPref

// The bug reporter's settings. Each copies its text.
VQROOT_API int BugRep_SetPackageVersionString(const char* text);
VQROOT_API int BugRep_SetVQReportLocation(const char* text);
// The path may be null.
VQROOT_API int BugRep_SetReportFileLocation(const char* path, int flags);

#endif  // HOST_VQROOT_HPP
