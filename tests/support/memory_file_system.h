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
// one device, and the current directory is fixed. A name leads to a file of its own number, as
// an inode, with its bytes and a count of its changes, for its identity: an open file keeps its
// file through a rename or a removal of its name, and a file renamed over it. A lock is held by
// one open file until it is closed. Reads may be cut into short pieces, as a system may deliver
// them, so that a reader's handling of its buffer's edges is exercised.
class MemoryFileSystem final : public FileSystem {
 public:
  explicit MemoryFileSystem(std::string current_dir = "/mem") : current_dir_(current_dir) {}

  // At most this many bytes come back from one Read (0: as many as asked).
  void SetReadPiece(std::size_t bytes) { read_piece_ = bytes; }

  // Gives the file of that name these bytes, as a program writing it in place would; a missing
  // one is made.
  void Put(const std::string& path, std::string bytes) {
    Node& node = nodes_[NumberOf(path)];
    node.bytes = std::move(bytes);
    ++node.changes;
  }
  bool Has(const std::string& path) const { return names_.count(path) != 0; }
  const std::string& Get(const std::string& path) const { return nodes_.at(names_.at(path)).bytes; }
  std::size_t OpenCount() const { return open_.size(); }
  std::size_t FileCount() const { return names_.size(); }

  IoError OpenRead(const std::string& path, std::unique_ptr<File>* file) override {
    return Open(path, false, file);
  }
  IoError Create(const std::string& path, CreateMode mode, std::unique_ptr<File>* file) override {
    const bool exclusive =
        mode == CreateMode::kExclusive || mode == CreateMode::kExclusiveOwnerOnly;
    if (exclusive && Has(path)) return kAccessDenied;
    const bool existed = Has(path);
    if (mode == CreateMode::kOverwrite && !existed) return kFileNotFound;
    Node& node = nodes_[NumberOf(path)];
    if (mode != CreateMode::kOverwrite) node.bytes.clear();
    ++node.changes;
    return Open(path, true, file);
  }

  IoError Remove(const std::string& path) override {
    return names_.erase(path) != 0 ? kIoOk : kFileNotFound;
  }
  IoError Rename(const std::string& from, const std::string& to) override {
    auto found = names_.find(from);
    if (found == names_.end()) return kFileNotFound;
    const std::uint64_t number = found->second;
    names_.erase(found);
    names_[to] = number;
    return kIoOk;
  }
  IoError Inspect(const std::string& path, FileInfo* info) override {
    if (!Has(path)) return kFileNotFound;
    *info = FileInfo{};
    return kIoOk;
  }
  IoError IdentifyName(const std::string& path, FileIdentity* identity) override {
    if (!Has(path)) return kFileNotFound;
    *identity = IdentityOf(names_.at(path));
    return kIoOk;
  }
  IoError ResolveLinks(const std::string& path, std::string* resolved) override {
    *resolved = path;
    return kIoOk;
  }
  // Without permissions or mounts, every directory takes new files.
  IoError CheckMayReplaceIn(const std::string&) override { return kIoOk; }
  // The files whose names are the directory's name, a "/" and no other "/", and once each, the
  // directories that hold the others.
  IoError ListDirectory(const std::string& directory, std::vector<std::string>* names) override {
    const std::string prefix = directory.ends_with('/') ? directory : directory + "/";
    names->clear();
    for (const auto& [path, number] : names_) {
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
  struct Node {
    std::string bytes;
    std::uint64_t changes = 0;
  };

  // An open file: the number of its file, and where it reads and writes.
  class OpenFile final : public File {
   public:
    OpenFile(MemoryFileSystem& files, const std::string& name, bool may_write)
        : File(name), files_(files), number_(files.names_.at(name)), writable_(may_write) {
      files_.open_.insert(this);
    }
    ~OpenFile() override {
      if (IsOpen()) Close();
    }

    IoError Read(void* buffer, std::size_t size, std::size_t* got) override {
      if (!open_) return kGeneralFailure;
      const std::string& bytes = Data().bytes;
      // Held in memory, so every position that can be read lies within size_t.
      const auto at = static_cast<std::size_t>(position_);
      std::size_t take = position_ < bytes.size() ? bytes.size() - at : 0;
      take = std::min(take, size);
      if (files_.read_piece_ != 0) take = std::min(take, files_.read_piece_);
      if (take > 0) std::memcpy(buffer, bytes.data() + at, take);
      position_ += take;
      *got = take;
      return kIoOk;
    }
    IoError Write(const void* data, std::size_t size) override {
      if (!open_ || !writable_) return kAccessDenied;
      Node& node = Data();
      const auto at = static_cast<std::size_t>(position_);
      if (node.bytes.size() < position_ + size) node.bytes.resize(at + size, '\0');
      node.bytes.replace(at, size, static_cast<const char*>(data), size);
      position_ += size;
      ++node.changes;
      return kIoOk;
    }
    IoError Seek(std::uint64_t offset) override {
      if (!open_) return kGeneralFailure;
      position_ = offset;
      return kIoOk;
    }
    IoError Size(std::uint64_t* size) override {
      if (!open_) return kGeneralFailure;
      *size = Data().bytes.size();
      return kIoOk;
    }
    IoError Truncate(std::uint64_t size) override {
      if (!open_ || !writable_) return kAccessDenied;
      Data().bytes.resize(static_cast<std::size_t>(size), '\0');
      ++Data().changes;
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
      auto [lock, taken] = files_.locks_.emplace(number_, this);
      *held_elsewhere = !taken && lock->second != this;
      return *held_elsewhere ? kAccessDenied : kIoOk;
    }
    IoError Identify(FileIdentity* identity) override {
      if (!open_) return kGeneralFailure;
      *identity = files_.IdentityOf(number_);
      return kIoOk;
    }

   private:
    Node& Data() { return files_.nodes_[number_]; }

    MemoryFileSystem& files_;
    std::uint64_t number_;
    std::uint64_t position_ = 0;
    bool writable_;
    bool open_ = true;
  };

  IoError Open(const std::string& path, bool writable, std::unique_ptr<File>* file) {
    if (!Has(path)) return kFileNotFound;
    *file = std::make_unique<OpenFile>(*this, path, writable);
    return kIoOk;
  }
  // The number of the file of that name, made if there is none.
  std::uint64_t NumberOf(const std::string& path) {
    auto [name, made] = names_.emplace(path, next_number_);
    if (made) ++next_number_;
    return name->second;
  }
  FileIdentity IdentityOf(std::uint64_t number) const {
    const Node& node = nodes_.at(number);
    FileIdentity identity;
    identity.device = 1;
    identity.inode = number;
    identity.size = node.bytes.size();
    identity.modified = static_cast<std::int64_t>(node.changes);
    for (const auto& [path, named] : names_) identity.links += named == number;
    identity.regular = true;
    return identity;
  }

  std::string current_dir_;
  std::map<std::string, std::uint64_t> names_;  // a name, the number of its file
  std::map<std::uint64_t, Node> nodes_;
  std::set<OpenFile*> open_;
  std::map<std::uint64_t, OpenFile*> locks_;  // file number, open file holding the lock
  std::uint64_t next_number_ = 1;
  std::size_t read_piece_ = 0;
};

}  // namespace btq::testing
