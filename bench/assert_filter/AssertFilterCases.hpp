// The case every assertion-handler measurement calls, and the two handlers the module is
// measured against (see AssertFilterBenchmark.cpp): shared by bench_assert_filter and
// bench_instructions so that both measure the same code.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include <benchmark/benchmark.h>
#include <xxhash.h>

namespace AssertFilterCases {

// ---- The case --------------------------------------------------------------------------

constexpr char kExpression[] = "idx < localIds.size()";
constexpr char kReportedExpression[] = "pElem != nullptr";
constexpr char kFile[] = "BmElemSetTrackingImpl.cpp";
constexpr char kPath[] =
    "C:\\ODA\\Drawing\\Source\\Database\\Manager\\Track\\BmElemSetTrackingImpl.cpp";
static_assert(sizeof kPath - 1 == 70, "the path of a typical ODA build is 70 characters");
constexpr int kLine = 1234;

// Ten assertion rules that match nothing of the case: the ignore list, their built-in
// first rule, decides as without them.
constexpr char kTenRules[] =
    "ignore:NoSuchFile0.cpp;ignore:NoSuchFile1.cpp;ignore:NoSuchFile2.cpp;ignore:NoSuchFile3.cpp;"
    "ignore:NoSuchFile4.cpp;ignore:NoSuchFile5.cpp;ignore:NoSuchFile6.cpp;ignore:NoSuchFile7.cpp;"
    "ignore:NoSuchFile8.cpp;ignore:NoSuchFile9.cpp";

// `count` rules `ignore:NoSuchFileK.cpp` for K from 0, matching nothing of the case; with
// `leadingStar`, `ignore:*NoSuchFileK.cpp`.
inline std::string RulesNamingNoFile(int count, bool leadingStar = false) {
  std::string rules;
  for (int k = 0; k < count; ++k) {
    rules += std::string(k == 0 ? "" : ";") + "ignore:" + (leadingStar ? "*" : "") + "NoSuchFile" +
             std::to_string(k) + ".cpp";
  }
  return rules;
}

// ---- Reference: the standard library alone ------------------------------------------------

// The same hash as VQ::UniString::GenerateHashValue (XXH3, folded to 32 bits) and an
// equality of one memcmp, as the module's own string has.
struct BytesHash {
  std::size_t operator()(const std::string& text) const noexcept {
    const XXH64_hash_t hash = XXH3_64bits(text.data(), text.size());
    return static_cast<unsigned int>(hash ^ (hash >> 32));
  }
};

struct BytesEqual {
  bool operator()(const std::string& left, const std::string& right) const noexcept {
    return left.size() == right.size() && std::memcmp(left.data(), right.data(), left.size()) == 0;
  }
};

using ReferenceList = std::unordered_set<std::string, BytesHash, BytesEqual>;

inline const ReferenceList& ReferenceIgnoreList() {
  static const ReferenceList list{std::string(kExpression) + kFile};
  return list;
}

// A sink the compiler must assume reads every piece.
inline void DiscardPiece(const char* text, int length) {
  benchmark::DoNotOptimize(text);
  benchmark::DoNotOptimize(length);
  benchmark::ClobberMemory();
}

inline void ReferenceBanner(const char* expression, const char* sourcePath, int line) {
  char piece[1024];
  DiscardPiece(piece,
               std::snprintf(piece, sizeof piece, "\n######### ODA ASSERTION FAILED #########\n"));
  DiscardPiece(piece, std::snprintf(piece, sizeof piece, "\n"));
  DiscardPiece(piece, std::snprintf(piece, sizeof piece, "File: %s\n", sourcePath));
  DiscardPiece(piece, std::snprintf(piece, sizeof piece, "Line: %d\n", line));
  DiscardPiece(piece, std::snprintf(piece, sizeof piece, "\n"));
  DiscardPiece(piece, std::snprintf(piece, sizeof piece, "Expression: %s\n", expression));
  DiscardPiece(piece, std::snprintf(piece, sizeof piece, "\n"));
  DiscardPiece(
      piece, std::snprintf(piece, sizeof piece, "\n###########################################\n"));
}

inline void ReferenceHandler(const char* expression, const char* sourcePath, int line) {
  const std::string_view path(sourcePath);
  const std::size_t separator = path.find_last_of("/\\");
  const std::string_view file = separator == std::string_view::npos ? path
                                                                    : path.substr(separator + 1);
  const std::string_view text(expression);
  std::string key;
  key.reserve(text.size() + file.size());
  key.append(text);
  key.append(file);
  if (ReferenceIgnoreList().find(key) != ReferenceIgnoreList().end()) return;
  ReferenceBanner(expression, sourcePath, line);
}

// ---- Limit: decide in place ----------------------------------------------------------------

// The last component is the run behind the last separator: found by scanning back from
// the end, which strlen finds fast, over the file name alone.
inline void LimitHandler(const char* expression, const char* sourcePath, int line) {
  const std::size_t length = std::strlen(sourcePath);
  std::size_t start = length;
  while (start > 0 && sourcePath[start - 1] != '/' && sourcePath[start - 1] != '\\') --start;
  if (length - start == sizeof kFile - 1 &&
      std::memcmp(sourcePath + start, kFile, sizeof kFile - 1) == 0 &&
      std::strcmp(expression, kExpression) == 0) {
    return;
  }
  ReferenceBanner(expression, sourcePath, line);
}

}  // namespace AssertFilterCases
