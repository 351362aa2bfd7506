/*
 * Copies a picture into a folder under a dated name, so that the final name appears only once the
 * copy is whole. The bytes go to a temporary file in the same folder, which is flushed, closed and
 * then moved to the first free name, never replacing an existing file. A failure after the
 * temporary file exists goes through fail, which removes it and returns the reason in the result.
 */
#include "host/pictures/PictureSaver.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace host {

namespace {

namespace fs = std::filesystem;

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Gives up ownership, so the caller can close the descriptor and check the result without the
    // destructor closing the same number again.
    int release() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

std::string why(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // A signal that interrupts the call before any byte is written is no failure, so the same
        // bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string datedStem(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, "Kiraru %Y-%m-%d %H.%M.%S", &local);
    return text;
}

// Gives the temporary file its name unless that name is taken (atomically: no other writer
// can slip in between the check and the naming).
int nameWithoutReplacing(const std::string& temp, const std::string& target) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two codes are taken as an unsupported flag. Others go back to the caller, which
    // answers EEXIST by trying the next number.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without RENAME_NOREPLACE: a hard link fails just as well on a taken name.
    if (::link(temp.c_str(), target.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
}

}  // namespace

SavedPicture savePictureCopy(const std::string& source, const std::string& folder,
                             std::time_t when) {
    SavedPicture result;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        result.error = "cannot use the folder " + folder + ": " +
                       (ec ? ec.message() : std::string("not a folder"));
        return result;
    }
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) {
        result.error = why("cannot read " + source, errno);
        return result;
    }
    std::string temp = folder + "/.kiraru-XXXXXX.part";
    std::vector<char> tempName(temp.begin(), temp.end());
    tempName.push_back('\0');
    // The call writes its chosen letters over the six X's, hence the writable, zero-terminated
    // buffer. The 5 is the length of the ".part" that follows them and must change with it.
    Fd out(::mkostemps(tempName.data(), 5, O_CLOEXEC));
    if (out.fd < 0) {
        result.error = why("cannot write in " + folder, errno);
        return result;
    }
    temp = tempName.data();
    // The error code comes in as an argument, so errno is read before unlink can overwrite it.
    auto fail = [&](const std::string& what, int error) {
        ::unlink(temp.c_str());
        result.error = why(what, error);
        return result;
    };
    ::fchmod(out.fd, 0644);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("cannot read " + source, errno);
        if (n == 0) break;
        if (!writeAll(out.fd, buffer.data(), static_cast<size_t>(n)))
            return fail("cannot write in " + folder, errno);
    }
    // Flushed before the naming, so that after a crash the final name does not stand for missing
    // bytes. The close is checked too, as it can report a late write error.
    if (::fsync(out.fd) != 0) return fail("cannot write in " + folder, errno);
    if (::close(out.release()) != 0) return fail("cannot write in " + folder, errno);

    const std::string extension = fs::path(source).extension().string();
    const std::string stem = folder + "/" + datedStem(when);
    // The first turn adds no number, the second tries " (2)" and the last " (9999)", so two saves
    // within one second get different names.
    for (int n = 1; n < 10000; ++n) {
        const std::string target =
            stem + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + extension;
        const int error = nameWithoutReplacing(temp, target);
        if (error == EEXIST) continue;
        if (error != 0) return fail("cannot name " + target, error);
        // The new name itself must survive a crash too.
        Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // A folder that cannot be opened or flushed does not fail the save, since the picture
        // already has its name.
        if (dir.fd >= 0) ::fsync(dir.fd);
        result.ok = true;
        result.path = target;
        return result;
    }
    return fail("no free name in " + folder, EEXIST);
}

}  // namespace host
