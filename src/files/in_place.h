#pragma once

#include <string>
#include <vector>

#include "base/io_error.h"
#include "files/file_system.h"
#include "files/own_copy.h"
#include "files/text_file.h"

namespace btq {

// A file mounted on its name (a file bind-mounted into a container) cannot be renamed over, so
// it is replaced where it lies, and a kill or a power cut can leave it half written. The replace
// goes through a marker, which the next run finds and finishes:
// 1. the copy is written and synced as for a rename, but stays its maker's only: the target
//    keeps its own owner, access list and permissions;
// 2. the target is opened to be written over, so that one the run cannot write leaves no marker,
//    and room is made on the disk for the copy's length, so that a full disk, a quota or the
//    file-size limit leaves none either; then a marker beside the copy, named after it
//    (BTQ?????.MRK), holds the target's device and number, its birth and generation where its
//    file system keeps them, and the copy's length and checksum; it is synced, and the
//    directory after it;
// 3. where no room could be set aside, the part of the copy past the target's end is written
//    first (a failure there cuts the target back and takes the marker away); then the copy's
//    bytes are written over the target from its start, the target is cut to their length and
//    synced;
// 4. the copy is removed, then the marker, and the directory synced.
// A cut during 3 leaves the target torn until the next run on it has finished the replace.

// Names for a copy to be landed in place in `directory`: those of `names` whose marker name is
// free, as a marker an earlier run left would stop this copy's.
CopyNameSource InPlaceCopyNames(FileSystem& files, const std::string& directory,
                                CopyNameSource names = RandomCopyName);

// Lands the synced `copy` on `target`, the file of that name that `held` has open. `*begun`
// tells whether the target was written to: from then on a failure leaves the marker and the copy
// for the next run to finish with; before, nothing of the marker is left and the copy is the
// caller's to remove.
IoError LandInPlace(FileSystem& files, TextFile& copy, const std::string& target, File& held,
                    bool* begun);

// Lands the written and synced `copy` on `target`, the file of that name that `held` has open,
// through LandInPlace. Once the target was written to, the copy stays whatever fails after, for
// the next run to finish with; before, a failure removes it as any copy that has not landed.
IoError WriteInPlace(FileSystem& files, OwnCopy& copy, const std::string& target, File& held);

// Finishes a replace in place of `target` (the file that `held` has open, locked against other
// runs) that a kill or a power cut stopped, from a marker beside it that names it and the copy
// the marker names. Both must have one name, be for their owner only and belong to the target's
// owner or root, and the copy must have the marker's length and checksum. A marker that names the
// target but whose copy does not meet that is a leftover, and removed, as is one with no line end
// at all (its line never written) whose copy no live run holds; any other marker is left alone.
//
// The marker names the target by the birth and generation that it and the target both tell,
// whatever the device's number (a file system mounted anew may be numbered afresh), and by the
// device and number where they tell neither. A marker of the target's number whose birth or
// generation is another's was left for an earlier file of that number: it is not finished, and it
// and its copy are leftovers, removed as above, which `notes` tells. A marker of the earlier
// format, which names the device and number alone, is finished on those, as before. `*finished`
// tells whether a replace was finished.
IoError FinishCutInPlace(FileSystem& files, const std::string& target, File& held, bool* finished,
                         std::vector<std::string>* notes);

}  // namespace btq
