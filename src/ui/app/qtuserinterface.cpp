/*
 * Shows messages, questions, file choosers and text prompts without blocking the caller. Each
 * request builds a dialog, opens it and returns at once; the result comes later through the
 * handler given. Requests with a result go through one helper, which drops it if the asking object
 * has been destroyed meanwhile. Notices try the main window's tray icon first, then the desktop,
 * then a plain box.
 */
#include "qtuserinterface.h"

#include "mainform.h"

#include "app/desktop.h"
#include "app/services.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
// The return after the switch covers values outside the enum and gives a box without an icon.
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

// Calls `deliver` when the dialog has finished, unless the asking object is gone.
// The dialog deletes itself once closed.
template <typename Dialog, typename Deliver>
void openDialog(Dialog *dialog, QObject *context, Deliver deliver) {
    // Qt defers this deletion to the event loop, so the dialog is still valid when the finished
    // handler reads its result.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Remembers whether a context was given at all. A null guard alone could mean either no
    // context, where the result must be delivered, or a destroyed one, where it must not.
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, guarded, guard, deliver](int result) {
                         if (guarded && !guard)
                             return;
                         deliver(dialog, result);
                     });
    // Opens window-modal and returns immediately, so code after a call to this helper runs before
    // the user has answered.
    dialog->open();
}
// A file dialog's end handed on as one path: the first chosen, empty when cancelled.
auto FirstPathTo(TPathHandler done) {
    // The handler is moved into the returned lambda, which outlives this call. An empty handler is
    // allowed and ignores the result.
    return [done = std::move(done)](QFileDialog *d, int result) {
        if (!done)
            return;
        if (result != QDialog::Accepted || d->selectedFiles().isEmpty())
            done(QString());
        else
            done(d->selectedFiles().constFirst());
    };
}
} // namespace

void TQtUserInterface::setMainForm(TMainForm *form) {
    FMainForm = form;
}

// Prefers the active window, so a question raised from another dialog appears above that dialog. A
// hidden main window, for example one in the tray, is not used; the dialog then has no parent and
// stands alone.
QWidget *TQtUserInterface::dialogParent() const {
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (FMainForm && FMainForm->isVisible())
        return FMainForm;
    return nullptr;
}

void TQtUserInterface::showMessage(const QString &caption, const QString &text, TMsgKind kind) {
    auto *box = new QMessageBox(boxIcon(kind), caption, text, QMessageBox::Ok, dialogParent());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// The handler gets one answer when the box finishes, unless context was given and has been
// destroyed by then.
void TQtUserInterface::ask(QObject *context, const QString &caption, const QString &text,
                           TButtons buttons, TMsgKind kind, TAnswerHandler done) {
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
    auto *box = new QMessageBox(boxIcon(kind), caption, text, set, dialogParent());
    openDialog(box, context, [buttons, done](QMessageBox *b, int) {
        // The answer used when no Ok, Yes or No button is reported: No for YesNo, Cancel for the
        // other sets. A click on Cancel also ends here, through the default case.
        TAnswer answer = buttons == TButtons::YesNo ? TAnswer::No : TAnswer::Cancel;
        switch (b->standardButton(b->clickedButton())) {
        case QMessageBox::Ok:
            answer = TAnswer::Ok;
            break;
        case QMessageBox::Yes:
            answer = TAnswer::Yes;
            break;
        case QMessageBox::No:
            answer = TAnswer::No;
            break;
        default:
            // Escape or the window's close button.
            break;
        }
        if (done)
            done(answer);
    });
}

void TQtUserInterface::trayNotice(const QString &title, const QString &text, TMsgKind kind) {
    // ShowTrayNotice returns false without a tray icon, which moves on to the next way of showing
    // the notice.
    if (FMainForm && FMainForm->ShowTrayNotice(title, text, kind))
        return;
    // No tray: a desktop notification, else a message that does not stop the program.
    if (Services::desktop().notify(title, text, kind == TMsgKind::Error))
        return;
    auto *box = new QMessageBox(boxIcon(kind), title, text, QMessageBox::Ok, dialogParent());
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Used with show() instead of open(), so the other windows stay usable while the notice is up.
    box->setModal(false);
    box->show();
}

// Turns pairs of name and patterns separated by bars into Qt's form: "Video|*.mp4;*.mkv|All|*.*"
// becomes "Video (*.mp4 *.mkv);;All (*.*)". A filter that is empty, has no bar or already contains
// ";;" is returned unchanged.
QString TQtUserInterface::DialogFilter(const QString &filter) {
    if (filter.isEmpty() || filter.contains(QLatin1String(";;")) ||
        !filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Steps through whole pairs only, so a last part without a partner, such as the empty one
    // after a trailing bar, is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

void TQtUserInterface::chooseOpenFiles(QObject *context, const QString &caption,
                                       const QString &startDir, const QString &filter,
                                       TFilesHandler done) {
    auto *dialog = new QFileDialog(dialogParent(), caption, startDir, DialogFilter(filter));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Allows several existing files to be picked. Cancelling gives the handler an empty list.
    dialog->setFileMode(QFileDialog::ExistingFiles);
    openDialog(dialog, context, [done](QFileDialog *d, int result) {
        if (done)
            done(result == QDialog::Accepted ? d->selectedFiles() : QStringList());
    });
}

void TQtUserInterface::chooseSaveFile(QObject *context, const QString &caption,
                                      const QString &proposedPath, const QString &filter,
                                      const QString &defaultSuffix, TPathHandler done) {
    auto *dialog = new QFileDialog(dialogParent(), caption, proposedPath, DialogFilter(filter));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Permits a name that does not exist yet, as saving needs.
    dialog->setFileMode(QFileDialog::AnyFile);
    // Callers may pass the suffix with or without a leading dot: ".mp4" and "mp4" both become
    // "mp4". Qt appends it when the typed name has no suffix.
    QString suffix = defaultSuffix;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog->setDefaultSuffix(suffix);
    // Puts the proposed name in the file name field; an empty proposal leaves the field alone.
    if (!proposedPath.isEmpty())
        dialog->selectFile(proposedPath);
    openDialog(dialog, context, FirstPathTo(std::move(done)));
}

void TQtUserInterface::chooseFolder(QObject *context, const QString &caption,
                                    const QString &startDir, TPathHandler done) {
    auto *dialog = new QFileDialog(dialogParent(), caption, startDir);
    // Makes a folder the result; FirstPathTo passes on its path, or an empty string on cancel.
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    openDialog(dialog, context, FirstPathTo(std::move(done)));
}

// The handler's second argument separates an accepted empty text, passed with true, from a
// cancelled dialog, passed as an empty string with false.
void TQtUserInterface::askText(QObject *context, const QString &caption, const QString &label,
                               const QString &value, TTextHandler done) {
    auto *dialog = new QInputDialog(dialogParent());
    dialog->setWindowTitle(caption);
    dialog->setLabelText(label);
    dialog->setTextValue(value);
    dialog->setTextEchoMode(QLineEdit::Normal);
    dialog->setInputMode(QInputDialog::TextInput);
    openDialog(dialog, context, [done](QInputDialog *d, int result) {
        if (!done)
            return;
        if (result == QDialog::Accepted)
            done(d->textValue(), true);
        else
            done(QString(), false);
    });
}
