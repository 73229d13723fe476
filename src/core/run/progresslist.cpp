/*
 * Holds the progress rows as a flat Qt table model and lets callers address them by id. Writers
 * get an id from AddRow and pass it to the setters, which look up the current row and tell the
 * views which cells changed. Views read the same rows through data and headerData. Changes to the
 * number of rows are wrapped in the model's begin and end calls, which attached views rely on to
 * stay in step.
 */
#include "progresslist.h"

TProgressList::TProgressList(QObject *parent) : QAbstractTableModel(parent) {}

// Searches from the top and gives -1 for an id that has no row, which the callers turn into false,
// an empty string or image -1.
int TProgressList::indexOfId(int id) const {
    for (int i = 0; i < FRows.size(); ++i)
        if (FRows[i].id == id)
            return i;
    return -1;
}

int TProgressList::AddRow(const QString &caption, const QString &state, const QString &percent,
                          int stateImage) {
    const int row = static_cast<int>(FRows.size());
    beginInsertRows({}, row, row);
    FRows.append({FNextId, caption, state, percent, stateImage});
    endInsertRows();
    // Sent after endInsertRows, so that a view can already find the row when it reacts.
    emit rowAdded(row);
    // The row number and the id differ: the first row is row 0 with id 1.
    return FNextId++;
}

bool TProgressList::SetRowText(int id, const QString &state, const QString &percent,
                               int stateImage) {
    const int i = indexOfId(id);
    if (i < 0)
        return false;
    Row &r = FRows[i];
    r.state = state;
    r.percent = percent;
    r.image = stateImage;
    // Covers all the columns because the image belongs to the first one and the texts to the other
    // two.
    emit dataChanged(index(i, 0), index(i, ColumnCount - 1));
    return true;
}

bool TProgressList::SetPercent(int id, const QString &percent) {
    const int i = indexOfId(id);
    if (i < 0)
        return false;
    FRows[i].percent = percent;
    emit dataChanged(index(i, ProgressColumn), index(i, ProgressColumn));
    return true;
}

QString TProgressList::Caption(int id) const {
    const int i = indexOfId(id);
    return i < 0 ? QString() : FRows[i].caption;
}

QString TProgressList::State(int id) const {
    const int i = indexOfId(id);
    return i < 0 ? QString() : FRows[i].state;
}

QString TProgressList::Percent(int id) const {
    const int i = indexOfId(id);
    return i < 0 ? QString() : FRows[i].percent;
}

int TProgressList::StateImageOf(int id) const {
    const int i = indexOfId(id);
    return i < 0 ? -1 : FRows[i].image;
}

void TProgressList::Clear() {
    // FNextId is left as it is: after three rows and a clear the next id is 4, so an old id can
    // never hit a new row.
    beginResetModel();
    FRows.clear();
    endResetModel();
}

int TProgressList::rowCount(const QModelIndex &parent) const {
    // Rows have no children. Answering with the full count for a valid parent would make the table
    // look like an endless tree.
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TProgressList::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TProgressList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= FRows.size())
        return {};
    const Row &r = FRows[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case FileNameColumn:
            return r.caption;
        case StateColumn:
            return r.state;
        case ProgressColumn:
            return r.percent;
        default:
            return {};
        }
    }
    // The image number is handed out under its own role, so a view must ask for it explicitly.
    if (role == StateImageRole && index.column() == FileNameColumn)
        return r.image;
    return {};
}

QVariant TProgressList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case FileNameColumn:
        return QStringLiteral("File name");
    case StateColumn:
        return QStringLiteral("State");
    case ProgressColumn:
        return QStringLiteral("Progress (%)");
    default:
        return {};
    }
}
