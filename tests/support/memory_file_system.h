#pragma once

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "files/file_system.h"

namespace btq::testing {

// Files held in memory, for tests and fuzz targets that would otherwise touch the disk on every
// run. Names are plain keys: there are no directories, links or permissions, every file lies on
// one device, and the current directory is fixed. Each file has a number of its own and a count
// of its changes, for its identity; a lock is held by one open file until it is closed. Reads may
// be cut into short pieces, as a system may deliver them, so that a reader's handling of its
// buffer's edges is exercised.
class MemoryFileSystem final : public FileSystem {
 public:
  explicit MemoryFileSystem(std::string current_dir = "/mem") : current_dir_(current_dir) {}

  // At most this many bytes come back from one Read (0: as many as asked).
  void SetReadPiece(std::size_t bytes) { read_piece_ = bytes; }

  void Put(const std::string& path, std::string bytes) {
    files_[path] = std::move(bytes);
    Changed(path);
  }
  bool Has(const std::string& path) const { return files_.count(path) != 0; }
  const std::string& Get(const std::string& path) const { return files_.at(path); }
  std::size_t OpenCount() const { return open_.size(); }
  std::size_t FileCount() const { return files_.size(); }

  IoError OpenRead(const std::string& path, FileHandle* file) override {
    return Open(path, false, file);
  }
  IoError Create(const std::string& path, CreateMode mode, FileHandle* file) override {
    const bool exclusive =
        mode == CreateMode::kExclusive || mode == CreateMode::kExclusiveOwnerOnly;
    if (exclusive && Has(path)) return kAccessDenied;
    if (mode != CreateMode::kKeepNoFollow || !Has(path)) files_[path].clear();
    Changed(path);
    return Open(path, true, file);
  }

  IoError Read(FileHandle file, void* buffer, std::size_t size, std::size_t* got) override {
    OpenFile* open = Find(file);
    if (open == nullptr) return kGeneralFailure;
    const std::string& bytes = files_[open->path];
    // Held in memory, so every position that can be read lies within size_t.
    const auto position = static_cast<std::size_t>(open->position);
    std::size_t take = open->position < bytes.size() ? bytes.size() - position : 0;
    take = std::min(take, size);
    if (read_piece_ != 0) take = std::min(take, read_piece_);
    if (take > 0) std::memcpy(buffer, bytes.data() + position, take);
    open->position += take;
    *got = take;
    return kIoOk;
  }
  IoError Write(FileHandle file, const void* data, std::size_t size) override {
    OpenFile* open = Find(file);
    if (open == nullptr || !open->writable) return kAccessDenied;
    std::string& bytes = files_[open->path];
    const auto position = static_cast<std::size_t>(open->position);
    if (bytes.size() < open->position + size) bytes.resize(position + size, '\0');
    bytes.replace(position, size, static_cast<const char*>(data), size);
    open->position += size;
    Changed(open->path);
    return kIoOk;
  }
  IoError Seek(FileHandle file, std::uint64_t offset) override {
    OpenFile* open = Find(file);
    if (open == nullptr) return kGeneralFailure;
    open->position = offset;
    return kIoOk;
  }
  IoError Size(FileHandle file, std::uint64_t* size) override {
    OpenFile* open = Find(file);
    if (open == nullptr) return kGeneralFailure;
    *size = files_[open->path].size();
    return kIoOk;
  }
  IoError Truncate(FileHandle file, std::uint64_t size) override {
    OpenFile* open = Find(file);
    if (open == nullptr || !open->writable) return kAccessDenied;
    files_[open->path].resize(static_cast<std::size_t>(size), '\0');
    Changed(open->path);
    return kIoOk;
  }
  IoError Sync(FileHandle file) override { return Find(file) ? kIoOk : kGeneralFailure; }
  IoError Close(FileHandle file) override {
    for (auto lock = locks_.begin(); lock != locks_.end();) {
      lock = lock->second == file.value ? locks_.erase(lock) : std::next(lock);
    }
    return open_.erase(file.value) != 0 ? kIoOk : kGeneralFailure;
  }
  IoError CopyAttributes(FileHandle file, FileHandle like) override {
    return Find(file) && Find(like) ? kIoOk : kGeneralFailure;
  }
  IoError Describe(FileHandle file, FileInfo* info) override {
    if (!Find(file)) return kGeneralFailure;
    *info = FileInfo{};
    return kIoOk;
  }
  IoError Lock(FileHandle file, bool* held_elsewhere) override {
    *held_elsewhere = false;
    OpenFile* open = Find(file);
    if (open == nullptr) return kGeneralFailure;
    auto [lock, taken] = locks_.emplace(open->number, file.value);
    *held_elsewhere = !taken && lock->second != file.value;
    return *held_elsewhere ? kAccessDenied : kIoOk;
  }
  IoError Identify(FileHandle file, FileIdentity* identity) override {
    OpenFile* open = Find(file);
    if (open == nullptr) return kGeneralFailure;
    *identity = IdentityOf(open->number, files_.count(open->path) ? open->path : "");
    return kIoOk;
  }

  IoError Remove(const std::string& path) override {
    numbers_.erase(path);
    changes_.erase(path);
    return files_.erase(path) != 0 ? kIoOk : kFileNotFound;
  }
  IoError Rename(const std::string& from, const std::string& to) override {
    auto found = files_.find(from);
    if (found == files_.end()) return kFileNotFound;
    std::string bytes = std::move(found->second);
    files_.erase(found);
    files_[to] = std::move(bytes);
    numbers_[to] = numbers_[from];
    changes_[to] = changes_[from];
    numbers_.erase(from);
    changes_.erase(from);
    // Open files follow their data, as an open file on disk keeps its inode.
    for (auto& [handle, open] : open_) {
      if (open.path == from) open.path = to;
    }
    return kIoOk;
  }
  IoError Inspect(const std::string& path, FileInfo* info) override {
    if (!Has(path)) return kFileNotFound;
    *info = FileInfo{};
    return kIoOk;
  }
  IoError IdentifyName(const std::string& path, FileIdentity* identity) override {
    if (!Has(path)) return kFileNotFound;
    *identity = IdentityOf(numbers_[path], path);
    return kIoOk;
  }
  IoError ResolveLinks(const std::string& path, std::string* resolved) override {
    *resolved = path;
    return kIoOk;
  }
  // The files whose names are the directory's name, a "/" and no other "/", and once each, the
  // directories that hold the others.
  IoError ListDirectory(const std::string& directory, std::vector<std::string>* names) override {
    const std::string prefix = directory.ends_with('/') ? directory : directory + "/";
    names->clear();
    for (const auto& [path, bytes] : files_) {
      if (!path.starts_with(prefix)) continue;
      const std::string name =
          path.substr(prefix.size(), path.find('/', prefix.size()) - prefix.size());
      if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
    }
    return kIoOk;
  }
  IoError SyncDirectory(const std::string&) override { return kIoOk; }
  std::optional<std::string> CurrentDir() override { return current_dir_; }
  IoError ChangeDir(const std::string& directory) override {
    current_dir_ = directory;
    return kIoOk;
  }

 private:
  struct OpenFile {
    std::string path;
    std::uint64_t number = 0;  // the file's own number, which stays with it through renames
    std::uint64_t position = 0;
    bool writable = false;
  };

  IoError Open(const std::string& path, bool writable, FileHandle* file) {
    if (!Has(path)) return kFileNotFound;
    file->value = next_handle_++;
    open_[file->value] = OpenFile{path, numbers_[path], 0, writable};
    return kIoOk;
  }
  // A file given its bytes anew, or made, gets a number if it has none; every change counts.
  void Changed(const std::string& path) {
    if (numbers_.count(path) == 0) numbers_[path] = next_number_++;
    ++changes_[path];
  }
  FileIdentity IdentityOf(std::uint64_t number, const std::string& path) const {
    FileIdentity identity;
    identity.device = 1;
    identity.inode = number;
    identity.links = 1;
    identity.regular = true;
    if (!path.empty()) {
      identity.size = files_.at(path).size();
      identity.modified = static_cast<std::int64_t>(changes_.at(path));
    }
    return identity;
  }
  OpenFile* Find(FileHandle file) {
    auto found = open_.find(file.value);
    return found == open_.end() ? nullptr : &found->second;
  }

  std::string current_dir_;
  std::map<std::string, std::string> files_;
  std::map<std::intptr_t, OpenFile> open_;
  std::map<std::string, std::uint64_t> numbers_;
  std::map<std::string, std::uint64_t> changes_;
  std::map<std::uint64_t, std::intptr_t> locks_;  // file number, open file holding the lock
  std::intptr_t next_handle_ = 3;
  std::uint64_t next_number_ = 1;
  std::size_t read_piece_ = 0;
};

}  // namespace btq::testing
