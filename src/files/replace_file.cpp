#include "files/replace_file.h"

#include <memory>

#include "base/failure_note.h"
#include "files/path.h"

namespace btq {
namespace {

// Whether `target` names the copy `written` right after it was renamed there.
IoError CheckNamesCopy(FileSystem& files, const std::string& target, const FileIdentity& written) {
  FileIdentity named;
  if (IoError error = files.IdentifyName(target, &named)) return error;
  // Another file renamed over it at once: the name has that one, not the copy.
  if (!named.SameFile(written)) {
    return NoteFailure(kAccessDenied, target, "another file took its name right after the rename");
  }
  return kIoOk;
}

}  // namespace

IoError TakeAttributes(FileSystem& files, const std::string& target, File& copy) {
  std::unique_ptr<File> earlier;
  if (IoError error = files.OpenRead(target, &earlier)) return error;
  const IoError error = copy.CopyAttributes(*earlier);
  // Closed before the rename, as some systems cannot replace a file that is open.
  const IoError close_error = earlier->Close();
  return error ? error : close_error;
}

IoError RenameOver(FileSystem& files, OwnCopy& copy, const std::string& target) {
  FileIdentity written;
  if (IoError error = copy.file().Identify(&written)) return error;
  if (IoError error = files.RenameFile(copy.file(), target)) return error;
  copy.Landed();
  if (IoError error = CheckNamesCopy(files, target, written)) return error;
  if (IoError error = files.SyncDirectory(DirectoryOf(target))) return error;
  return copy.Close();
}

}  // namespace btq
