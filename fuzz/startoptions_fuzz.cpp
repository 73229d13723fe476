// The program's own command line (NUL between arguments).
#include "fuzzsupport.h"

#include "app/startoptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QStringList args{QStringLiteral("vantri")};
    for (const QByteArray &arg :
         QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)).split('\0'))
        args << QString::fromUtf8(arg);
    const TStartOptions options = TStartOptions::Parse(args);
    FUZZ_CHECK(!options.ProgramArguments.isEmpty() || !options.Error.isEmpty() || options.Help);
    // Positional arguments are passed on as they were given.
    for (const QString &arg : options.ProgramArguments.mid(1))
        FUZZ_CHECK(args.contains(arg));
    return 0;
}
