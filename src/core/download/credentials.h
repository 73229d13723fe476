#pragma once

#include "external/commandargs.h"

#include <QString>

// A user name and password for sites that need them. Held in memory only, never
// written to a file, a log or a command line.
struct TUserPass {
    QString UserName;
    QString Password;
    // Both are given; otherwise no credentials are used at all.
    bool IsSet() const { return !UserName.isEmpty() && !Password.isEmpty(); }
};

// How the credentials reach youtube-dl: the tool reads them as a configuration from
// its standard input ("--config-locations -"), so they never appear in its argument
// list. Shown commands carry the usual "-u user -p ****" form instead.
namespace Credentials {
// "--config-locations -" when set, else nothing: goes into the real argument list.
TCommandArgs RunArguments(const TUserPass &pass);
// " -u USER -p ********" when set, else empty: goes into every shown command.
QString DisplayFragment(const TUserPass &pass);
// The configuration text written to the tool's standard input; empty when not set.
QString StdinConfig(const TUserPass &pass);
// Quotes a value for the tool's configuration syntax (POSIX shell words).
QString ConfigQuoted(const QString &value);
} // namespace Credentials
