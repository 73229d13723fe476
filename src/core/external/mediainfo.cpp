/*
 * Loads the MediaInfo library on demand and wraps its C functions in a handle class that copies
 * returned text into QString. The function pointers live in one process-wide record, filled by
 * load(), which has to succeed before a File is constructed, or that File stays without a handle.
 * The static queries create a File, open the path, set the "Complete" option and read the result,
 * and the destructor then closes and deletes the handle.
 */
#include "mediainfo.h"

#include <QFileInfo>

#include <clocale>
#include <cstring>
#include <dlfcn.h>

namespace {

using FnNew = void *(*)();
using FnDelete = void (*)(void *);
using FnOpen = size_t (*)(void *, const char *);
using FnClose = void (*)(void *);
using FnOption = const char *(*)(void *, const char *, const char *);
using FnGet = const char *(*)(void *, int, size_t, const char *, int, int);
using FnInform = const char *(*)(void *, size_t);
using FnCountGet = size_t (*)(void *, int, size_t);

struct Library {
    void *module = nullptr;
    // Set on the first attempt, so a failed load is not repeated for the rest of the process.
    bool tried = false;
    FnNew New = nullptr;
    FnDelete Delete = nullptr;
    FnOpen Open = nullptr;
    FnClose Close = nullptr;
    FnOption Option = nullptr;
    FnGet Get = nullptr;
    FnInform Inform = nullptr;
    FnCountGet CountGet = nullptr;
};

// The library is not unloaded after a successful load, so these pointers stay valid while handles
// use them.
Library &lib() {
    static Library l;
    return l;
}

// T is deduced from the target pointer, so each symbol is cast to the type of the field that
// receives it.
template <typename T> bool resolve(void *module, const char *name, T *fn) {
    *fn = reinterpret_cast<T>(dlsym(module, name));
    return *fn != nullptr;
}

// A null result becomes an empty string; the text is read as UTF-8, matching the "CharSet" option
// set in load().
QString copyText(const char *text) {
    return text ? QString::fromUtf8(text, qsizetype(std::strlen(text))) : QString();
}

// Passed as the last two arguments of Get: return the parameter's value, and look the parameter up
// by its name.
const int InfoText = 1;
const int InfoName = 0;

} // namespace

bool TMediaInfoLib::load() {
    Library &l = lib();
    if (l.module)
        return true;
    if (l.tried)
        return false;
    l.tried = true;

    // Non-ASCII file names only open under a UTF-8 character type.
    const char *ctype = std::setlocale(LC_CTYPE, nullptr);
    // Copied before the next setlocale call, which may overwrite the returned string. Upper case
    // lets one test cover "utf8" and "UTF-8" spellings.
    QByteArray current = ctype ? QByteArray(ctype).toUpper() : QByteArray();
    if (!current.contains("UTF-8") && !current.contains("UTF8"))
        std::setlocale(LC_CTYPE, "C.UTF-8");

    void *module = dlopen("libmediainfo.so.0", RTLD_LAZY);
    if (!module)
        return false;
    // The chain stops at the first missing symbol. Pointers found until then stay set, so whether
    // the library is usable is judged by module alone.
    bool ok = resolve(module, "MediaInfoA_New", &l.New) &&
              resolve(module, "MediaInfoA_Delete", &l.Delete) &&
              resolve(module, "MediaInfoA_Open", &l.Open) &&
              resolve(module, "MediaInfoA_Close", &l.Close) &&
              resolve(module, "MediaInfoA_Option", &l.Option) &&
              resolve(module, "MediaInfoA_Get", &l.Get) &&
              resolve(module, "MediaInfoA_Inform", &l.Inform) &&
              resolve(module, "MediaInfoA_Count_Get", &l.CountGet);
    if (!ok) {
        dlclose(module);
        return false;
    }
    // Set only once all functions are resolved, because isLoaded() reads it as permission to call
    // them.
    l.module = module;
    l.Option(nullptr, "CharSet", "UTF-8");
    return true;
}

bool TMediaInfoLib::isLoaded() {
    return lib().module != nullptr;
}

TMediaInfoLib::File::File() {
    if (isLoaded())
        FHandle = lib().New();
}

TMediaInfoLib::File::~File() {
    if (FHandle) {
        close();
        lib().Delete(FHandle);
    }
}

bool TMediaInfoLib::File::open(const QString &path) {
    if (!FHandle)
        return false;
    // One handle serves several files in turn, so the previous file is closed first.
    close();
    FOpen = lib().Open(FHandle, path.toUtf8().constData()) != 0;
    return FOpen;
}

QString TMediaInfoLib::File::option(const QString &name, const QString &value) {
    // Needs only a handle, not an open file, unlike the queries below.
    if (!FHandle)
        return {};
    return copyText(lib().Option(FHandle, name.toUtf8().constData(), value.toUtf8().constData()));
}

QString TMediaInfoLib::File::get(StreamKind kind, int streamNumber, const QString &parameter) {
    // A negative number would turn into a huge index when converted to size_t.
    if (!FHandle || !FOpen || streamNumber < 0)
        return {};
    return copyText(lib().Get(FHandle, int(kind), size_t(streamNumber),
                              parameter.toUtf8().constData(), InfoText, InfoName));
}

int TMediaInfoLib::File::count(StreamKind kind) {
    if (!FHandle || !FOpen)
        return 0;
    // The stream number -1 asks the library for the count of streams of this kind.
    return int(lib().CountGet(FHandle, int(kind), size_t(-1)));
}

QString TMediaInfoLib::File::inform() {
    if (!FHandle || !FOpen)
        return {};
    return copyText(lib().Inform(FHandle, 0));
}

void TMediaInfoLib::File::close() {
    if (FHandle && FOpen)
        lib().Close(FHandle);
    // Cleared so that a second close(), such as the destructor's, does nothing.
    FOpen = false;
}

QString TMediaInfoLib::parameter(const QString &path, StreamKind kind, int streamNumber,
                                 const QString &param) {
    if (!QFileInfo(path).isFile())
        return {};
    File f;
    if (!f.valid())
        return {};
    // The result needs no check here: if opening fails, FOpen stays false and get() answers empty.
    f.open(path);
    f.option(QStringLiteral("Complete"), QStringLiteral("1"));
    return f.get(kind, streamNumber, param);
}

QString TMediaInfoLib::informReport(const QString &path) {
    if (!QFileInfo(path).isFile())
        return {};
    File f;
    if (!f.valid())
        return {};
    f.open(path);
    f.option(QStringLiteral("Complete"), QString());
    return f.inform();
}

qint64 TMediaInfoLib::durationMs(const QString &path) {
    if (!QFileInfo(path).isFile())
        return 0;
    File f;
    if (!f.valid())
        return 0;
    f.open(path);
    f.option(QStringLiteral("Complete"), QStringLiteral("1"));
    // Files without a video stream, such as plain audio, fall through to the general part.
    QString text = f.get(Video, 0, QStringLiteral("Duration"));
    if (text.isEmpty())
        text = f.get(General, 0, QStringLiteral("Duration"));
    // MediaInfo may write a fraction ("5023.000"); the whole part is the number.
    text = text.section(QLatin1Char('.'), 0, 0).trimmed();
    bool ok = false;
    qint64 ms = text.toLongLong(&ok);
    // Text that is not a number, and zero or negative values, all become 0, the value for unknown.
    return ok && ms > 0 ? ms : 0;
}
