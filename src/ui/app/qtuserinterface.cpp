#include "qtuserinterface.h"

#include "mainform.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
QMessageBox::Icon boxIcon(TMsgKind kind) {
    switch (kind) {
    case TMsgKind::Information:
        return QMessageBox::Information;
    case TMsgKind::Warning:
        return QMessageBox::Warning;
    case TMsgKind::Error:
        return QMessageBox::Critical;
    case TMsgKind::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void TQtUserInterface::setMainForm(TMainForm *form) {
    FMainForm = form;
}

QWidget *TQtUserInterface::dialogParent() const {
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (FMainForm && FMainForm->isVisible())
        return FMainForm;
    return nullptr;
}

void TQtUserInterface::showMessage(const QString &caption, const QString &text, TMsgKind kind) {
    QMessageBox box(boxIcon(kind), caption, text, QMessageBox::Ok, dialogParent());
    box.exec();
}

TAnswer TQtUserInterface::ask(const QString &caption, const QString &text, TButtons buttons,
                              TMsgKind kind) {
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    switch (buttons) {
    case TButtons::Ok:
        set = QMessageBox::Ok;
        break;
    case TButtons::OkCancel:
        set = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case TButtons::YesNo:
        set = QMessageBox::Yes | QMessageBox::No;
        break;
    case TButtons::YesNoCancel:
        set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(boxIcon(kind), caption, text, set, dialogParent());
    switch (box.exec()) {
    case QMessageBox::Ok:
        return TAnswer::Ok;
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    default:
        // Escape or the window's close button.
        return buttons == TButtons::YesNo ? TAnswer::No : TAnswer::Cancel;
    }
}

void TQtUserInterface::trayNotice(const QString &title, const QString &text, TMsgKind kind) {
    if (FMainForm && FMainForm->ShowTrayNotice(title, text, kind))
        return;
    // No tray: a message that does not stop the program.
    auto *box = new QMessageBox(boxIcon(kind), title, text, QMessageBox::Ok, dialogParent());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

QString TQtUserInterface::DialogFilter(const QString &filter) {
    if (filter.isEmpty() || filter.contains(QLatin1String(";;")) ||
        !filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QStringList TQtUserInterface::chooseOpenFiles(const QString &caption, const QString &startDir,
                                              const QString &filter) {
    return QFileDialog::getOpenFileNames(dialogParent(), caption, startDir, DialogFilter(filter));
}

QString TQtUserInterface::chooseSaveFile(const QString &caption, const QString &proposedPath,
                                         const QString &filter, const QString &defaultSuffix) {
    QFileDialog dialog(dialogParent(), caption, proposedPath, DialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QString suffix = defaultSuffix;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (!proposedPath.isEmpty())
        dialog.selectFile(proposedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString TQtUserInterface::chooseFolder(const QString &caption, const QString &startDir) {
    return QFileDialog::getExistingDirectory(dialogParent(), caption, startDir);
}

QString TQtUserInterface::askText(const QString &caption, const QString &label,
                                  const QString &value, bool *ok) {
    bool accepted = false;
    const QString text =
        QInputDialog::getText(dialogParent(), caption, label, QLineEdit::Normal, value, &accepted);
    if (ok)
        *ok = accepted;
    return accepted ? text : QString();
}
