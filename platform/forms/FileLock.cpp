/*
 * Passes a held lock from one owner to the next, or ends it by closing its descriptor.
 */
#include "platform/forms/FileLock.h"

#include <unistd.h>

namespace forms {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void FileLock::reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace forms
