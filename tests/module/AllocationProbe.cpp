// A test-only library built like the module: its core, the module's global allocation
// functions and an export list that keeps them local. The probes allocate and release
// with new and delete inside the library, as module code would.
#include <cstdint>

#define PROBE_API extern "C" __attribute__((visibility("default")))

namespace {

struct Record {
  std::uint64_t words[5];
};

struct Base {
  virtual ~Base() = default;
};

struct Derived final : Base {
  std::uint32_t payload[11] = {};
};

struct Counted {
  ~Counted() { ++destroyed; }
  static int destroyed;
  std::uint32_t value = 0;
};
int Counted::destroyed = 0;

// Keeps the optimiser from dropping a new/delete pair that nothing else observes.
void Escape(const void* pointer) { asm volatile("" : : "r"(pointer) : "memory"); }

}  // namespace

PROBE_API std::uint64_t IOCommonProbeRecordSize() { return sizeof(Record); }
PROBE_API std::uint64_t IOCommonProbeDerivedSize() { return sizeof(Derived); }

// `delete new T`: a sized deallocation of the block new handed out; returns its address.
PROBE_API std::uintptr_t IOCommonProbeDeleteNew() {
  Record* const record = new Record{};
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(record);
  Escape(record);
  delete record;
  return address;
}

// Through a virtual destructor, whose deleting form passes the dynamic type's size.
PROBE_API std::uintptr_t IOCommonProbeDeleteDerived() {
  Base* const object = new Derived;
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(object);
  Escape(object);
  delete object;
  return address;
}

// An array whose elements have destructors: new[] keeps a count before the elements.
PROBE_API int IOCommonProbeDeleteArray() {
  Counted::destroyed = 0;
  Counted* const array = new Counted[3];
  Escape(array);
  delete[] array;
  return Counted::destroyed;
}
