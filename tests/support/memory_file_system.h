#pragma once

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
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

  IoError OpenRead(const std::string& path, std::unique_ptr<File>* file) override {
    return Open(path, false, file);
  }
  IoError Create(const std::string& path, CreateMode mode, std::unique_ptr<File>* file) override {
    const bool exclusive =
        mode == CreateMode::kExclusive || mode == CreateMode::kExclusiveOwnerOnly;
    if (exclusive && Has(path)) return kAccessDenied;
    if (mode != CreateMode::kKeepNoFollow || !Has(path)) files_[path].clear();
    Changed(path);
    return Open(path, true, file);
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
    for (OpenFile* open : open_) {
      if (open->path == from) open->path = to;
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
  // An open file: its name in the map (which follows a rename), its number, which stays with it
  // through renames, and where it reads and writes.
  class OpenFile final : public File {
   public:
    OpenFile(MemoryFileSystem& files, const std::string& name, bool may_write)
        : File(name), files_(files), path(name), number(files.numbers_[name]), writable(may_write) {
      files_.open_.insert(this);
    }
    ~OpenFile() override {
      if (IsOpen()) Close();
    }

    IoError Read(void* buffer, std::size_t size, std::size_t* got) override {
      if (!open_) return kGeneralFailure;
      const std::string& bytes = files_.files_[path];
      std::size_t take = position < bytes.size() ? bytes.size() - position : 0;
      take = std::min(take, size);
      if (files_.read_piece_ != 0) take = std::min(take, files_.read_piece_);
      if (take > 0) std::memcpy(buffer, bytes.data() + position, take);
      position += take;
      *got = take;
      return kIoOk;
    }
    IoError Write(const void* data, std::size_t size) override {
      if (!open_ || !writable) return kAccessDenied;
      std::string& bytes = files_.files_[path];
      if (bytes.size() < position + size) bytes.resize(position + size, '\0');
      bytes.replace(position, size, static_cast<const char*>(data), size);
      position += size;
      files_.Changed(path);
      return kIoOk;
    }
    IoError Seek(std::uint64_t offset) override {
      if (!open_) return kGeneralFailure;
      position = offset;
      return kIoOk;
    }
    IoError Size(std::uint64_t* size) override {
      if (!open_) return kGeneralFailure;
      *size = files_.files_[path].size();
      return kIoOk;
    }
    IoError Truncate(std::uint64_t size) override {
      if (!open_ || !writable) return kAccessDenied;
      files_.files_[path].resize(size, '\0');
      files_.Changed(path);
      return kIoOk;
    }
    IoError Sync() override { return open_ ? kIoOk : kGeneralFailure; }
    IoError Close() override {
      if (!open_) return kGeneralFailure;
      open_ = false;
      files_.open_.erase(this);
      for (auto lock = files_.locks_.begin(); lock != files_.locks_.end();) {
        lock = lock->second == this ? files_.locks_.erase(lock) : std::next(lock);
      }
      return kIoOk;
    }
    bool IsOpen() const override { return open_; }
    IoError CopyAttributes(File& like) override {
      return open_ && like.IsOpen() ? kIoOk : kGeneralFailure;
    }
    IoError Describe(FileInfo* info) override {
      if (!open_) return kGeneralFailure;
      *info = FileInfo{};
      return kIoOk;
    }
    IoError Lock(bool* held_elsewhere) override {
      *held_elsewhere = false;
      if (!open_) return kGeneralFailure;
      auto [lock, taken] = files_.locks_.emplace(number, this);
      *held_elsewhere = !taken && lock->second != this;
      return *held_elsewhere ? kAccessDenied : kIoOk;
    }
    IoError Identify(FileIdentity* identity) override {
      if (!open_) return kGeneralFailure;
      *identity = files_.IdentityOf(number, files_.files_.count(path) ? path : "");
      return kIoOk;
    }

   private:
    friend class MemoryFileSystem;
    MemoryFileSystem& files_;
    std::string path;
    std::uint64_t number = 0;
    std::uint64_t position = 0;
    bool writable = false;
    bool open_ = true;
  };

  IoError Open(const std::string& path, bool writable, std::unique_ptr<File>* file) {
    if (!Has(path)) return kFileNotFound;
    *file = std::make_unique<OpenFile>(*this, path, writable);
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
  std::string current_dir_;
  std::map<std::string, std::string> files_;
  std::set<OpenFile*> open_;
  std::map<std::string, std::uint64_t> numbers_;
  std::map<std::string, std::uint64_t> changes_;
  std::map<std::uint64_t, OpenFile*> locks_;  // file number, open file holding the lock
  std::uint64_t next_number_ = 1;
  std::size_t read_piece_ = 0;
};

}  // namespace btq::testing
