#pragma once
// Copies a picture into a folder under a readable dated name that never replaces a file
// already there: "Kiraru 2026-12-25 09.03.07.png", then "... (2).png" and so on. The copy is
// written to a hidden temporary name, flushed to the disk (fsync) and only then given its
// name, so a name in the folder always holds a whole picture, also after a crash or a full
// disk.

#include <ctime>
#include <string>

namespace host {

struct SavedPicture {
    bool ok = false;
    std::string path;   // the new file, when ok
    std::string error;  // why not, otherwise
};

// Creates `folder` (and its parents) when missing. `when` (local time) dates the name; the
// extension is the source's.
SavedPicture savePictureCopy(const std::string& source, const std::string& folder,
                             std::time_t when);

}  // namespace host
