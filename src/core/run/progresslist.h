#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

// The rows of the conversion view's progress list: one row per started job, with the
// columns "File name", "State" and "Progress (%)" and a state image (0 running,
// 2 done, 3 stopped, 4 failed). Every worker slot of a run reports into the same list.
//
// Slots keep a row id rather than a row number; an id whose row was cleared simply
// stops updating anything.
class TProgressList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FileNameColumn = 0, StateColumn = 1, ProgressColumn = 2, ColumnCount = 3 };
    enum StateImage { ImageRunning = 0, ImageDone = 2, ImageStopped = 3, ImageFailed = 4 };
    // The state image index of a row (column 0).
    static constexpr int StateImageRole = Qt::UserRole + 1;

    explicit TProgressList(QObject *parent = nullptr);

    // Adds a row and returns its id (never 0). rowAdded asks views to scroll to it.
    int AddRow(const QString &caption, const QString &state, const QString &percent,
               int stateImage);
    // Writes the state text, percentage text and state image; false when the row is gone.
    bool SetRowText(int id, const QString &state, const QString &percent, int stateImage);
    // Writes the percentage text only.
    bool SetPercent(int id, const QString &percent);
    bool HasRow(int id) const { return indexOfId(id) >= 0; }
    QString Caption(int id) const;
    QString State(int id) const;
    QString Percent(int id) const;
    int StateImageOf(int id) const;
    void Clear();
    int Count() const { return static_cast<int>(FRows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void rowAdded(int row);

private:
    struct Row {
        int id = 0;
        QString caption;
        QString state;
        QString percent;
        int image = 0;
    };
    int indexOfId(int id) const;

    QList<Row> FRows;
    int FNextId = 1;
};
