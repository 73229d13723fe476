// youtube-dl [ARGS...]
//
// Stands in for the youtube-dl program: runs the installed yt-dlp in its
// youtube-dl compatible mode. Every argument is passed on unchanged and as one
// argument of its own; the process is replaced, so exit code, output and signals
// are yt-dlp's own.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {
// yt-dlp must run with the system interpreter: the first python3 on PATH may be
// another one that cannot import it.
constexpr const char *kPython = "/usr/bin/python3";
constexpr const char *kYtDlp = "/usr/bin/yt-dlp";
} // namespace

int main(int argc, char **argv) {
    std::vector<char *> args;
    args.push_back(const_cast<char *>(kPython));
    args.push_back(const_cast<char *>(kYtDlp));
    args.push_back(const_cast<char *>("--compat-options"));
    args.push_back(const_cast<char *>("youtube-dl"));
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    // Settings meant for another interpreter would break the system one.
    ::unsetenv("PYTHONHOME");
    ::unsetenv("PYTHONPATH");
    ::execv(kPython, args.data());
    const int err = errno;
    std::fprintf(stderr, "youtube-dl: cannot run %s %s: %s\n", kPython, kYtDlp, std::strerror(err));
    return 127;
}
