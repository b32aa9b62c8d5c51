// The operating system's side of temporary files in an output folder.
//
// Guarantees an implementation must give:
// - create_temporary creates a new file, never opening one that exists. Writers
//   make temporaries only while they hold the folder's lock (folder_lock.h), so a
//   temporary that the lock's exclusive holder finds was left by a writer that died.
// - owned_regular_file is true only for a regular file (not a link) of this user: what
//   may be swept or put back is never another user's file.
// - random_suffix differs between processes and calls with overwhelming
//   probability, also where every process has the same id (containers).
#pragma once

#include <string>
#include <vector>

namespace binario {

// 16 hexadecimal digits from the system's random source, never the same twice in
// one process (on Linux a sequence seeded once per process, and again in a child
// after fork, which saves a system call a file).
std::string random_suffix();

// open(path, write-only, create, exclusive); the descriptor or -1 with errno.
int create_temporary(const char* path);

// True when `path` is a regular file, not a link, owned by this user (on Windows,
// which has no owners here, a regular file nobody has open).
bool owned_regular_file(const std::string& path);

// Makes the bytes written through `fd` durable; 0, or the errno of the failure.
// A file system that cannot sync (it says EINVAL or ENOTSUP) gives 0: writing
// there goes on as it would without syncs.
int sync_file(int fd);

// Starts writing `length` bytes from `offset` of `fd` to the disk, without waiting
// for them, so that a later sync_file waits for less. Only a hint: where the
// system has no such call, or it fails, nothing happens, and sync_file still
// makes the bytes durable.
void start_writeback(int fd, int64_t offset, int64_t length);

// The names in `cartella` (without "." and ".."); empty when it cannot be read.
std::vector<std::string> names_in_folder(const std::string& cartella);

}  // namespace binario
