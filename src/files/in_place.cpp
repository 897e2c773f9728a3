#include "files/in_place.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/failure_note.h"
#include "files/own_copy.h"
#include "files/path.h"

namespace btq {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
// More than a marker's line can hold: what is longer is no marker.
constexpr std::size_t kMarkerRoom = 96;

struct Marker {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t length = 0;
  std::uint32_t checksum = 0;
};

std::string MarkerText(const Marker& marker) {
  char text[kMarkerRoom];
  std::snprintf(text, sizeof text, "%" PRIu64 " %" PRIu64 " %" PRIu64 " %08" PRIX32 "\n",
                marker.device, marker.inode, marker.length, marker.checksum);
  return text;
}

// Only the exact text MarkerText writes is a marker.
bool ParseMarker(const std::string& text, Marker* marker) {
  if (std::sscanf(text.c_str(), "%" SCNu64 " %" SCNu64 " %" SCNu64 " %8" SCNx32, &marker->device,
                  &marker->inode, &marker->length, &marker->checksum) != 4) {
    return false;
  }
  return MarkerText(*marker) == text;
}

// The CRC-32 of zip and PNG.
std::uint32_t AddToChecksum(std::uint32_t checksum, const char* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t entry = i;
      for (int bit = 0; bit < 8; ++bit) entry = (entry >> 1) ^ ((entry & 1) ? 0xEDB88320u : 0);
      entries[i] = entry;
    }
    return entries;
  }();
  checksum = ~checksum;
  for (std::size_t i = 0; i < size; ++i) {
    checksum = table[(checksum ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (checksum >> 8);
  }
  return ~checksum;
}

// Reads `file` through from its start, giving each block to `use`.
template <typename Use>
IoError ReadThrough(File& file, Use use) {
  if (IoError error = file.Seek(0)) return error;
  std::vector<char> block(kBlockSize);
  for (;;) {
    std::size_t got = 0;
    if (IoError error = file.Read(block.data(), block.size(), &got)) return error;
    if (got == 0) return kIoOk;
    if (IoError error = use(block.data(), got)) return error;
  }
}

IoError Measure(File& file, std::uint64_t* length, std::uint32_t* checksum) {
  *length = 0;
  *checksum = 0;
  return ReadThrough(file, [&](const char* data, std::size_t size) {
    *length += size;
    *checksum = AddToChecksum(*checksum, data, size);
    return kIoOk;
  });
}

// Opens the file named `target` to write over it where it lies; it must be the file `wanted`.
IoError OpenOver(FileSystem& files, const std::string& target, const FileIdentity& wanted,
                 std::unique_ptr<File>* to) {
  if (IoError error = files.Create(target, CreateMode::kOverwrite, to)) return error;
  FileIdentity opened;
  if (IoError error = (*to)->Identify(&opened)) return error;
  if (!opened.SameFile(wanted)) {
    return NoteFailure(kAccessDenied, target, "another file took its name");
  }
  return kIoOk;
}

// Writes the bytes of `from` over `to`: from its start, cut to their length, and synced.
IoError WriteOver(File& from, File& to) {
  std::uint64_t length = 0;
  if (IoError error = ReadThrough(from, [&](const char* data, std::size_t size) {
        length += size;
        return to.Write(data, size);
      })) {
    return error;
  }
  if (IoError error = to.Truncate(length)) return error;
  if (IoError error = to.Sync()) return error;
  return to.Close();
}

// Opens `path` for reading if it is trusted to finish a replace of a file that belongs to
// `owner`: a regular file with one name, for its owner only, who is `owner` or root.
bool OpenTrusted(FileSystem& files, const std::string& path, std::uint32_t owner,
                 std::unique_ptr<File>* file) {
  FileIdentity named;
  FileIdentity held;
  if (files.IdentifyName(path, &named) != kIoOk || !named.regular) return false;
  if (files.OpenRead(path, file) != kIoOk || (*file)->Identify(&held) != kIoOk) return false;
  return held.SameFile(named) && held.links == 1 && held.owner_only &&
         (held.owner == owner || held.owner == 0);
}

// Removes `path` if it belongs to the user who runs the program; a failure is no one's concern.
void RemoveIfOurs(FileSystem& files, const std::string& path) {
  const KeepFailureNote keep;
  FileIdentity named;
  if (files.IdentifyName(path, &named) == kIoOk && named.ours) {
    static_cast<void>(files.Remove(path));
  }
}

// Whether a live run holds the copy `path` (it is locked elsewhere).
bool HeldElsewhere(FileSystem& files, const std::string& path) {
  const KeepFailureNote keep;
  std::unique_ptr<File> file;
  bool held_elsewhere = false;
  if (files.OpenRead(path, &file) == kIoOk) static_cast<void>(file->Lock(&held_elsewhere));
  return held_elsewhere;
}

// Finishes the replace that the marker `marker_path` stands for, if it is one of `target`'s.
IoError FinishOne(FileSystem& files, const std::string& marker_path, const std::string& target,
                  const FileIdentity& wanted, bool* finished) {
  std::unique_ptr<File> marker_file;
  std::string text(kMarkerRoom, '\0');
  std::size_t got = 0;
  Marker marker;
  {
    // A marker that cannot be read is no marker of this run's to act on.
    const KeepFailureNote keep;
    if (!OpenTrusted(files, marker_path, wanted.owner, &marker_file)) return kIoOk;
    if (marker_file->Read(text.data(), text.size(), &got) != kIoOk) return kIoOk;
  }
  text.resize(got);
  marker_file.reset();
  const std::string copy_path = CopyNameOf(marker_path);
  if (text.find('\n') == std::string::npos) {
    // Its one line was never written: cut short before anything was written over its target, a
    // leftover, unless the run that writes it, which holds its copy, is still at it.
    if (!HeldElsewhere(files, copy_path)) RemoveIfOurs(files, marker_path);
    return kIoOk;
  }
  if (!ParseMarker(text, &marker) || marker.device != wanted.device ||
      marker.inode != wanted.inode) {
    return kIoOk;
  }
  std::unique_ptr<File> copy;
  bool matches = false;
  {
    const KeepFailureNote keep;
    std::uint64_t length = 0;
    std::uint32_t checksum = 0;
    matches = OpenTrusted(files, copy_path, wanted.owner, &copy) &&
              Measure(*copy, &length, &checksum) == kIoOk && length == marker.length &&
              checksum == marker.checksum;
  }
  if (!matches) {
    // It stands for no copy that could make the target whole: a leftover, like a copy.
    RemoveIfOurs(files, marker_path);
    return kIoOk;
  }
  std::unique_ptr<File> to;
  if (IoError error = OpenOver(files, target, wanted, &to)) return error;
  if (IoError error = WriteOver(*copy, *to)) return error;
  *finished = true;
  copy.reset();
  // The copy goes first: a marker left without it is a leftover that the next run removes before
  // it looks at the list, while a copy left alone would stay for as long as the list needs no
  // change.
  if (IoError error = files.Remove(copy_path)) return error;
  if (IoError error = files.Remove(marker_path)) return error;
  return files.SyncDirectory(DirectoryOf(target));
}

// Writes the marker and makes it durable, with its name; a failure leaves none.
IoError WriteMarker(FileSystem& files, const std::string& path, const Marker& marker) {
  std::unique_ptr<File> file;
  if (IoError error = files.Create(path, CreateMode::kExclusiveOwnerOnly, &file)) return error;
  const std::string text = MarkerText(marker);
  IoError error = file->Write(text.data(), text.size());
  if (error == kIoOk) error = file->Sync();
  if (error == kIoOk) error = file->Close();
  if (error == kIoOk) error = files.SyncDirectory(DirectoryOf(path));
  if (error == kIoOk) return kIoOk;
  const KeepFailureNote keep;
  file.reset();
  static_cast<void>(files.Remove(path));
  return error;
}

}  // namespace

CopyNameSource InPlaceCopyNames(FileSystem& files, const std::string& directory,
                                CopyNameSource names) {
  return [&files, directory, names] {
    // Past a few taken ones the name is given as it is, and its marker's create says why not.
    constexpr int kTries = 16;
    const KeepFailureNote keep;
    std::string name = names();
    FileIdentity marker;
    for (int tries = 1; tries < kTries; ++tries) {
      if (files.IdentifyName(directory + MarkerNameOf(name), &marker) == kFileNotFound) break;
      name = names();
    }
    return name;
  };
}

IoError LandInPlace(FileSystem& files, TextFile& copy, const std::string& target, File& held,
                    bool* begun) {
  *begun = false;
  FileIdentity wanted;
  FileIdentity written;
  FileIdentity reading;
  if (IoError error = held.Identify(&wanted)) return error;
  if (IoError error = copy.file().Identify(&written)) return error;
  // The copy was made for writing only; its bytes are read back by its name.
  std::unique_ptr<File> reader;
  if (IoError error = files.OpenRead(copy.name(), &reader)) return error;
  if (IoError error = reader->Identify(&reading)) return error;
  if (!reading.SameFile(written)) {
    return NoteFailure(kAccessDenied, copy.name(), "another file took its name");
  }
  Marker marker;
  marker.device = wanted.device;
  marker.inode = wanted.inode;
  if (IoError error = Measure(*reader, &marker.length, &marker.checksum)) return error;

  // Opened before the marker is made, so that a list the run may not write is left with none.
  std::unique_ptr<File> to;
  if (IoError error = OpenOver(files, target, wanted, &to)) return error;
  const std::string marker_path = MarkerNameOf(copy.name());
  if (IoError error = WriteMarker(files, marker_path, marker)) return error;

  *begun = true;
  if (IoError error = WriteOver(*reader, *to)) return error;
  reader.reset();
  // The copy first, as above.
  if (IoError error = files.Remove(copy.name())) return error;
  if (IoError error = files.Remove(marker_path)) return error;
  return files.SyncDirectory(DirectoryOf(target));
}

IoError WriteInPlace(FileSystem& files, OwnCopy& copy, const std::string& target, File& held) {
  bool begun = false;
  if (IoError error = LandInPlace(files, copy, target, held, &begun)) {
    // Once the target is written to, the copy is what the next run mends it from.
    if (begun) copy.KeepForNextRun();
    return error;
  }
  copy.Landed();
  return copy.Close();
}

IoError FinishCutInPlace(FileSystem& files, const std::string& target, File& held, bool* finished) {
  *finished = false;
  FileIdentity wanted;
  if (IoError error = held.Identify(&wanted)) return error;
  const std::string directory = DirectoryOf(target);
  std::vector<std::string> names;
  {
    // Where the directory cannot be listed, no marker can be found either.
    const KeepFailureNote keep;
    if (files.ListDirectory(directory, &names) != kIoOk) return kIoOk;
  }
  for (const std::string& name : names) {
    if (!IsMarkerName(name)) continue;
    if (IoError error = FinishOne(files, directory + name, target, wanted, finished)) return error;
  }
  return kIoOk;
}

}  // namespace btq
