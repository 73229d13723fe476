#pragma once

#include "encode/conversionoptions.h"

#include <QList>
#include <QString>
#include <QStringList>

// One top node of an option summary tree and its lines.
struct TSummaryNode {
    QString Text;
    QStringList Children;
    bool operator==(const TSummaryNode &) const = default;
};

using TSummaryTree = QList<TSummaryNode>;

// The subtitle texts a summary shows beside the options: the code page item
// of the Settings window's language list and the chosen font's name.
struct TSummarySubtitleTexts {
    QString Language;
    QString FontName;
};

namespace Summary {

// The main view's tree (MainSummaryList): "Video", "Audio", "Subtitle".
TSummaryTree MainSummary(const ConversionOptions &o, const TSummarySubtitleTexts &sub);

// The progress view's tree (SummaryView), built when a run starts.
TSummaryTree RunSummary(const ConversionOptions &o, const TSummarySubtitleTexts &sub);

} // namespace Summary
