#include <new>

#include "InputOutputCodes.hpp"
#include "InputOutputHooks.hpp"
#include "LocationAccess.hpp"
#include "PathNormalisation.hpp"
#include "Platform.hpp"
#include "host/InputOutput.hpp"

namespace IO {
namespace {

std::int32_t StatusOf(Platform::Entry entry) noexcept {
  switch (entry) {
    case Platform::Entry::Directory: return kFolderUsable;
    case Platform::Entry::Missing: return kFolderNotFound;
    case Platform::Entry::Other: return kFolderNotADirectory;
    case Platform::Entry::AccessDenied: return kFolderAccessDenied;
    case Platform::Entry::Error: break;
  }
  return kFolderSystemError;
}

std::int32_t StatusOf(Platform::OwnFolders own) noexcept {
  switch (own) {
    case Platform::OwnFolders::Usable: return kFolderUsable;
    case Platform::OwnFolders::Missing: return kFolderNotFound;
    case Platform::OwnFolders::NotADirectory: return kFolderNotADirectory;
    case Platform::OwnFolders::NotOwn: return kFolderNotOwn;
    case Platform::OwnFolders::NotWritable: return kFolderNotWritable;
    case Platform::OwnFolders::CreateFailed: return kFolderCreateFailed;
    case Platform::OwnFolders::AccessDenied: return kFolderAccessDenied;
    case Platform::OwnFolders::Error: break;
  }
  return kFolderSystemError;
}

// The folders of a path that one creation made: those ending at `first`, at `last` and
// at each separator between them, each inside the one before. None when `first` is 0.
struct MadeFolders {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

// Takes back what a creation that then failed made, deepest first. A folder that someone
// else has put something in meanwhile stays, and so do those above it.
void RemoveMade(const VQ::UniString& path, const MadeFolders& made) {
  if (made.first == 0) return;
  const unsigned short* units = VQ::GetData(path);
  for (std::uint32_t end = made.last; end >= made.first; --end) {
    if (end == made.last || units[end] == Platform::kSeparator) {
      Platform::RemoveEmptyFolder(VQ::UniString(path, 0, end));
    }
  }
}

// Creates the missing folders of `path` from the top down; *made gets those it made,
// which it removes again itself when a step fails. The root is never created: a
// location on a drive, share or root that is not there stays unusable.
std::int32_t CreateMissing(const VQ::UniString& path, std::uint32_t rootLength, MadeFolders* made) {
  if (rootLength > 0) {
    const Platform::Entry root = Platform::Probe(VQ::UniString(path, 0, rootLength));
    if (root != Platform::Entry::Directory) return StatusOf(root);
  }
  const unsigned short* units = VQ::GetData(path);
  const std::uint32_t length = VQ::GetLength(path);
  std::int32_t status = kFolderUsable;
  for (std::uint32_t end = rootLength + 1; end <= length && status == kFolderUsable; ++end) {
    if (end != length && units[end] != Platform::kSeparator) continue;
    const VQ::UniString prefix(path, 0, end);
    Platform::Entry entry = Platform::Probe(prefix);
    if (entry == Platform::Entry::Missing) {
      const Platform::Creation creation = Platform::CreateFolder(prefix);
      if (creation == Platform::Creation::Failed) {
        status = kFolderCreateFailed;
        break;
      }
      if (creation == Platform::Creation::Created) {
        if (made->first == 0) made->first = end;
        made->last = end;
      }
      // Someone else may have made it meanwhile: it must be a directory all the same.
      entry = creation == Platform::Creation::Created ? Platform::Entry::Directory
                                                      : Platform::Probe(prefix);
    }
    if (entry != Platform::Entry::Directory) status = StatusOf(entry);
  }
  if (status != kFolderUsable) {
    RemoveMade(path, *made);
    *made = MadeFolders();
  }
  return status;
}

// The status of the folder at `at`, creating it when asked to.
std::int32_t Open(const Location& at, Folder::OnNotFound onNotFound) {
  const Detail::LocationRep& location = Detail::Rep(at);
  if (!location.usable_ || location.path_.length_ == 0) return kFolderUnusableLocation;
  // Nothing resolves "..": a location built from outside text must not climb out of the
  // place its caller meant.
  if (HasParentReference(location.path_.GetData(), location.path_.length_))
    return kFolderParentReference;

  const VQ::UniString path = GetPathText(at);
  // The place that the system or the caller's path text gave keeps the ordinary rules
  // (links followed, whoever owns its folders): a user's data folder may well be a link,
  // or lie in a place others share. The folders appended below it are the caller's own
  // and are opened by the stricter rules of Platform::OpenOwnFolders.
  const bool hasOwn = location.HasOwnComponents();
  const std::uint32_t baseLength = location.ownFrom_;
  const VQ::UniString base = hasOwn ? VQ::UniString(path, 0, baseLength) : path;
  // A folder that cannot be used leaves nothing behind: what was made for it goes again.
  MadeFolders made;
  if (!VQ::IsEmpty(base)) {
    const Platform::Entry entry = Platform::Probe(base);
    if (entry == Platform::Entry::Missing) {
      if (onNotFound != Folder::Create) return kFolderNotFound;
      const std::int32_t created = CreateMissing(base, location.rootLength_, &made);
      if (created != kFolderUsable) return created;
    } else if (entry != Platform::Entry::Directory) {
      return StatusOf(entry);
    }
  }
  std::int32_t status = kFolderUsable;
  if (!hasOwn) {
    status = Platform::IsWritableFolder(path) ? kFolderUsable : kFolderNotWritable;
  } else {
    // Behind the root the own names follow a separator; right behind it, none.
    const std::uint32_t namesStart = baseLength > location.rootLength_ ? baseLength + 1
                                                                       : baseLength;
    const VQ::UniString names(path, namesStart, VQ::GetLength(path) - namesStart);
    status = StatusOf(Platform::OpenOwnFolders(base, names, onNotFound == Folder::Create));
  }
  if (status != kFolderUsable) RemoveMade(base, made);
  return status;
}

}  // namespace

// What a Folder holds in its storage: its location.
Folder::Folder(const Location& location, OnNotFound onNotFound) : status(kFolderUnusableLocation) {
  const Location* const held = new (storage_) Location(location);
  try {
    std::int32_t forced = 0;
    status = Hooks::EnterFolder(&forced) ? forced : Open(*held, onNotFound);
  } catch (...) {
    // No destructor runs for an object whose constructor throws.
    held->~Location();
    throw;
  }
}

Folder::~Folder() { reinterpret_cast<Location*>(storage_)->~Location(); }

Location Folder::GetLocation() const { return *reinterpret_cast<const Location*>(storage_); }

}  // namespace IO
