#include "files/own_copy.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "base/failure_note.h"

namespace btq {
namespace {

// An exclusive create reports a taken name as access denied, the same number as a directory that
// refuses new files. A fresh random name tells the two apart: a refusal repeats for every name,
// a clash with a random name does not.
constexpr int kNameAttempts = 16;

constexpr char kPrefix[] = "BTQ";
constexpr char kSuffix[] = ".TMP";
constexpr char kMarkerSuffix[] = ".MRK";
constexpr std::size_t kDigits = 5;

std::uint32_t RandomBits() {
  try {
    std::random_device device;
    return device();
  } catch (const std::exception&) {
    // No source of randomness: the clock still makes a name that is hard to guess.
    return static_cast<std::uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
  }
}

// Removes the leftover `path` if this run may: it locks it, it has one name, it is the file the
// name names, and it belongs to the user who runs the program.
void RemoveIfLeftOver(FileSystem& files, const std::string& path) {
  FileIdentity named;
  if (files.IdentifyName(path, &named) != kIoOk || !named.regular || named.links != 1) return;
  std::unique_ptr<File> file;
  if (files.OpenRead(path, &file) != kIoOk) return;
  bool held_elsewhere = false;
  FileIdentity held;
  if (file->Lock(&held_elsewhere) != kIoOk || file->Identify(&held) != kIoOk) return;
  if (!held.SameFile(named) || held.links != 1 || !held.ours) return;
  FileIdentity marker;
  if (files.IdentifyName(MarkerNameOf(path), &marker) != kFileNotFound) return;
  static_cast<void>(files.Remove(path));
}

void RemoveLeftovers(FileSystem& files, const std::string& directory) {
  std::vector<std::string> names;
  if (files.ListDirectory(directory, &names) != kIoOk) return;
  for (const std::string& name : names) {
    if (IsCopyName(name)) RemoveIfLeftOver(files, directory + name);
  }
}

}  // namespace

std::string RandomCopyName() {
  char name[16];
  std::snprintf(name, sizeof name, "%s%05X%s", kPrefix,
                static_cast<unsigned>(RandomBits() & 0xFFFFFu), kSuffix);
  return name;
}

namespace {

bool IsOwnName(const std::string& name, const std::string& suffix_text) {
  const std::size_t prefix = sizeof kPrefix - 1;
  const std::size_t suffix = suffix_text.size();
  if (name.size() != prefix + kDigits + suffix) return false;
  if (name.compare(0, prefix, kPrefix) != 0) return false;
  if (name.compare(prefix + kDigits, suffix, suffix_text) != 0) return false;
  for (std::size_t i = prefix; i < prefix + kDigits; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

bool IsCopyName(const std::string& name) { return IsOwnName(name, kSuffix); }
bool IsMarkerName(const std::string& name) { return IsOwnName(name, kMarkerSuffix); }

std::string MarkerNameOf(const std::string& copy) {
  return copy.substr(0, copy.size() - (sizeof kSuffix - 1)) + kMarkerSuffix;
}

std::string CopyNameOf(const std::string& marker) {
  return marker.substr(0, marker.size() - (sizeof kMarkerSuffix - 1)) + kSuffix;
}

IoError MakeOwnCopy(FileSystem& files, TextFile& copy, const std::string& directory,
                    const CopyNameSource& names, CreateMode mode) {
  {
    // Nothing of the look for leftovers is reported.
    const KeepFailureNote keep;
    RemoveLeftovers(files, directory);
  }
  IoError error = kAccessDenied;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = directory + names();
    error = copy.Create(name, mode);
    if (error == kAccessDenied) continue;
    if (error != kIoOk) return error;
    // Another run that looks for leftovers may lock the new file before this one does, and then
    // removes it: it is that run's to remove, and this run takes another name.
    bool held_elsewhere = false;
    error = copy.file().Lock(&held_elsewhere);
    FileIdentity held;
    FileIdentity named;
    if (error == kIoOk) error = copy.file().Identify(&held);
    if (error == kIoOk) {
      const IoError name_error = files.IdentifyName(name, &named);
      if (name_error == kIoOk && named.SameFile(held)) return kIoOk;
      if (name_error != kIoOk && name_error != kFileNotFound) error = name_error;
    }
    const KeepFailureNote keep;
    static_cast<void>(copy.Close());
    if (error != kIoOk && !held_elsewhere) {
      static_cast<void>(files.Remove(name));
      return error;
    }
    error = kAccessDenied;
  }
  return error;
}

OwnCopy::OwnCopy(FileSystem& files) : TextFile(files) { hold_.emplace(); }

OwnCopy::~OwnCopy() {
  if (stays_ || !IsOpen()) return;
  const KeepFailureNote keep;
  static_cast<void>(files().Remove(name()));
  static_cast<void>(Close());
}

IoError OwnCopy::Make(const std::string& directory, const CopyNameSource& names, CreateMode mode) {
  return MakeOwnCopy(files(), *this, directory, names, mode);
}

void OwnCopy::Landed() {
  stays_ = true;
  hold_.reset();
}

}  // namespace btq
