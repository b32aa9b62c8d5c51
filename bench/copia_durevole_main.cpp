// The floor of writing a set of files that survives a power loss: copies each
// file into the folder, syncs its data, then syncs the folder. compare.sh times
// it beside cp, which syncs nothing, as a second floor for binario, which syncs
// every file it writes and the folder. Linux only, as compare.sh.
//
//   binario_copia_durevole FILE... FOLDER
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int fallito(const std::string& cosa) {
    std::fprintf(stderr, "binario_copia_durevole: %s: %s\n", cosa.c_str(), std::strerror(errno));
    return 1;
}

// As cp copies on Linux: in the kernel, by copy_file_range, or by reading and
// writing where a file system cannot.
bool copia(int da, int a, off_t byte) {
    while (byte > 0) {
        const ssize_t n = ::copy_file_range(da, nullptr, a, nullptr, static_cast<size_t>(byte), 0);
        if (n > 0) {
            byte -= n;
            continue;
        }
        if (n == 0) return false;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        char blocco[1 << 16];
        for (;;) {
            const ssize_t letti = ::read(da, blocco, sizeof blocco);
            if (letti < 0) return false;
            if (letti == 0) return true;
            for (ssize_t scritti = 0; scritti < letti;) {
                const ssize_t w =
                    ::write(a, blocco + scritti, static_cast<size_t>(letti - scritti));
                if (w < 0) return false;
                scritti += w;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: binario_copia_durevole FILE... FOLDER\n");
        return 64;
    }
    const std::string cartella = argv[argc - 1];
    for (int i = 1; i < argc - 1; ++i) {
        const char* nome = std::strrchr(argv[i], '/');
        const std::string destinazione = cartella + "/" + (nome != nullptr ? nome + 1 : argv[i]);
        const int da = ::open(argv[i], O_RDONLY | O_CLOEXEC);
        if (da < 0) return fallito(argv[i]);
        struct stat s {};
        if (::fstat(da, &s) != 0) return fallito(argv[i]);
        const int a = ::open(destinazione.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (a < 0) return fallito(destinazione);
        if (!copia(da, a, s.st_size) || ::fdatasync(a) != 0 || ::close(a) != 0)
            return fallito(destinazione);
        ::close(da);
    }
    const int d = ::open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0 || ::fsync(d) != 0) return fallito(cartella);
    ::close(d);
    return 0;
}
