// youtube-dl [ARGS...]
//
// Stands in for the youtube-dl program: runs the installed yt-dlp in its
// youtube-dl compatible mode. Every argument is passed on unchanged and as one
// argument of its own; standard input is yt-dlp's own (it may carry a
// configuration, "--config-locations -"). The exit code is yt-dlp's.
//
// yt-dlp's merged output is relayed as it comes, with these rewrites of whole
// lines where yt-dlp prints differently from youtube-dl (nothing else changes):
//  1. The format table header "format code  extension  resolution  note" (two
//     blanks before "note") is printed as youtube-dl did:
//     "format code  extension  resolution note".
//  2. In the rows of the format table, a comma that ends a word is set apart
//     ("DASH video, 175k," becomes "DASH video , 175k ,"), as youtube-dl wrote its
//     notes, so that the columns read as words.
//  3. The subtitle table ("[info] Available subtitles for ID:", a "Language ..."
//     header, then one row per language) is printed as youtube-dl's one line
//     "[info] Available subtitles for video: en, fr".
//  4. The prompt "Reading options from STDIN - EOF (Ctrl+D) to end:" that yt-dlp
//     prints when its configuration comes on standard input is dropped: it is not
//     output of the query.
// Text ended by a carriage return (progress lines) is passed on at once.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// yt-dlp must run with the system interpreter: the first python3 on PATH may be
// another one that cannot import it.
constexpr const char *kPython = "/usr/bin/python3";
constexpr const char *kYtDlp = "/usr/bin/yt-dlp";

pid_t g_child = 0;

void forwardSignal(int sig) {
    if (g_child > 0)
        ::kill(g_child, sig);
}

void writeAll(const std::string &text) {
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += n;
        left -= size_t(n);
    }
}

bool startsWith(const std::string &s, const char *prefix) {
    return s.rfind(prefix, 0) == 0;
}

std::string trimmed(const std::string &s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Rewrites complete lines (without their line end).
class Rewriter {
public:
    // Returns the lines to print for one input line (possibly none).
    std::vector<std::string> line(const std::string &in) {
        std::vector<std::string> out;
        const std::string t = trimmed(in);
        if (m_inSubs) {
            if (startsWith(t, "Language ")) {
                return out;
            }
            if (!t.empty() && t[0] != '[' && !startsWith(t, "WARNING:") &&
                !startsWith(t, "ERROR:")) {
                const size_t blank = t.find(' ');
                m_langs.push_back(t.substr(0, blank));
                return out;
            }
            out.push_back(flushSubs());
        }
        if (t == "Reading options from STDIN - EOF (Ctrl+D) to end:")
            return out;
        if (startsWith(t, "[info] Available subtitles for ") && t.back() == ':') {
            m_inSubs = true;
            m_langs.clear();
            return out;
        }
        if (startsWith(t, "format code  extension  resolution  note")) {
            m_inFormats = true;
            out.push_back("format code  extension  resolution note" + t.substr(40));
            return out;
        }
        if (m_inFormats) {
            if (t.empty() || t[0] == '[' || startsWith(t, "WARNING:") || startsWith(t, "ERROR:")) {
                m_inFormats = false;
            } else {
                out.push_back(spaceCommas(in));
                return out;
            }
        }
        out.push_back(in);
        return out;
    }
    // End of output: a subtitle table still open is printed.
    std::vector<std::string> finish() {
        if (m_inSubs)
            return {flushSubs()};
        return {};
    }

private:
    std::string flushSubs() {
        m_inSubs = false;
        std::string joined;
        for (size_t i = 0; i < m_langs.size(); ++i) {
            if (i)
                joined += ", ";
            joined += m_langs[i];
        }
        return "[info] Available subtitles for video: " + joined;
    }
    static std::string spaceCommas(const std::string &in) {
        std::string out;
        for (size_t i = 0; i < in.size(); ++i) {
            if (in[i] == ',' && i > 0 && in[i - 1] != ' ')
                out += ' ';
            out += in[i];
        }
        return out;
    }

    bool m_inSubs = false;
    bool m_inFormats = false;
    std::vector<std::string> m_langs;
};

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

    int fds[2];
    if (::pipe(fds) != 0) {
        std::perror("youtube-dl: pipe");
        return 127;
    }
    const pid_t parent = ::getpid();
    g_child = ::fork();
    if (g_child < 0) {
        std::perror("youtube-dl: fork");
        return 127;
    }
    if (g_child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(kPython, args.data());
        const int err = errno;
        std::fprintf(stderr, "youtube-dl: cannot run %s %s: %s\n", kPython, kYtDlp,
                     std::strerror(err));
        ::_exit(127);
    }
    ::close(fds[1]);
    // Our standard input belongs to yt-dlp now.
    ::close(STDIN_FILENO);
    std::signal(SIGTERM, forwardSignal);
    std::signal(SIGINT, forwardSignal);
    std::signal(SIGHUP, forwardSignal);
    std::signal(SIGPIPE, SIG_IGN);

    Rewriter rewriter;
    std::string pending;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        std::string out;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                for (const std::string &l : rewriter.line(pending))
                    out += l + '\n';
                pending.clear();
            } else if (c == '\r') {
                // A status line that will be rewritten: no rewrite rule applies.
                out += pending + '\r';
                pending.clear();
            } else {
                pending += c;
            }
        }
        // Text without a line end yet (a progress line being written) goes on too.
        if (!pending.empty() && pending.find("[download]") == 0) {
            out += pending;
            pending.clear();
        }
        writeAll(out);
    }
    std::string out;
    if (!pending.empty())
        for (const std::string &l : rewriter.line(pending))
            out += l + '\n';
    for (const std::string &l : rewriter.finish())
        out += l + '\n';
    writeAll(out);
    ::close(fds[0]);

    int status = 0;
    while (::waitpid(g_child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}
