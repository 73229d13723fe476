/*
 * Keeps the media rows and tells attached Qt views about each change. Every row owns its item and
 * holds its own display texts, which data() serves through rowText. Editing an item through item()
 * therefore leaves the shown texts alone until setDelayTexts or setDurationText is called. Changes
 * in the number of rows are bracketed by the model's begin and end calls, while swaps and text
 * edits only emit dataChanged.
 */
#include "medialist.h"

#include <QFileInfo>

#include <algorithm>

TMediaList::TMediaList(QObject *parent) : QAbstractTableModel(parent) {}

TMediaList::~TMediaList() = default;

void TMediaList::append(std::unique_ptr<TFileInfoItem> item, const QString &durationText) {
    if (!item)
        return;
    Row row;
    // The name must be read before the item is moved into the row below, which leaves the pointer
    // null.
    row.fileName = QFileInfo(item->FilePath).fileName();
    row.duration = durationText;
    row.audioDelay = QStringLiteral("0");
    row.subtitleDelay = QStringLiteral("0");
    row.item = std::move(item);
    const int at = count();
    // First and last new row are the same, the old count; views must hear of it before FRows
    // changes.
    beginInsertRows(QModelIndex(), at, at);
    FRows.push_back(std::move(row));
    endInsertRows();
}

void TMediaList::remove(int index) {
    if (index < 0 || index >= count())
        return;
    beginRemoveRows(QModelIndex(), index, index);
    // Erasing the row also destroys its item, so references from item() to it end here.
    FRows.erase(FRows.begin() + index);
    endRemoveRows();
}

void TMediaList::clear() {
    if (FRows.empty())
        return;
    beginResetModel();
    FRows.clear();
    endResetModel();
}

void TMediaList::removeRows(const QList<int> &rows) {
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // Duplicates must go: a second remove of the same index would delete the row that had slid
    // into its place. {3, 1, 1} becomes {1, 3}, and 3 goes before 1 so that index 1 stays right.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (qsizetype i = sorted.size() - 1; i >= 0; --i)
        remove(sorted[i]);
}

void TMediaList::swap(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= count() || b >= count())
        return;
    std::swap(FRows[size_t(a)], FRows[size_t(b)]);
    // dataChanged takes a top-left and a bottom-right corner, so the rows are ordered first; rows
    // in between are reported too.
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    emit dataChanged(index(lo, 0), index(hi, columnCount() - 1));
}

QList<int> TMediaList::moveUp(const QList<int> &rows) {
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QList<int> result;
    // Ascending order lets a block move as one. Rows {0, 1, 3} give {0, 1, 2}: 0 is at the top, 1
    // is held by it, and 3 swaps with 2.
    for (int row : sorted) {
        if (row < 0 || row >= count())
            continue;
        // A row whose upper neighbour is also selected and already stayed keeps its
        // place next to it; otherwise it moves one up.
        if (row > 0 && !result.contains(row - 1)) {
            swap(row, row - 1);
            result.append(row - 1);
        } else {
            result.append(row);
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

QList<int> TMediaList::moveDown(const QList<int> &rows) {
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QList<int> result;
    // Runs from the last row, since going upwards through {1, 2} would push the same item down
    // twice. In a list of five, {2, 4} gives {3, 4}: 4 stays and 2 swaps with 3.
    for (qsizetype i = sorted.size() - 1; i >= 0; --i) {
        const int row = sorted[i];
        if (row < 0 || row >= count())
            continue;
        if (row < count() - 1 && !result.contains(row + 1)) {
            swap(row, row + 1);
            result.append(row + 1);
        } else {
            result.append(row);
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

QString TMediaList::rowText(int index, Column column) const {
    if (index < 0 || index >= count())
        return {};
    const Row &row = FRows[size_t(index)];
    switch (column) {
    case FileNameColumn:
        return row.fileName;
    case DurationColumn:
        return row.duration;
    case AudioDelayColumn:
        return row.audioDelay;
    case SubtitleDelayColumn:
        return row.subtitleDelay;
    }
    return {};
}

void TMediaList::setDelayTexts(int index, const QString &audioDelay, const QString &subtitleDelay) {
    if (index < 0 || index >= count())
        return;
    FRows[size_t(index)].audioDelay = audioDelay;
    FRows[size_t(index)].subtitleDelay = subtitleDelay;
    // The parameter hides QAbstractTableModel::index, hence this->. The two delay columns are
    // adjacent, so one range covers both.
    emit dataChanged(this->index(index, AudioDelayColumn), this->index(index, SubtitleDelayColumn));
}

void TMediaList::setDurationText(int index, const QString &duration) {
    if (index < 0 || index >= count())
        return;
    FRows[size_t(index)].duration = duration;
    emit dataChanged(this->index(index, DurationColumn), this->index(index, DurationColumn));
}

int TMediaList::RangeDuration(int index) const {
    if (index < 0 || index >= count())
        return 0;
    const TFileInfoItem &it = item(index);
    // Whole seconds: a range from 10 to 25 gives 15.
    return it.EndPosition - it.StartPosition;
}

int TMediaList::rowCount(const QModelIndex &parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : count();
}

int TMediaList::columnCount(const QModelIndex &parent) const {
    // Must agree with the Column enum and with the names and bound in headerData.
    return parent.isValid() ? 0 : 4;
}

QVariant TMediaList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return rowText(index.row(), Column(index.column()));
}

QVariant TMediaList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const names[] = {"File Name", "Duration", "Audio Delay", "Subtitle Delay"};
    if (section < 0 || section > 3)
        return {};
    return QString::fromLatin1(names[section]);
}
