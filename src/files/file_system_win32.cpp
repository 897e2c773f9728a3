#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <memory>
#include <string>
#include <vector>

#include "base/code_page_win32.h"
#include "base/failure_note.h"
#include "files/file_system.h"
#include "files/path.h"
#include "files/path_win32.h"
#include "files/win32_error.h"

namespace btq {

const char kDirSeparator = '\\';

namespace {

// The failure of the call just made, noted with its cause and the name it was about.
// The failure `code` of a call on `path`, noted.
IoError Win32Failure(DWORD code, const std::string& path) {
  return NoteFailure(ErrorNumberFromWin32(code), path, CauseOfWin32(code));
}

IoError LastError(const std::string& path = "") { return Win32Failure(GetLastError(), path); }

// A name as the system's calls take it, in UTF-16 from the program's code page. Bytes that are
// no text of that page make a name the system cannot take.
IoError SystemName(const std::string& path, std::wstring* name) {
  std::optional<std::wstring> wide = ToUtf16(path);
  if (!wide) return NoteFailure(kPathNotFound, path, "not a name in the console's code page");
  *name = std::move(*wide);
  return kIoOk;
}

// A name the system gave, in the program's code page; one the page cannot spell is noted, named
// as well as the page can, as a name the program cannot take.
IoError ProgramName(std::wstring_view name, std::string* spelt) {
  std::optional<std::string> in_page = FromUtf16(name);
  if (!in_page) {
    return NoteFailure(kPathNotFound, Described(name),
                       "code page " + std::to_string(ProgramCodePage()) + " cannot hold the name");
  }
  *spelt = std::move(*in_page);
  return kIoOk;
}

// The last part of a name, after its last separator.
std::wstring_view LastPart(std::wstring_view name) {
  const std::size_t separator = name.find_last_of(L"\\/");
  return separator == std::wstring_view::npos ? name : name.substr(separator + 1);
}

// Other programs may read, write, rename and delete the file while it is open, as on POSIX.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The attributes a replacement keeps from the file it replaces. Read-only is not among them:
// a read-only file is refused before it is replaced.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool RunsUnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The name of an open file as the system knows it, without the long form's prefix \\?\; a
// failure is noted with `path`.
IoError FinalName(HANDLE handle, const std::string& path, std::wstring* name) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n =
        GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return LastError(path);
    if (n < buffer.size()) {
      name->assign(buffer.data(), n);
      break;
    }
    buffer.resize(n + 1);
  }
  const std::wstring prefix = L"\\\\?\\";
  if (name->rfind(prefix, 0) == 0) name->erase(0, prefix.size());
  return kIoOk;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info, bool on_disk) {
  FileIdentity identity;
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // In 100-nanosecond steps; only equality matters.
  identity.modified = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  identity.links = info.nNumberOfLinks;
  identity.regular = on_disk && (info.dwFileAttributes &
                                 (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  return identity;
}

// A handle that is closed as it goes, without a report.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (is_valid()) CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  bool is_valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  HANDLE release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

class Win32File final : public File {
 public:
  Win32File(std::string name, HANDLE handle) : File(std::move(name)), handle_(handle) {}

  HANDLE handle() const { return handle_.get(); }

  IoError Read(void* buffer, std::size_t size, std::size_t* got) override {
    DWORD n = 0;
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!ReadFile(handle(), buffer, wanted, &n, nullptr)) {
      if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) {
        *got = 0;
        return kIoOk;
      }
      return Failed();
    }
    *got = n;
    return kIoOk;
  }

  IoError Write(const void* data, std::size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      DWORD n = 0;
      const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      if (!WriteFile(handle(), bytes, chunk, &n, nullptr)) return Failed();
      if (n == 0) return NoteFailure(kDiskWriteError, name(), "no space left");
      bytes += n;
      size -= n;
    }
    return kIoOk;
  }

  IoError Seek(std::uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle(), to, nullptr, FILE_BEGIN)) return Failed();
    return kIoOk;
  }

  IoError Size(std::uint64_t* size) override {
    LARGE_INTEGER got;
    if (!GetFileSizeEx(handle(), &got)) return Failed();
    *size = static_cast<std::uint64_t>(got.QuadPart);
    return kIoOk;
  }

  // Cuts the file at `size` and leaves the file position where it was, as ftruncate does.
  IoError Truncate(std::uint64_t size) override {
    LARGE_INTEGER zero{}, at{}, to{};
    if (!SetFilePointerEx(handle(), zero, &at, FILE_CURRENT)) return Failed();
    to.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(handle(), to, nullptr, FILE_BEGIN)) return Failed();
    if (!SetEndOfFile(handle())) return Failed();
    if (!SetFilePointerEx(handle(), at, nullptr, FILE_BEGIN)) return Failed();
    return kIoOk;
  }

  IoError Sync() override {
    if (!FlushFileBuffers(handle())) return Failed();
    return kIoOk;
  }

  IoError Close() override {
    if (!CloseHandle(handle_.release())) return Failed();
    return kIoOk;
  }

  bool IsOpen() const override { return handle_.is_valid(); }

  // The replacement keeps the access list, whether it is protected from what the directory
  // passes on, and the hidden, system and archive marks; the owner stays the one who made it, as
  // giving another needs a privilege.
  IoError CopyAttributes(File& like_file) override {
    const HANDLE like = static_cast<Win32File&>(like_file).handle();
    if (IoError error = CopyAccessList(like)) return error;
    BY_HANDLE_FILE_INFORMATION like_info;
    if (!GetFileInformationByHandle(like, &like_info)) return Failed();
    FILE_BASIC_INFO info{};  // zero times: left as they are
    info.FileAttributes = like_info.dwFileAttributes & kKeptAttributes;
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(handle(), FileBasicInfo, &info, sizeof info)) return Failed();
    return kIoOk;
  }

  IoError Describe(FileInfo* info) override {
    BY_HANDLE_FILE_INFORMATION data;
    if (!GetFileInformationByHandle(handle(), &data)) return Failed();
    info->read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    info->regular = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                    GetFileType(handle()) == FILE_TYPE_DISK;
    return kIoOk;
  }

  // A lock on one byte far beyond any data: Windows locks keep other handles from the bytes they
  // cover, and the list must stay readable and appendable by the game meanwhile.
  IoError Lock(bool* held_elsewhere) override {
    *held_elsewhere = false;
    OVERLAPPED far_away{};
    far_away.Offset = 0xFFFFFFFE;
    far_away.OffsetHigh = 0x7FFFFFFF;
    if (!LockFileEx(handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &far_away)) {
      *held_elsewhere = GetLastError() == ERROR_LOCK_VIOLATION;
      return Failed();
    }
    return kIoOk;
  }

  IoError Identify(FileIdentity* identity) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle(), &info)) return Failed();
    *identity = IdentityOf(info, GetFileType(handle()) == FILE_TYPE_DISK);
    return kIoOk;
  }

 private:
  // The failure of the call just made on the open file, noted with its name.
  IoError Failed() const { return Win32Failure(GetLastError(), name()); }

  // Gives the file the access list (DACL) of `like`. The entries `like` took from its directory
  // are taken from the copy's directory again, which is the same one. Wine keeps no access lists
  // on a POSIX file system: it makes one up from a file's permission bits and maps one that is
  // set back onto them loosely, wider than they were (0640 comes back as 0775); there the copy
  // keeps the permissions it was made with.
  IoError CopyAccessList(HANDLE like) const {
    if (RunsUnderWine()) return kIoOk;
    PACL access_list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = GetSecurityInfo(like, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &access_list, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) return Win32Failure(error, name());
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) {
      error = GetLastError();
    } else {
      const SECURITY_INFORMATION what =
          DACL_SECURITY_INFORMATION |
          ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                         : UNPROTECTED_DACL_SECURITY_INFORMATION);
      error =
          SetSecurityInfo(handle(), SE_FILE_OBJECT, what, nullptr, nullptr, access_list, nullptr);
    }
    LocalFree(descriptor);
    if (error == ERROR_SUCCESS) return kIoOk;
    return Win32Failure(error, name());
  }

  ScopedHandle handle_;  // INVALID_HANDLE_VALUE once closed
};

class Win32FileSystem final : public FileSystem {
 public:
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open: access denied, so that a
  // probe for a file does not take a directory for one. A device is refused as well.
  IoError OpenRead(const std::string& path, std::unique_ptr<File>* file) override {
    return Open(path, GENERIC_READ, OPEN_EXISTING, 0, file);
  }

  IoError Create(const std::string& path, CreateMode mode, std::unique_ptr<File>* file) override {
    switch (mode) {
      case CreateMode::kReplace:
        return Open(path, GENERIC_WRITE, CREATE_ALWAYS, 0, file);
      case CreateMode::kExclusive:
      case CreateMode::kExclusiveOwnerOnly:
        // A new file takes its directory's access list; a replacement is given the one of the
        // file it replaces (CopyAttributes) before anything is written to it.
        return Open(path, GENERIC_WRITE | WRITE_DAC, CREATE_NEW, 0, file);
      case CreateMode::kReplaceNoFollow:
      case CreateMode::kOverwrite:
        break;
    }
    // Opens the name itself rather than what a reparse point (a symbolic link or a junction)
    // leads to, and refuses it if it is one; otherwise empties it if asked to.
    std::wstring name;
    if (IoError error = SystemName(path, &name)) return error;
    std::unique_ptr<File> opened;
    if (IoError error = Open(path, name, GENERIC_READ | GENERIC_WRITE,
                             mode == CreateMode::kOverwrite ? OPEN_EXISTING : OPEN_ALWAYS,
                             FILE_FLAG_OPEN_REPARSE_POINT, &opened)) {
      return error;
    }
    const HANDLE handle = static_cast<Win32File&>(*opened).handle();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return LastError(path);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !NamedByItsOwnName(handle, name)) {
      return NoteFailure(kAccessDenied, path, "a link, which is not followed");
    }
    if (mode == CreateMode::kReplaceNoFollow && !SetEndOfFile(handle)) return LastError(path);
    *file = std::move(opened);
    return kIoOk;
  }

  IoError Remove(const std::string& path) override {
    std::wstring name;
    if (IoError error = SystemName(path, &name)) return error;
    if (!DeleteFileW(name.c_str())) return LastError(path);
    return kIoOk;
  }

  // Replaces `to` in one step. Across drives this fails with ERROR_NOT_SAME_DEVICE (17), and
  // the caller brings the file next to its target first, as on POSIX.
  IoError Rename(const std::string& from, const std::string& to) override {
    std::wstring from_name, to_name;
    if (IoError error = SystemName(from, &from_name)) return error;
    if (IoError error = SystemName(to, &to_name)) return error;
    if (MoveFileExW(from_name.c_str(), to_name.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return kIoOk;
    }
    // Taken at once: the look at the file below makes calls of its own.
    DWORD code = GetLastError();
    // A file that another program holds open, whatever it shares with others (its deletion
    // included, as indexers and virus scanners share it), may not be replaced, and the system
    // says access denied.
    if (code == ERROR_ACCESS_DENIED && HeldOpenElsewhere(to_name)) code = ERROR_SHARING_VIOLATION;
    return Win32Failure(code, to);
  }

  bool ReplacesOpenFiles() const override { return false; }

  IoError Inspect(const std::string& path, FileInfo* info) override {
    std::wstring name;
    if (IoError error = SystemName(path, &name)) return error;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) return LastError(path);
    info->read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    info->regular = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !IsDevice(name);
    return kIoOk;
  }

  IoError IdentifyName(const std::string& path, FileIdentity* identity) override {
    std::wstring name;
    if (IoError error = SystemName(path, &name)) return error;
    const ScopedHandle handle(
        CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.is_valid()) return LastError(path);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle.get(), &info)) return LastError(path);
    *identity = IdentityOf(info, GetFileType(handle.get()) == FILE_TYPE_DISK);
    // Wine opens a POSIX symbolic link as the file it leads to: a link all the same.
    if (!NamedByItsOwnName(handle.get(), name)) identity->regular = false;
    return kIoOk;
  }

  // The system follows the whole chain itself and names the file at its end. Wine shows a POSIX
  // symbolic link as no reparse point at all, but still names the file it leads to.
  IoError ResolveLinks(const std::string& path, std::string* resolved) override {
    *resolved = path;
    std::wstring name;
    if (SystemName(path, &name) != kIoOk) return kIoOk;  // reported by what is done with it
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return kIoOk;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    std::wstring final_name;
    {
      const ScopedHandle handle(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      // A link that leads nowhere, or round in a loop.
      if (!handle.is_valid()) {
        return link ? NoteFailure(kAccessDenied, path, "a link that leads nowhere") : kIoOk;
      }
      if (IoError error = FinalName(handle.get(), path, &final_name)) return error;
    }
    // The name itself, spelt another way, is kept as the user gave it.
    std::vector<wchar_t> full(MAX_PATH + 1);
    const DWORD n =
        GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    const bool same = n > 0 && n < full.size() && SameNameIgnoringCase(full.data(), final_name);
    if (!link && same) return kIoOk;
    // The file the link leads to, in the program's code page: one it cannot spell is a name the
    // program cannot take.
    return ProgramName(final_name, resolved);
  }

  // The directory opened for adding a file, which asks the system's access check for it without
  // making one, and its volume's flags. A name the system cannot take is reported by what is
  // done with it.
  IoError CheckMayReplaceIn(const std::string& directory) override {
    const std::string named = WithSeparator(directory);
    std::wstring name;
    if (SystemName(directory, &name) != kIoOk) return kIoOk;
    const ScopedHandle handle(CreateFileW(name.c_str(), FILE_ADD_FILE, kShareAll, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.is_valid()) {
      const DWORD code = GetLastError();
      if (code != ERROR_ACCESS_DENIED && code != ERROR_WRITE_PROTECT) return kIoOk;
      return Win32Failure(code, named);
    }
    DWORD flags = 0;
    if (GetVolumeInformationByHandleW(handle.get(), nullptr, 0, nullptr, nullptr, &flags, nullptr,
                                      0) &&
        (flags & FILE_READ_ONLY_VOLUME) != 0) {
      return Win32Failure(ERROR_WRITE_PROTECT, named);
    }
    return kIoOk;
  }

  // A name that the program's code page cannot spell is left out: no name the program looks for
  // is one.
  IoError ListDirectory(const std::string& directory, std::vector<std::string>* names) override {
    std::wstring pattern;
    if (IoError error = SystemName(WithSeparator(directory) + "*", &pattern)) return error;
    WIN32_FIND_DATAW found;
    const HANDLE first = FindFirstFileW(pattern.c_str(), &found);
    if (first == INVALID_HANDLE_VALUE) return LastError(directory);
    const std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> listing(first, FindClose);
    names->clear();
    do {
      const std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if (std::optional<std::string> spelt = FromUtf16(name)) names->push_back(std::move(*spelt));
    } while (FindNextFileW(listing.get(), &found));
    const DWORD ended = GetLastError();
    if (ended != ERROR_NO_MORE_FILES) {
      return Win32Failure(ended, directory);
    }
    return kIoOk;
  }

  // MOVEFILE_WRITE_THROUGH has already made the rename durable.
  IoError SyncDirectory(const std::string&) override { return kIoOk; }

  // As "C:\BBS\BTQ", with an upper-case drive letter, and "C:\" at the root.
  // A directory that the program's code page cannot spell, or with a part that the system would
  // trim, is one the system cannot tell: a command stops with path not found before it names a
  // file there.
  std::optional<std::string> CurrentDir() override {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
      const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
      if (n == 0) {
        LastError();
        return std::nullopt;
      }
      if (n < buffer.size()) break;
      buffer.resize(n + 1);
    }
    std::wstring directory = buffer.data();
    const bool drive = directory.size() >= 2 && directory[1] == L':';
    if (drive && directory[0] >= L'a' && directory[0] <= L'z') directory[0] -= L'a' - L'A';
    const std::size_t root = drive ? 3 : 1;
    while (directory.size() > root && directory.back() == L'\\') directory.pop_back();
    // Its files would be opened in another directory.
    if (std::optional<std::string> trimmed = TrimmedPartProblem(directory)) {
      NoteRefusal(kPathNotFound, Described(directory), *trimmed);
      return std::nullopt;
    }
    std::string spelt;
    if (ProgramName(directory, &spelt) != kIoOk) return std::nullopt;
    return spelt;
  }

  IoError ChangeDir(const std::string& directory) override {
    std::wstring name;
    if (IoError error = SystemName(directory, &name)) return error;
    if (SetCurrentDirectoryW(name.c_str())) return kIoOk;
    const IoError error = LastError(directory);
    // A directory that is not there is a missing path, as on DOS.
    if (error == kFileNotFound) return NoteFailure(kPathNotFound, directory, "no such directory");
    return error;
  }

 private:
  // Opens a file, and only a file on a disk: a device name ("CON", "NUL", a serial port) or a
  // pipe is refused like a directory.
  static IoError Open(const std::string& path, DWORD access, DWORD disposition, DWORD flags,
                      std::unique_ptr<File>* file) {
    std::wstring name;
    if (IoError error = SystemName(path, &name)) return error;
    return Open(path, name, access, disposition, flags, file);
  }

  // The same with the name as the system's calls take it, `name`, beside the name of the
  // program's own, `path`, which a failure is noted with.
  static IoError Open(const std::string& path, const std::wstring& name, DWORD access,
                      DWORD disposition, DWORD flags, std::unique_ptr<File>* file) {
    ScopedHandle handle(CreateFileW(name.c_str(), access, kShareAll, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL | flags, nullptr));
    if (!handle.is_valid()) {
      // A directory is refused as no regular file, not for a want of permission.
      const DWORD code = GetLastError();
      const DWORD attributes = GetFileAttributesW(name.c_str());
      if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return NoteFailure(kAccessDenied, path, "not a regular file");
      }
      SetLastError(code);
      return LastError(path);
    }
    if (GetFileType(handle.get()) != FILE_TYPE_DISK) {
      return NoteFailure(kAccessDenied, path, "not a regular file");
    }
    *file = std::make_unique<Win32File>(path, handle.release());
    return kIoOk;
  }

  // Whether the open file's own name ends in the name it was opened by. Wine opens a POSIX
  // symbolic link as the file it leads to without showing a reparse point; the file's own name
  // then tells.
  static bool NamedByItsOwnName(HANDLE handle, const std::wstring& name) {
    std::wstring final_name;
    if (FinalName(handle, "", &final_name) != kIoOk) return true;  // nothing to tell by
    return SameNameIgnoringCase(LastPart(final_name), LastPart(name));
  }

  // Whether another program holds the file open, whatever it shares: an open that shares nothing
  // fails while any other handle may read, write or delete the file. The program holds none of
  // its own on a file it replaces.
  static bool HeldOpenElsewhere(const std::wstring& name) {
    const HANDLE handle = CreateFileW(name.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
      return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
  }

  // Whether the name is a device rather than a file on a disk.
  static bool IsDevice(const std::wstring& name) {
    const ScopedHandle handle(CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle.is_valid() && GetFileType(handle.get()) != FILE_TYPE_DISK;
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static Win32FileSystem files;
  return files;
}

}  // namespace btq
