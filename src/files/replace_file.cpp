#include "files/replace_file.h"

#include <memory>

#include "base/failure_note.h"
#include "base/stop.h"
#include "files/in_place.h"
#include "files/path.h"

namespace btq {
namespace {

IoError GiveAttributes(FileSystem& files, const std::string& target, const ReplaceSteps& steps,
                       File& copy) {
  if (steps.open_target != nullptr) return copy.CopyAttributes(*steps.open_target);
  if (!steps.target_exists) return kIoOk;
  std::unique_ptr<File> earlier;
  if (IoError error = files.OpenRead(target, &earlier)) return error;
  const IoError error = copy.CopyAttributes(*earlier);
  // Closed before the rename, as some systems cannot replace a file that is open.
  const IoError close_error = earlier->Close();
  return error ? error : close_error;
}

// Removes the copy, after a failure or when it is no longer wanted, and returns `error`. The
// first failure is the one reported; a copy left behind is emptied or passed over by the next
// run.
IoError Discard(FileSystem& files, TextFile& copy, const ReplaceSteps& steps, IoError error) {
  const KeepFailureNote keep;
  if (steps.keep_open_until_replaced) {
    static_cast<void>(files.Remove(copy.name()));
    static_cast<void>(copy.Close());
  } else {
    const std::string name = copy.name();
    copy.Abandon();
    static_cast<void>(files.Remove(name));
  }
  return error;
}

// The copy's steps from its making to its rename or its removal.
IoError MakeAndRename(FileSystem& files, const std::string& target, const ReplaceSteps& steps,
                      TextFile& copy, FileIdentity* written, bool* replaced) {
  if (IoError error = steps.make_copy(copy)) return error;
  const auto discard = [&](IoError error) { return Discard(files, copy, steps, error); };
  if (!steps.in_place) {
    if (IoError error = GiveAttributes(files, target, steps, copy.file())) return discard(error);
  }
  if (IoError error = steps.write(copy)) return discard(error);
  if (IoError error = copy.Sync()) return discard(error);
  if (steps.check) {
    bool still_wanted = false;
    if (IoError error = steps.check(&still_wanted)) return discard(error);
    if (!still_wanted) return discard(kIoOk);
  }
  if (steps.in_place) {
    bool begun = false;
    const IoError error = LandInPlace(files, copy, target, *steps.open_target, &begun);
    // Once the target is written to, the copy is what the next run mends it from.
    if (error != kIoOk && !begun) return discard(error);
    *replaced = error == kIoOk;
    return error;
  }
  if (steps.check_name_after_rename) {
    if (IoError error = copy.file().Identify(written)) return discard(error);
  }
  if (steps.before_rename) {
    if (IoError error = steps.before_rename()) return discard(error);
  }
  if (!steps.keep_open_until_replaced) {
    if (IoError error = copy.Close()) return discard(error);
  }
  if (IoError error = files.RenameFile(copy.file(), target)) return discard(error);
  *replaced = true;
  return kIoOk;
}

}  // namespace

IoError ReplaceFile(FileSystem& files, const std::string& target, const ReplaceSteps& steps,
                    bool* replaced) {
  *replaced = false;
  TextFile copy(files);
  FileIdentity written;
  {
    // A stop for memory while the copy exists would leave it behind; it waits until the copy is
    // renamed or removed.
    const OutOfMemoryHold hold;
    if (IoError error = MakeAndRename(files, target, steps, copy, &written, replaced)) {
      return error;
    }
  }
  if (!*replaced) return kIoOk;
  if (steps.in_place) return copy.Close();
  if (steps.check_name_after_rename) {
    FileIdentity named;
    const IoError error = files.IdentifyName(target, &named);
    // Another file renamed over it at once: the name has that one, not the copy.
    if (error == kIoOk && !named.SameFile(written)) {
      return NoteFailure(kAccessDenied, target,
                         "another file took its name right after the rename");
    }
    if (error != kIoOk) return error;
  }
  if (IoError error = files.SyncDirectory(DirectoryOf(target))) return error;
  return steps.keep_open_until_replaced ? copy.Close() : kIoOk;
}

}  // namespace btq
