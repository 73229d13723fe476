/*
 * Paints widgets into PNG files and derives the file names from the widgets themselves. Both batch
 * functions leave the painting to grabWidget and list a path only when it reports a written file.
 * Their names start from fileNameFor, whose last four characters, the ".png", are cut off where a
 * suffix has to go in. Nothing is kept between calls, and as live widgets are shown and painted,
 * the calls belong on the GUI thread.
 */
#include "screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QMenu>
#include <QPixmap>
#include <QSet>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

bool TScreenshots::grabWidget(QWidget *widget, const QString &path) {
    if (!widget)
        return false;
    const bool wasVisible = widget->isVisible();
    const bool hadDontShow = widget->testAttribute(Qt::WA_DontShowOnScreen);
    if (!wasVisible) {
        // Has to be set before show(): the widget then counts as visible and gets its layout, but
        // no window appears on the screen.
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        widget->show();
    }
    // Pending layouts are settled without turning the event loop.
    widget->ensurePolished();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (widget->layout())
        widget->layout()->activate();
    const QPixmap picture = widget->grab();
    if (!wasVisible) {
        // Only a widget that was shown here is hidden again; the attribute goes back to its
        // earlier value after that.
        widget->hide();
        widget->setAttribute(Qt::WA_DontShowOnScreen, hadDontShow);
    }
    return !picture.isNull() && picture.save(path, "PNG");
}

QString TScreenshots::fileNameFor(const QWidget *widget) {
    QString name = widget->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(widget->metaObject()->className());
    name = name.toLower();
    // A slash in an object name would otherwise be read as a folder in the path.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name + QStringLiteral(".png");
}

QStringList TScreenshots::grabAllWindows(const QString &dir) {
    QDir().mkpath(dir);
    QStringList written;
    QSet<QString> used;
    // In a steady order, the same from run to run.
    QWidgetList windows = QApplication::topLevelWidgets();
    std::sort(windows.begin(), windows.end(),
              [](const QWidget *a, const QWidget *b) { return fileNameFor(a) < fileNameFor(b); });
    for (QWidget *w : windows) {
        if (!w->isWindow() || qobject_cast<QMenu *>(w) || w->windowType() == Qt::ToolTip ||
            w->windowType() == Qt::Popup || w->windowType() == Qt::Desktop)
            continue;
        QString file = fileNameFor(w);
        // Windows may share a name: three called "Log" give log.png, log_2.png and log_3.png.
        for (int n = 2; used.contains(file); ++n)
            file = fileNameFor(w).chopped(4) + QStringLiteral("_%1.png").arg(n);
        used.insert(file);
        const QString path = QDir(dir).filePath(file);
        if (grabWidget(w, path))
            written << path;
    }
    return written;
}

QStringList TScreenshots::grabMainTabs(QTabWidget *tabs, QWidget *window, const QString &dir) {
    QStringList written;
    if (!tabs || !window)
        return written;
    QDir().mkpath(dir);
    const int current = tabs->currentIndex();
    const QString base = fileNameFor(window).chopped(4);
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i) || !tabs->widget(i))
            continue;
        // Selecting the page is what brings it into the picture of the window; the page selected
        // before is put back after the loop.
        tabs->setCurrentIndex(i);
        QString page = tabs->widget(i)->objectName().toLower();
        // The number is the tab's index from zero, so an unnamed third tab gives "tab2".
        if (page.isEmpty())
            page = QStringLiteral("tab%1").arg(i);
        const QString path =
            QDir(dir).filePath(base + QLatin1Char('_') + page + QStringLiteral(".png"));
        if (grabWidget(window, path))
            written << path;
    }
    tabs->setCurrentIndex(current);
    return written;
}

QStringList TScreenshots::ReadLines(const QString &path) {
    QFile file(path);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Trimming also takes off the carriage return that Windows line endings leave after the
        // split.
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}
