/*
 * Normalizes the line breaks of a report and cuts each line at its first colon, so "Start: 10:20"
 * gives "Start" and " 10:20"; empty lines give no row.
 */
#include "informreport.h"

#include <QStringList>

QList<QPair<QString, QString>> InformReportRows(const QString &report) {
    QList<QPair<QString, QString>> rows;
    QString text = report;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            rows.append({line.left(colon), line.mid(colon + 1)});
        else if (!line.isEmpty())
            rows.append({line, QString()});
    }
    return rows;
}
