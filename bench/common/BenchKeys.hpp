// Keys shared by the container benchmarks and the instruction counts: file names and
// assertion expressions of 10 to 60 characters, made deterministically, so that key i is
// the same text in every program and at every size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace BenchKeys {

inline std::uint64_t Mix(std::uint64_t x) {  // splitmix64
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

template <std::size_t N>
const char* Pick(const char* const (&words)[N], std::uint64_t& state) {
  state = Mix(state);
  return words[state % N];
}

// Key number i: unique through its number.
inline std::string MakeKey(std::uint32_t i) {
  static const char* const folders[] = {
      "",         "BimRv/", "Ge/",           "DbRoot/",
      "Gs/",      "Rx/",    "Import/Revit/", "Families/Structural/Columns/",
      "Views/3D/"};
  static const char* const names[] = {
      "ElemSetTrackingImpl", "BmObject",      "OdDbObjectId", "GeCurve3d", "WallType",
      "LevelHead",           "RoofFootprint", "StairsRun",    "ParamElem", "Sketch"};
  static const char* const extensions[] = {".cpp", ".h", ".inl", ".rvt", ".rfa"};
  static const char* const operands[] = {"idx",         "pElem",          "localIds.size()",
                                         "m_nRefCount", "pDb->isValid()", "nCount",
                                         "id.isNull()", "pObj->isA()",    "pElem->ownerId()"};
  static const char* const operators[] = {" < ", " != ", " == ", " >= ", " && "};
  std::uint64_t state = i;
  if (Mix(state) % 2 == 0) {
    return std::string(Pick(folders, state)) + Pick(names, state) + "_" + std::to_string(i) +
           Pick(extensions, state);
  }
  return std::string(Pick(operands, state)) + Pick(operators, state) + Pick(operands, state) +
         " #" + std::to_string(i);
}

// The numbers first .. first + count - 1, in order or shuffled with a fixed seed.
inline std::vector<std::uint32_t> Numbers(std::uint32_t first, std::uint32_t count, bool shuffled) {
  std::vector<std::uint32_t> numbers(count);
  for (std::uint32_t i = 0; i < count; ++i) numbers[i] = first + i;
  if (shuffled) {
    std::uint64_t state = 0x5EED;
    for (std::uint32_t i = count; i > 1; --i) {
      state = Mix(state);
      std::swap(numbers[i - 1], numbers[state % i]);
    }
  }
  return numbers;
}

}  // namespace BenchKeys
