#include "files/in_place.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "base/failure_note.h"
#include "files/own_copy.h"
#include "files/path.h"

namespace btq {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
// More than a marker's line can hold: what is longer is no marker.
constexpr std::size_t kMarkerRoom = 128;

// What a marker holds: the target, the copy's length and checksum. The target is named by its
// device and number, and by its birth and generation where its file system keeps them, as a
// number freed by a removed file is handed to the next new one. A marker of the earlier format
// names it by its device and number alone.
struct Marker {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t length = 0;
  std::uint32_t checksum = 0;
  std::optional<std::int64_t> born;
  std::optional<std::uint32_t> generation;
  bool earlier_format = false;
};

// One of the marker's last two words: the number, or "-" for one not known.
template <typename Number>
std::string WordOf(const std::optional<Number>& number) {
  return number ? std::to_string(*number) : "-";
}

std::string MarkerText(const Marker& marker) {
  char text[kMarkerRoom];
  std::snprintf(text, sizeof text, "%" PRIu64 " %" PRIu64 " %" PRIu64 " %08" PRIX32, marker.device,
                marker.inode, marker.length, marker.checksum);
  if (marker.earlier_format) return std::string(text) + "\n";
  return std::string(text) + " " + WordOf(marker.born) + " " + WordOf(marker.generation) + "\n";
}

// A word of the marker as its number: "-" for none, otherwise decimal digits that fit.
template <typename Number>
bool ReadWord(const char* word, std::optional<Number>* number) {
  if (std::strcmp(word, "-") == 0) {
    number->reset();
    return true;
  }
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(word, &end, 10);
  if (errno != 0 || end == word || *end != '\0') return false;
  if (value < static_cast<long long>(std::numeric_limits<Number>::min()) ||
      static_cast<unsigned long long>(value) >
          static_cast<unsigned long long>(std::numeric_limits<Number>::max())) {
    return false;
  }
  *number = static_cast<Number>(value);
  return true;
}

// Only the exact text MarkerText writes is a marker, in either format.
bool ParseMarker(const std::string& text, Marker* marker) {
  char born[kMarkerRoom] = "";
  char generation[kMarkerRoom] = "";
  const int words = std::sscanf(
      text.c_str(), "%" SCNu64 " %" SCNu64 " %" SCNu64 " %8" SCNx32 " %95s %95s", &marker->device,
      &marker->inode, &marker->length, &marker->checksum, born, generation);
  if (words == 4) {
    marker->earlier_format = true;
  } else if (words != 6 || !ReadWord(born, &marker->born) ||
             !ReadWord(generation, &marker->generation)) {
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

// Reads `file` through from `offset` (its start unless given), giving each block to `use`.
template <typename Use>
IoError ReadThrough(File& file, Use use, std::uint64_t offset = 0) {
  if (IoError error = file.Seek(offset)) return error;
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
// Whether it did.
bool RemoveIfOurs(FileSystem& files, const std::string& path) {
  const KeepFailureNote keep;
  FileIdentity named;
  return files.IdentifyName(path, &named) == kIoOk && named.ours && files.Remove(path) == kIoOk;
}

// Whether a live run holds the copy `path` (it is locked elsewhere).
bool HeldElsewhere(FileSystem& files, const std::string& path) {
  const KeepFailureNote keep;
  std::unique_ptr<File> file;
  bool held_elsewhere = false;
  if (files.OpenRead(path, &file) == kIoOk) static_cast<void>(file->Lock(&held_elsewhere));
  return held_elsewhere;
}

// Whether anything has the name `path`.
bool FileThere(FileSystem& files, const std::string& path) {
  const KeepFailureNote keep;
  FileIdentity named;
  return files.IdentifyName(path, &named) != kFileNotFound;
}

// What the file a marker names is to the target.
enum class Named {
  kTarget,
  kOtherFile,    // another file altogether: its own, not the target's to act on
  kEarlierFile,  // an earlier file of the target's number, removed since
};

// Which file the marker names; the target is `wanted`, of `origin`. The birth and generation
// that the two both tell decide, whatever the device's number, which a file system mounted anew
// may give afresh; where they tell neither, the device and the number must be the target's, as
// for a marker of the earlier format, which names the device and the number alone.
Named WhichFileIsNamed(const Marker& marker, const FileIdentity& wanted, const FileOrigin& origin) {
  if (marker.inode != wanted.inode) return Named::kOtherFile;
  bool told = false;
  bool differs = false;
  if (marker.born && origin.born) {
    told = true;
    differs = *marker.born != *origin.born;
  }
  if (marker.generation && origin.generation) {
    told = true;
    differs = differs || *marker.generation != *origin.generation;
  }
  if (told) return differs ? Named::kEarlierFile : Named::kTarget;
  return marker.device == wanted.device ? Named::kTarget : Named::kOtherFile;
}

// The marker `marker_path` and its copy `copy_path` are left over from a replace of an earlier
// file of the target's number: nothing of them goes over the target, and they are removed where
// they are this user's and no live run holds the copy. What was done goes to `notes`.
void RemoveEarlierFilesMarker(FileSystem& files, const std::string& marker_path,
                              const std::string& copy_path, std::vector<std::string>* notes) {
  const bool copy_gone = !HeldElsewhere(files, copy_path) &&
                         (RemoveIfOurs(files, copy_path) || !FileThere(files, copy_path));
  const bool removed = copy_gone && RemoveIfOurs(files, marker_path);
  notes->push_back(NamedPath(marker_path) +
                   ": left by a cut replace of an earlier file of the list's number, not this "
                   "list; not finished" +
                   (removed ? ", and removed with its copy" : ", and left there"));
}

// Finishes the replace that the marker `marker_path` stands for, if it is one of `target`'s.
IoError FinishOne(FileSystem& files, const std::string& marker_path, const std::string& target,
                  const FileIdentity& wanted, const FileOrigin& origin, bool* finished,
                  std::vector<std::string>* notes) {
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
  if (!ParseMarker(text, &marker)) return kIoOk;
  switch (WhichFileIsNamed(marker, wanted, origin)) {
    case Named::kOtherFile:
      return kIoOk;
    case Named::kEarlierFile:
      RemoveEarlierFilesMarker(files, marker_path, copy_path, notes);
      return kIoOk;
    case Named::kTarget:
      break;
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

// Removes the marker of a landing that changed nothing of the target, and makes that durable.
IoError RemoveMarker(FileSystem& files, const std::string& path) {
  if (IoError error = files.Remove(path)) return error;
  return files.SyncDirectory(DirectoryOf(path));
}

// Where no room could be set aside past the target's end, the part of the copy that lies there
// is written first: a full disk, a quota or the file-size limit then stops the landing before any
// byte of the target is overwritten. Such a failure cuts the target back to `old_size`, syncs it
// and takes the marker away again; `*changed` tells whether the target may be left other than it
// was. `to` is left at its start.
IoError WritePastTheEnd(FileSystem& files, File& from, File& to, std::uint64_t old_size,
                        const std::string& marker_path, bool* changed) {
  *changed = false;
  IoError error = to.Seek(old_size);
  if (error == kIoOk) {
    error = ReadThrough(
        from, [&](const char* data, std::size_t size) { return to.Write(data, size); }, old_size);
  }
  if (error == kIoOk) error = to.Seek(0);
  if (error == kIoOk) return kIoOk;
  const KeepFailureNote keep;
  *changed = to.Truncate(old_size) != kIoOk || to.Sync() != kIoOk ||
             RemoveMarker(files, marker_path) != kIoOk;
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
  FileOrigin origin;
  if (IoError error = held.Identify(&wanted)) return error;
  if (IoError error = held.Origin(&origin)) return error;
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
  marker.born = origin.born;
  marker.generation = origin.generation;
  if (IoError error = Measure(*reader, &marker.length, &marker.checksum)) return error;

  // Opened before the marker is made, so that a list the run may not write is left with none,
  // and given the room for the copy's bytes, so that a full disk stops the run the same way.
  std::unique_ptr<File> to;
  if (IoError error = OpenOver(files, target, wanted, &to)) return error;
  std::uint64_t old_size = 0;
  bool room = false;
  if (IoError error = to->Size(&old_size)) return error;
  if (IoError error = to->MakeRoom(marker.length, &room)) return error;
  const std::string marker_path = MarkerNameOf(copy.name());
  if (IoError error = WriteMarker(files, marker_path, marker)) return error;

  if (!room && marker.length > old_size) {
    if (IoError error = WritePastTheEnd(files, *reader, *to, old_size, marker_path, begun)) {
      return error;
    }
  }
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

IoError FinishCutInPlace(FileSystem& files, const std::string& target, File& held, bool* finished,
                         std::vector<std::string>* notes) {
  *finished = false;
  FileIdentity wanted;
  FileOrigin origin;
  if (IoError error = held.Identify(&wanted)) return error;
  if (IoError error = held.Origin(&origin)) return error;
  const std::string directory = DirectoryOf(target);
  std::vector<std::string> names;
  {
    // Where the directory cannot be listed, no marker can be found either.
    const KeepFailureNote keep;
    if (files.ListDirectory(directory, &names) != kIoOk) return kIoOk;
  }
  for (const std::string& name : names) {
    if (!IsMarkerName(name)) continue;
    if (IoError error =
            FinishOne(files, directory + name, target, wanted, origin, finished, notes)) {
      return error;
    }
  }
  return kIoOk;
}

}  // namespace btq
