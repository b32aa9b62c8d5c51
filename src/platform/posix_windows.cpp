/*
 * Offers a few POSIX-style file calls on top of the Win32 API. Paths pass through wide_from_utf8
 * into the wide functions, and when such a call fails, GetLastError() passes through
 * errno_from_windows so that callers can test errno as on Linux. C runtime descriptors and Windows
 * handles meet here in both directions: pwritev takes the handle out of a descriptor,
 * open_for_reading wraps a new handle in one.
 */
#include "platform/posix_windows.h"

#include <windows.h>

#include <cerrno>

#include "platform/text_windows.h"

namespace binario {

int errno_from_windows(unsigned long e) {
    switch (e) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        // A file that another process holds open without sharing, or has locked, reads as a
        // permission failure.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        // CreateHardLinkW can fail this way on a file system without hard links, so link() then
        // answers as it does for two different volumes.
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED:
            return EXDEV;
        default:
            return EIO;
    }
}

}  // namespace binario

using binario::errno_from_windows;

// The result may be less than the sum of the buffers: an error after some bytes were written
// returns the short count and leaves errno alone. Only a failure before the first byte gives -1.
long pwritev(int fd, const iovec* parti, int n, long offset) {
    const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    long scritti = 0;
    for (int i = 0; i < n; ++i) {
        const char* p = static_cast<const char*>(parti[i].iov_base);
        size_t resto = parti[i].iov_len;
        while (resto > 0) {
            // The position is worked out again for each chunk: with offset 4096 and 512 bytes
            // already written, the next chunk goes to 4608.
            OVERLAPPED dove{};
            const unsigned long long pos =
                static_cast<unsigned long long>(offset) + static_cast<unsigned long long>(scritti);
            dove.Offset = static_cast<DWORD>(pos & 0xFFFFFFFFu);
            dove.OffsetHigh = static_cast<DWORD>(pos >> 32);
            // WriteFile counts in a DWORD, so large buffers go out in pieces: 1.5 GiB becomes 1
            // GiB and then 0.5 GiB.
            const DWORD parte = resto > (1u << 30) ? (1u << 30) : static_cast<DWORD>(resto);
            DWORD fatti = 0;
            if (!::WriteFile(h, p, parte, &fatti, &dove)) {
                if (scritti > 0) return scritti;
                errno = errno_from_windows(::GetLastError());
                return -1;
            }
            // A success that wrote nothing would otherwise repeat forever.
            if (fatti == 0) return scritti;
            p += fatti;
            resto -= fatti;
            scritti += static_cast<long>(fatti);
        }
    }
    return scritti;
}

int link(const char* da, const char* a) {
    const std::wstring wda = binario::wide_from_utf8(da), wa = binario::wide_from_utf8(a);
    // CreateHardLinkW takes the new name first and the existing file second, the reverse of
    // link().
    if (::CreateHardLinkW(wa.c_str(), wda.c_str(), nullptr)) return 0;
    errno = errno_from_windows(::GetLastError());
    return -1;
}

namespace binario {

int open_for_reading(const char* path) {
    const std::wstring nome = wide_from_utf8(path);
    const HANDLE h = ::CreateFileW(nome.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_from_windows(::GetLastError());
        return -1;
    }
    // On success the descriptor owns the handle, and closing the descriptor closes both; on
    // failure the handle is still ours to close.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

int rename_replacing(const char* da, const char* a) {
    const std::wstring wda = wide_from_utf8(da), wa = wide_from_utf8(a);
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, and reads as EXDEV, instead of
    // turning into a copy.
    if (::MoveFileExW(wda.c_str(), wa.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = errno_from_windows(::GetLastError());
    return -1;
}

}  // namespace binario
