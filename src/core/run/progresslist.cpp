#include "progresslist.h"

TProgressList::TProgressList(QObject *parent) : QAbstractTableModel(parent) {}

int TProgressList::indexOfId(int id) const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return i;
    return -1;
}

int TProgressList::AddRow(const QString &caption, const QString &state, const QString &percent,
                          int stateImage) {
    const int row = static_cast<int>(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.append({m_nextId, caption, state, percent, stateImage});
    endInsertRows();
    emit rowAdded(row);
    return m_nextId++;
}

bool TProgressList::SetRowText(int id, const QString &state, const QString &percent,
                               int stateImage) {
    const int i = indexOfId(id);
    if (i < 0)
        return false;
    Row &r = m_rows[i];
    r.state = state;
    r.percent = percent;
    r.image = stateImage;
    emit dataChanged(index(i, 0), index(i, ColumnCount - 1));
    return true;
}

bool TProgressList::SetPercent(int id, const QString &percent) {
    const int i = indexOfId(id);
    if (i < 0)
        return false;
    m_rows[i].percent = percent;
    emit dataChanged(index(i, ProgressColumn), index(i, ProgressColumn));
    return true;
}

QString TProgressList::Caption(int id) const {
    const int i = indexOfId(id);
    return i < 0 ? QString() : m_rows[i].caption;
}

QString TProgressList::State(int id) const {
    const int i = indexOfId(id);
    return i < 0 ? QString() : m_rows[i].state;
}

QString TProgressList::Percent(int id) const {
    const int i = indexOfId(id);
    return i < 0 ? QString() : m_rows[i].percent;
}

int TProgressList::StateImageOf(int id) const {
    const int i = indexOfId(id);
    return i < 0 ? -1 : m_rows[i].image;
}

void TProgressList::Clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int TProgressList::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TProgressList::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TProgressList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows[index.row()];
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
