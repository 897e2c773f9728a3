#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/file_system.h"

namespace btq::testing {

// The real file services with failures on demand, and a log of the calls that change names on
// the disk ("remove NAME", "rename FROM TO"), so that a test can see in what order a command
// replaced a file.
class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& real) : real_(real) {}

  // The `number`-th write from now on (1 is the next one) and every later one fail with `error`.
  void FailWritesFrom(int number, IoError error) {
    fail_write_from_ = writes_ + number;
    write_error_ = error;
  }
  void FailSyncs(IoError error) { sync_error_ = error; }
  // The next rename fails with `error` and does nothing.
  void FailNextRename(IoError error) { rename_error_ = error; }

  const std::vector<std::string>& name_changes() const { return name_changes_; }

  IoError OpenRead(const std::string& path, FileHandle* file) override {
    return real_.OpenRead(path, file);
  }
  IoError Create(const std::string& path, CreateMode mode, FileHandle* file) override {
    return real_.Create(path, mode, file);
  }
  IoError OpenWrite(const std::string& path, FileHandle* file) override {
    return real_.OpenWrite(path, file);
  }
  IoError Read(FileHandle file, void* buffer, std::size_t size, std::size_t* got) override {
    return real_.Read(file, buffer, size, got);
  }
  IoError Write(FileHandle file, const void* data, std::size_t size) override {
    ++writes_;
    if (fail_write_from_ > 0 && writes_ >= fail_write_from_) return write_error_;
    return real_.Write(file, data, size);
  }
  IoError Seek(FileHandle file, std::uint64_t offset) override { return real_.Seek(file, offset); }
  IoError Size(FileHandle file, std::uint64_t* size) override { return real_.Size(file, size); }
  IoError Truncate(FileHandle file, std::uint64_t size) override {
    return real_.Truncate(file, size);
  }
  IoError Sync(FileHandle file) override {
    return sync_error_ != kIoOk ? sync_error_ : real_.Sync(file);
  }
  IoError Close(FileHandle file) override { return real_.Close(file); }
  IoError CopyAttributes(FileHandle file, const FileInfo& like) override {
    return real_.CopyAttributes(file, like);
  }
  IoError Remove(const std::string& path) override {
    name_changes_.push_back("remove " + path);
    return real_.Remove(path);
  }
  IoError Rename(const std::string& from, const std::string& to) override {
    name_changes_.push_back("rename " + from + " " + to);
    if (rename_error_ != kIoOk) {
      const IoError error = rename_error_;
      rename_error_ = kIoOk;
      return error;
    }
    return real_.Rename(from, to);
  }
  IoError Inspect(const std::string& path, FileInfo* info) override {
    return real_.Inspect(path, info);
  }
  IoError SyncDirectory(const std::string& directory) override {
    return real_.SyncDirectory(directory);
  }
  std::string CurrentDir() override { return real_.CurrentDir(); }

 private:
  FileSystem& real_;
  int writes_ = 0;
  int fail_write_from_ = 0;
  IoError write_error_ = kIoOk;
  IoError sync_error_ = kIoOk;
  IoError rename_error_ = kIoOk;
  std::vector<std::string> name_changes_;
};

}  // namespace btq::testing
