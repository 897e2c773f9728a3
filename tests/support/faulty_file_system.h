#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/failure_note.h"
#include "files/file_system.h"
#include "files/posix_error.h"

namespace btq::testing {

// A file system that hands every operation on to another one (the real one unless told
// otherwise), counts them, and fails one chosen operation with a chosen error number, as a full
// disk, a read-only mount or a failing device would. Every operation is logged with the name it
// was about, so that a sweep can first count the operations of a command and then fail each of
// them in turn. Standing failures can be set as well: every write from the N-th on, every sync,
// the next rename. The calls that change names on the disk are also logged as "remove NAME" and
// "rename FROM TO", so that a test can see in what order a command replaced a file.
//
// A failed operation has no effect, except where the system's own failure has one: a failed
// write stores the first half of its bytes first (a full disk takes what fits), unless that is
// switched off, and a failed close still closes the file. An injected failure is noted as the
// system's back end notes one: with the name for a call by name, without it for a call on an
// open file, which the caller names.
class FaultyFileSystem final : public FileSystem {
 public:
  enum class Operation {
    kOpen,  // for reading, or for writing an existing file
    kCreate,
    kRead,
    kWrite,
    kSync,
    kClose,
    kRename,
    kUnlink,
    kTruncate,
    kSeek,
    kInspect,  // the state or identity of a file by its name or of an open file, a link read,
               // a directory listed
    kCopyAttributes,
    kSyncDirectory,
    kLock,
  };

  struct Record {
    Operation operation;
    std::string path;  // the file's name, for an open file the name it was opened by
  };

  explicit FaultyFileSystem(FileSystem& inner = SystemFileSystem()) : inner_(inner) {}

  static const char* NameOf(Operation operation) {
    constexpr const char* kNames[] = {"open",           "create", "read",    "write",
                                      "sync",           "close",  "rename",  "unlink",
                                      "truncate",       "seek",   "inspect", "copy attributes",
                                      "sync directory", "lock"};
    return kNames[static_cast<int>(operation)];
  }

  // The error number that the system's failure `errno_value` gives for `operation`, by the
  // program's own table (an EIO is a write fault for a write, a read fault for a read).
  static IoError FromErrno(int errno_value, Operation operation, const std::string& path = "") {
    FileOperation kind = FileOperation::kOther;
    switch (operation) {
      case Operation::kRead:
        kind = FileOperation::kRead;
        break;
      case Operation::kWrite:
      case Operation::kSync:
      case Operation::kClose:
      case Operation::kTruncate:
      case Operation::kSyncDirectory:
        kind = FileOperation::kWrite;
        break;
      default:
        break;
    }
    return ErrorNumberFromErrno(errno_value, kind, path);
  }

  // Fails the `n`-th operation counted from now (1: the very next one) with `error`; with
  // `only`, just operations of those kinds are counted. 0 fails nothing, and only counts.
  void FailAt(int n, IoError error, std::initializer_list<Operation> only = {}) {
    fail_at_ = n;
    error_ = error;
    errno_value_ = 0;
    only_ = only;
    count_ = 0;
    injected_ = false;
  }
  // Likewise, with the error number that the system's `errno_value` gives for the operation hit.
  void FailAtWithErrno(int n, int errno_value, std::initializer_list<Operation> only = {}) {
    FailAt(n, kIoOk, only);
    errno_value_ = errno_value;
  }
  // The `number`-th write from now on (1 is the next one) and every later one fail with `error`,
  // storing nothing.
  void FailWritesFrom(int number, IoError error) {
    fail_write_from_ = writes_ + number;
    write_error_ = error;
  }
  // Every sync fails with `error`.
  void FailSyncs(IoError error) { sync_error_ = error; }
  // The next rename fails with `error` and does nothing.
  void FailNextRename(IoError error) { rename_error_ = error; }

  // Runs `action` just before the `n`-th operation of kind `operation` from now (1: the next
  // one), once: another program's doing at that moment, such as a rename over a file just opened.
  void DoBefore(Operation operation, int n, std::function<void()> action) {
    actions_.push_back({operation, n, std::move(action)});
  }

  // Whether a failed write stores half of its bytes first (the default).
  void SetTornWrites(bool torn) { torn_writes_ = torn; }

  // Operations counted since FailAt (of the chosen kinds), and whether the failure happened.
  int count() const { return count_; }
  bool injected() const { return injected_; }
  // The error number the failure gave, once it happened.
  IoError injected_error() const { return injected_error_; }
  // Every operation since the file system was made, counted or not.
  const std::vector<Record>& log() const { return log_; }
  // The removes and renames, as "remove NAME" and "rename FROM TO".
  const std::vector<std::string>& name_changes() const { return name_changes_; }

  IoError OpenRead(const std::string& path, FileHandle* file) override {
    if (IoError error = Check(Operation::kOpen, path)) return error;
    return Opened(path, inner_.OpenRead(path, file), file);
  }
  IoError Create(const std::string& path, CreateMode mode, FileHandle* file) override {
    if (IoError error = Check(Operation::kCreate, path)) return error;
    return Opened(path, inner_.Create(path, mode, file), file);
  }
  IoError Read(FileHandle file, void* buffer, std::size_t size, std::size_t* got) override {
    if (IoError error = Check(Operation::kRead, PathOf(file), kOnOpenFile)) return error;
    return inner_.Read(file, buffer, size, got);
  }
  IoError Write(FileHandle file, const void* data, std::size_t size) override {
    ++writes_;
    if (fail_write_from_ > 0 && writes_ >= fail_write_from_) return write_error_;
    if (IoError error = Check(Operation::kWrite, PathOf(file), kOnOpenFile)) {
      if (torn_writes_ && size / 2 > 0) inner_.Write(file, data, size / 2);
      return error;
    }
    return inner_.Write(file, data, size);
  }
  IoError Seek(FileHandle file, std::uint64_t offset) override {
    if (IoError error = Check(Operation::kSeek, PathOf(file), kOnOpenFile)) return error;
    return inner_.Seek(file, offset);
  }
  IoError Size(FileHandle file, std::uint64_t* size) override {
    if (IoError error = Check(Operation::kInspect, PathOf(file), kOnOpenFile)) return error;
    return inner_.Size(file, size);
  }
  IoError Truncate(FileHandle file, std::uint64_t size) override {
    if (IoError error = Check(Operation::kTruncate, PathOf(file), kOnOpenFile)) return error;
    return inner_.Truncate(file, size);
  }
  IoError Sync(FileHandle file) override {
    if (sync_error_ != kIoOk) return sync_error_;
    if (IoError error = Check(Operation::kSync, PathOf(file), kOnOpenFile)) return error;
    return inner_.Sync(file);
  }
  // A hint that cannot fail, passed on and not counted.
  void StartWriteOut(FileHandle file) override { inner_.StartWriteOut(file); }

  IoError Close(FileHandle file) override {
    const std::string path = PathOf(file);
    open_names_.erase(file.value);
    if (IoError error = Check(Operation::kClose, path, kOnOpenFile)) {
      inner_.Close(file);
      return error;
    }
    return inner_.Close(file);
  }
  IoError CopyAttributes(FileHandle file, FileHandle like) override {
    if (IoError error = Check(Operation::kCopyAttributes, PathOf(file), kOnOpenFile)) return error;
    return inner_.CopyAttributes(file, like);
  }
  IoError Describe(FileHandle file, FileInfo* info) override {
    if (IoError error = Check(Operation::kInspect, PathOf(file), kOnOpenFile)) return error;
    return inner_.Describe(file, info);
  }
  // An injected failure is one of the lock itself, never a lock held by another run.
  IoError Lock(FileHandle file, bool* held_elsewhere) override {
    *held_elsewhere = false;
    if (IoError error = Check(Operation::kLock, PathOf(file), kOnOpenFile)) return error;
    return inner_.Lock(file, held_elsewhere);
  }
  IoError Identify(FileHandle file, FileIdentity* identity) override {
    if (IoError error = Check(Operation::kInspect, PathOf(file), kOnOpenFile)) return error;
    return inner_.Identify(file, identity);
  }
  IoError Remove(const std::string& path) override {
    name_changes_.push_back("remove " + path);
    if (IoError error = Check(Operation::kUnlink, path)) return error;
    return inner_.Remove(path);
  }
  IoError Rename(const std::string& from, const std::string& to) override {
    name_changes_.push_back("rename " + from + " " + to);
    if (rename_error_ != kIoOk) {
      const IoError error = rename_error_;
      rename_error_ = kIoOk;
      return error;
    }
    if (IoError error = Check(Operation::kRename, from + " -> " + to, to)) return error;
    return inner_.Rename(from, to);
  }
  IoError Inspect(const std::string& path, FileInfo* info) override {
    if (IoError error = Check(Operation::kInspect, path)) return error;
    return inner_.Inspect(path, info);
  }
  IoError IdentifyName(const std::string& path, FileIdentity* identity) override {
    if (IoError error = Check(Operation::kInspect, path)) return error;
    return inner_.IdentifyName(path, identity);
  }
  IoError ResolveLinks(const std::string& path, std::string* resolved) override {
    if (IoError error = Check(Operation::kInspect, path)) return error;
    return inner_.ResolveLinks(path, resolved);
  }
  IoError ListDirectory(const std::string& directory, std::vector<std::string>* names) override {
    if (IoError error = Check(Operation::kInspect, directory)) return error;
    return inner_.ListDirectory(directory, names);
  }
  IoError SyncDirectory(const std::string& directory) override {
    if (IoError error = Check(Operation::kSyncDirectory, directory)) return error;
    return inner_.SyncDirectory(directory);
  }
  std::optional<std::string> CurrentDir() override { return inner_.CurrentDir(); }
  IoError ChangeDir(const std::string& directory) override { return inner_.ChangeDir(directory); }

 private:
  // What an injected failure names, where it is not the logged name.
  static constexpr const char* kOnOpenFile = "";

  // Logs and counts the operation; its error number if it is the one to fail, which is noted
  // with `noted_path` (the logged name unless given).
  IoError Check(Operation operation, const std::string& path, const char* noted_path = nullptr) {
    return Check(operation, path, noted_path != nullptr ? std::string(noted_path) : path);
  }
  IoError Check(Operation operation, const std::string& path, const std::string& noted_path) {
    log_.push_back({operation, path});
    for (Action& action : actions_) {
      if (action.operation == operation && --action.n == 0) action.run();
    }
    if (!only_.empty() && only_.count(operation) == 0) return kIoOk;
    ++count_;
    if (injected_ || count_ != fail_at_) return kIoOk;
    injected_ = true;
    injected_error_ = errno_value_ != 0 ? FromErrno(errno_value_, operation, path) : error_;
    return NoteFailure(injected_error_, noted_path,
                       errno_value_ != 0 ? CauseOfErrno(errno_value_) : CauseOfError(error_));
  }
  IoError Opened(const std::string& path, IoError error, FileHandle* file) {
    if (error == kIoOk) open_names_[file->value] = path;
    return error;
  }
  std::string PathOf(FileHandle file) const {
    auto found = open_names_.find(file.value);
    return found == open_names_.end() ? "?" : found->second;
  }

  struct Action {
    Operation operation;
    int n;  // operations of that kind still to come before it runs
    std::function<void()> run;
  };

  FileSystem& inner_;
  std::vector<Action> actions_;
  int fail_at_ = 0;
  IoError error_ = kIoOk;
  int errno_value_ = 0;
  std::set<Operation> only_;
  bool torn_writes_ = true;
  int count_ = 0;
  bool injected_ = false;
  IoError injected_error_ = kIoOk;
  std::vector<Record> log_;
  std::map<std::intptr_t, std::string> open_names_;
  int writes_ = 0;
  int fail_write_from_ = 0;
  IoError write_error_ = kIoOk;
  IoError sync_error_ = kIoOk;
  IoError rename_error_ = kIoOk;
  std::vector<std::string> name_changes_;
};

}  // namespace btq::testing
