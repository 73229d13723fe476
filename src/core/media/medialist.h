#pragma once

#include "fileinfoitem.h"

#include <QAbstractTableModel>
#include <QList>

#include <memory>
#include <vector>

// The converter's media list: the items and the rows the list view shows are one
// sequence, so row i always shows item i. Every change (append, remove, move,
// clear) changes both in the same step; a view over this model cannot drift.
//
// Columns: "File Name", "Duration", "Audio Delay", "Subtitle Delay".
class TMediaList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FileNameColumn, DurationColumn, AudioDelayColumn, SubtitleDelayColumn };

    explicit TMediaList(QObject *parent = nullptr);
    ~TMediaList() override;

    int count() const { return int(FRows.size()); }
    TFileInfoItem &item(int index) { return *FRows.at(size_t(index)).item; }
    const TFileInfoItem &item(int index) const { return *FRows.at(size_t(index)).item; }
    TFileInfoItem &operator[](int index) { return item(index); }

    // Appends the item with its row; durationText is the row's "Duration" column.
    void append(std::unique_ptr<TFileInfoItem> item, const QString &durationText);
    void remove(int index);
    void clear();
    // Deletes the given rows with their items, from the last to the first.
    void removeRows(const QList<int> &rows);
    // Up: each given row other than row 0 swaps with the one above, from the first to
    // the last. Down: each given row other than the last swaps with the one below,
    // from the last to the first. Both return the rows' new places (sorted).
    QList<int> moveUp(const QList<int> &rows);
    QList<int> moveDown(const QList<int> &rows);
    void swap(int a, int b);

    // The texts of a row, as shown.
    QString rowText(int index, Column column) const;
    // The delay columns (the preview window writes them).
    void setDelayTexts(int index, const QString &audioDelay, const QString &subtitleDelay);
    // The "Duration" column (the trim window writes the edited range's length).
    void setDurationText(int index, const QString &duration);

    // Length of the item's chosen range in seconds.
    int RangeDuration(int index) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Row {
        std::unique_ptr<TFileInfoItem> item;
        QString fileName;
        QString duration;
        QString audioDelay;
        QString subtitleDelay;
    };
    std::vector<Row> FRows;
};
