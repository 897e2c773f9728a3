#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/failure_note.h"
#include "files/file_system.h"
#include "files/linux_error.h"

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
// system's back end notes one: with the name the call was about, for a call on an open file the
// file's own name.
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
    kAllocate,  // room made on the disk for a file's new length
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
                                      "sync directory", "lock",   "allocate"};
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
      case Operation::kAllocate:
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
  // Whether room can be made for a file's new length, as the system allows (the default), or
  // not at all, as on a file system that cannot set room aside.
  void SetRoomMade(bool made) { room_made_ = made; }

  // Operations counted since FailAt (of the chosen kinds), and whether the failure happened.
  int count() const { return count_; }
  bool injected() const { return injected_; }
  // The error number the failure gave, once it happened.
  IoError injected_error() const { return injected_error_; }
  // Every operation since the file system was made, counted or not.
  const std::vector<Record>& log() const { return log_; }
  // The removes and renames, as "remove NAME" and "rename FROM TO".
  const std::vector<std::string>& name_changes() const { return name_changes_; }

  IoError OpenRead(const std::string& path, std::unique_ptr<File>* file) override {
    if (IoError error = Check(Operation::kOpen, path)) return error;
    return Opened(path, inner_.OpenRead(path, file), file);
  }
  IoError Create(const std::string& path, CreateMode mode, std::unique_ptr<File>* file) override {
    if (IoError error = Check(Operation::kCreate, path)) return error;
    return Opened(path, inner_.Create(path, mode, file), file);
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
  // Cannot fail: a directory that cannot be resolved is given back as it is.
  std::string ResolvedDirectory(const std::string& dir) override {
    return inner_.ResolvedDirectory(dir);
  }
  IoError CheckMayReplaceIn(const std::string& directory) override {
    if (IoError error = Check(Operation::kInspect, directory)) return error;
    return inner_.CheckMayReplaceIn(directory);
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
  // An open file of the inner file system, its operations logged with the name it was opened by
  // and failed on demand; an injected failure is noted with the file's name.
  class FaultyFile final : public File {
   public:
    FaultyFile(FaultyFileSystem& files, const std::string& path, std::unique_ptr<File> inner)
        : File(inner->name()), files_(files), path_(path), inner_(std::move(inner)) {}
    // A file let go while open is closed as the system closes it, counted as a close whose
    // failure nobody hears of.
    ~FaultyFile() override {
      if (!inner_->IsOpen()) return;
      const KeepFailureNote keep;
      static_cast<void>(Check(Operation::kClose));
    }

    void Renamed(std::string name) override {
      File::Renamed(name);
      inner_->Renamed(std::move(name));
    }
    IoError Read(void* buffer, std::size_t size, std::size_t* got) override {
      if (IoError error = Check(Operation::kRead)) return error;
      return inner_->Read(buffer, size, got);
    }
    IoError Write(const void* data, std::size_t size) override {
      ++files_.writes_;
      if (files_.fail_write_from_ > 0 && files_.writes_ >= files_.fail_write_from_) {
        return files_.write_error_;
      }
      if (IoError error = Check(Operation::kWrite)) {
        if (files_.torn_writes_ && size / 2 > 0) inner_->Write(data, size / 2);
        return error;
      }
      return inner_->Write(data, size);
    }
    IoError Seek(std::uint64_t offset) override {
      if (IoError error = Check(Operation::kSeek)) return error;
      return inner_->Seek(offset);
    }
    IoError Size(std::uint64_t* size) override {
      if (IoError error = Check(Operation::kInspect)) return error;
      return inner_->Size(size);
    }
    IoError Truncate(std::uint64_t size) override {
      if (IoError error = Check(Operation::kTruncate)) return error;
      return inner_->Truncate(size);
    }
    IoError Sync() override {
      if (files_.sync_error_ != kIoOk) return files_.sync_error_;
      if (IoError error = Check(Operation::kSync)) return error;
      return inner_->Sync();
    }
    // A hint that cannot fail, passed on and not counted.
    void StartWriteOut() override { inner_->StartWriteOut(); }
    IoError Close() override {
      if (IoError error = Check(Operation::kClose)) {
        inner_->Close();
        return error;
      }
      return inner_->Close();
    }
    bool IsOpen() const override { return inner_->IsOpen(); }
    IoError CopyAttributes(File& like) override {
      if (IoError error = Check(Operation::kCopyAttributes)) return error;
      return inner_->CopyAttributes(*static_cast<FaultyFile&>(like).inner_);
    }
    IoError Describe(FileInfo* info) override {
      if (IoError error = Check(Operation::kInspect)) return error;
      return inner_->Describe(info);
    }
    // An injected failure is one of the lock itself, never a lock held by another run.
    IoError Lock(bool* held_elsewhere) override {
      *held_elsewhere = false;
      if (IoError error = Check(Operation::kLock)) return error;
      return inner_->Lock(held_elsewhere);
    }
    IoError Identify(FileIdentity* identity) override {
      if (IoError error = Check(Operation::kInspect)) return error;
      return inner_->Identify(identity);
    }
    IoError Origin(FileOrigin* origin) override {
      if (IoError error = Check(Operation::kInspect)) return error;
      return inner_->Origin(origin);
    }
    IoError MakeRoom(std::uint64_t length, bool* made) override {
      *made = false;
      if (IoError error = Check(Operation::kAllocate)) return error;
      if (!files_.room_made_) return kIoOk;
      return inner_->MakeRoom(length, made);
    }

   private:
    IoError Check(Operation operation) { return files_.Check(operation, path_, name()); }

    FaultyFileSystem& files_;
    std::string path_;  // the name it was opened by, for the log
    std::unique_ptr<File> inner_;
  };

  // Logs and counts the operation; its error number if it is the one to fail, which is noted
  // with `noted_path` (the logged name unless given).
  IoError Check(Operation operation, const std::string& path) {
    return Check(operation, path, path);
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
  IoError Opened(const std::string& path, IoError error, std::unique_ptr<File>* file) {
    if (error == kIoOk) *file = std::make_unique<FaultyFile>(*this, path, std::move(*file));
    return error;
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
  bool room_made_ = true;
  int count_ = 0;
  bool injected_ = false;
  IoError injected_error_ = kIoOk;
  std::vector<Record> log_;
  int writes_ = 0;
  int fail_write_from_ = 0;
  IoError write_error_ = kIoOk;
  IoError sync_error_ = kIoOk;
  IoError rename_error_ = kIoOk;
  std::vector<std::string> name_changes_;
};

}  // namespace btq::testing
