#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Splits MediaInfo's text report into Field/Value rows: a line holding ":" gives the
// text before the first ":" and the text after it, both untrimmed; a non-empty line
// without ":" (a section heading) gives the line with an empty value.
QList<QPair<QString, QString>> InformReportRows(const QString &report);
