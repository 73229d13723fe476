/*
 * Shows a conversion run as it proceeds and passes the user's pause, stop and post-encode choices
 * on to it. The constructor builds the widgets and connects them, and from then on control goes
 * round in a loop: a click calls into the run, and the run's signals change the widgets. The run
 * also decides when the view is seen, since runStarted swaps it in for the main view and runEnded
 * swaps it out. FEstimate is shared between the handlers, because the total bar and the tray text
 * are both composed from it.
 */
#include "progressview.h"

#include "addform.h"

#include "app/appframe.h"
#include "app/uishell.h"
#include "media/mediaadder.h"
#include "run/apprunhost.h"
#include "run/conversionrun.h"
#include "run/converter.h"
#include "run/progresslist.h"
#include "settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shows each row's state image as an icon in its first column.
class TStateIconModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Answers the decoration role of column 0 itself and passes other requests to the source
    // model. The image number comes from the same cell under StateImageRole, and a number other
    // than the three named cases gets the play icon.
    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::DecorationRole && index.column() == 0) {
            const int image =
                QIdentityProxyModel::data(index, TProgressList::StateImageRole).toInt();
            QStyle *style = QApplication::style();
            switch (image) {
            case TProgressList::ImageDone:
                return style->standardIcon(QStyle::SP_DialogApplyButton);
            case TProgressList::ImageStopped:
                return style->standardIcon(QStyle::SP_MediaStop);
            case TProgressList::ImageFailed:
                return style->standardIcon(QStyle::SP_MessageBoxCritical);
            default:
                return style->standardIcon(QStyle::SP_MediaPlay);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

// FRun is taken from FConverter, which works because members are initialised in the order the
// class declares them and FConverter stands before FRun. The references are not owned and must
// stay valid while the view exists.
TProgressView::TProgressView(TUiShell &shell, QWidget *parent)
    : QWidget(parent), FFrame(shell.Frame()), FConverter(shell.Converter()), FShell(shell),
      FRun(FConverter.Run()) {
    setObjectName(QStringLiteral("ConvertingPanel"));

    ProgressList = new QTreeView(this);
    ProgressList->setObjectName(QStringLiteral("ProgressList"));
    ProgressList->setRootIsDecorated(false);
    ProgressList->setUniformRowHeights(true);
    ProgressList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The proxy is a child of this widget because setModel does not take ownership of it.
    auto *icons = new TStateIconModel(this);
    icons->setSourceModel(&FConverter.ProgressList());
    ProgressList->setModel(icons);
    ProgressList->header()->setStretchLastSection(false);
    ProgressList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ProgressList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ProgressList->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // The signal carries a row of the source model, while scrollTo needs an index of the model the
    // view shows. The identity proxy keeps row numbers unchanged, so row 7 of the list is row 7
    // here.
    connect(&FConverter.ProgressList(), &TProgressList::rowAdded, this,
            [this, icons](int row) { ProgressList->scrollTo(icons->index(row, 0)); });

    SummaryView = new QTreeWidget(this);
    SummaryView->setObjectName(QStringLiteral("SummaryView"));
    SummaryView->setHeaderHidden(true);

    TotalProgress = new QProgressBar(this);
    TotalProgress->setObjectName(QStringLiteral("TotalProgress"));
    TotalProgress->setRange(0, 1000);
    TotalProgress->setValue(0);
    TotalProgress->setTextVisible(false);
    ProgressLabel = new QLabel(QStringLiteral("0/0"), this);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    TimeLabel = new QLabel(QStringLiteral("00:00:00"), this);
    TimeLabel->setObjectName(QStringLiteral("TimeLabel"));

    PostEncodeList = new QComboBox(this);
    PostEncodeList->setObjectName(QStringLiteral("PostEncodeList"));
    // The position of an entry is what is exchanged with the run through SetPostEncodeIndex and
    // PostEncodeIndex, so "Shutdown PC" travels as 3. Reordering or inserting entries changes what
    // a number selects.
    PostEncodeList->addItems({QStringLiteral("Nothing"), QStringLiteral("Close"),
                              QStringLiteral("Open Output Folder"), QStringLiteral("Shutdown PC"),
                              QStringLiteral("Log Off"), QStringLiteral("Restart")});
    StopBtn = new QPushButton(QStringLiteral("Stop"), this);
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    PauseBtn = new QPushButton(QStringLiteral("Pause"), this);
    PauseBtn->setObjectName(QStringLiteral("PauseBtn"));
    PauseAction = new QAction(QStringLiteral("Pause"), this);
    PauseAction->setObjectName(QStringLiteral("PauseAction"));
    PauseAction->setShortcut(QKeySequence(Qt::Key_Pause));
    // With this context the Pause key works while the focus is in this view or one of its
    // children. The action must therefore be added to the view itself as well as to the job list.
    PauseAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    StopAction = new QAction(QStringLiteral("Stop"), this);
    StopAction->setObjectName(QStringLiteral("StopAction"));
    addAction(PauseAction);
    // This policy builds the context menu from the widget's own actions, so an action not added to
    // ProgressList would not appear in it.
    ProgressList->setContextMenuPolicy(Qt::ActionsContextMenu);
    ProgressList->addAction(PauseAction);
    ProgressList->addAction(StopAction);
    TrayBtn = new QPushButton(QStringLiteral("Send to tray"), this);
    TrayBtn->setObjectName(QStringLiteral("TrayBtn"));
    OpenOutDirBtn2 = new QPushButton(QStringLiteral("Output folder"), this);
    OpenOutDirBtn2->setObjectName(QStringLiteral("OpenOutDirBtn2"));

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(ProgressList);
    split->addWidget(SummaryView);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto *bar = new QHBoxLayout;
    bar->addWidget(TotalProgress, 1);
    bar->addWidget(ProgressLabel);
    bar->addSpacing(12);
    bar->addWidget(TimeLabel);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("After encoding:"), this));
    buttons->addWidget(PostEncodeList);
    buttons->addStretch(1);
    buttons->addWidget(OpenOutDirBtn2);
    buttons->addWidget(TrayBtn);
    buttons->addWidget(PauseBtn);
    buttons->addWidget(StopBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bar);
    layout->addLayout(buttons);

    connect(StopBtn, &QPushButton::clicked, this, &TProgressView::StopBtnClick);
    connect(StopAction, &QAction::triggered, this, &TProgressView::StopBtnClick);
    connect(PauseBtn, &QPushButton::clicked, this, &TProgressView::PauseBtnClick);
    connect(PauseAction, &QAction::triggered, this, &TProgressView::PauseBtnClick);
    // The captions change on the run's signal and not on the click, so they also follow a pause
    // that was not started from this view.
    connect(&FRun, &TConversionRun::pausedChanged, this,
            [this](bool paused, const QString &) { ShowPaused(paused); });
    // The whole queue's time left: in the total bar and the tray text.
    connect(&FRun, &TConversionRun::estimateChanged, this, [this](const QString &text) {
        FEstimate = text;
        TotalProgress->setTextVisible(true);
        TotalProgress->setFormat(FRun.IsPaused() ? QStringLiteral("Paused: ") + text : text);
    });
    connect(TrayBtn, &QPushButton::clicked, this, [this] { FShell.SendToTray(); });
    connect(OpenOutDirBtn2, &QPushButton::clicked, this, &TProgressView::OpenOutputFolder);
    // A cleared selection reports -1, which must not reach the run. ShowConvertingView also
    // triggers this handler when it changes the index, and then merely hands the run its own value
    // back.
    connect(PostEncodeList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            FRun.SetPostEncodeIndex(index);
    });

    connect(&FRun, &TConversionRun::runStarted, this, &TProgressView::ShowConvertingView);
    connect(&FRun, &TConversionRun::runEnded, this, &TProgressView::ShowNormalView);
    // The label counts finished jobs; the bar moves within a job as well (thousandths
    // of the run, each running job counted by its own percentage).
    connect(&FRun, &TConversionRun::progressChanged, this, [this](int position, int maximum) {
        ProgressLabel->setText(QString::number(position) + QLatin1Char('/') +
                               QString::number(maximum));
    });
    connect(&FRun, &TConversionRun::overallChanged, TotalProgress, &QProgressBar::setValue);
    connect(&FRun, &TConversionRun::timeChanged, TimeLabel, &QLabel::setText);
    connect(&FRun, &TConversionRun::summaryChanged, this, &TProgressView::UpdateSummaryView);
    // An empty hint puts the plain title back in both places. With the hint "42%" and the estimate
    // "12/40 jobs, 0:14:30 left" the tool tip becomes "42%, 12/40 jobs, 0:14:30 left".
    connect(&FRun, &TConversionRun::trayHintChanged, this, [this](const QString &hint) {
        // The tray text carries the estimate; the caption the time left alone:
        // "42% - 0:14:30 left - " + title.
        FShell.SetTrayToolTip(hint.isEmpty()        ? FFrame.Title()
                              : FEstimate.isEmpty() ? hint
                                                    : hint + QStringLiteral(", ") + FEstimate);
        const QString left = FRun.Guard().TimeLeftText(FRun.Position(), FRun.TotalCommandCount());
        FShell.SetCaption(hint.isEmpty()
                              ? FFrame.Title()
                              : hint + QStringLiteral(" - ") +
                                    (left.isEmpty() ? QString() : left + QStringLiteral(" - ")) +
                                    FFrame.Title());
    });
    connect(&FRun, &TConversionRun::trayIconVisibleChanged, this,
            [this](bool visible) { FShell.SetTrayIconVisible(visible); });
    connect(&FRun, &TConversionRun::restoreFromTrayRequested, this, [this] {
        if (FShell.Window()->isHidden())
            FShell.RestoreFromTray();
    });
    // A start asked for while files are still being added (a list file with
    // "runasap") starts with the first added file and takes the others as they come.
    connect(&FFrame, &TAppFrame::startConversionRequested, &FConverter, &TConverter::StartRun);
    // While the jobs are assembled the adding window says so, without Abort, and
    // the main window waits.
    connect(&FConverter.RunHost(), &TAppRunHost::assemblyStatus, this, [this](const QString &text) {
        TAddForm *add = FShell.AddingWindow();
        if (!add)
            return;
        // An empty text marks the end of the assembly and undoes the steps below. Abort has to be
        // enabled again because the same window serves the adding of files.
        if (text.isEmpty()) {
            add->AbortBtn->setEnabled(true);
            add->hide();
            add->ResetText();
            FShell.Window()->setEnabled(true);
            return;
        }
        add->FileLabel->setText(text);
        add->AbortBtn->setEnabled(false);
        // The main window stays disabled until a status with an empty text arrives.
        FShell.Window()->setEnabled(false);
        add->show();
    });
    connect(&FConverter.RunHost(), &TAppRunHost::closeApplicationRequested, this,
            [this] { FShell.ExitClick(); });
}

// The view is created as a child of the main window, so Qt's parent ownership deletes it and the
// caller must not.
TProgressView *TProgressView::Install(TUiShell &shell) {
    auto *view = new TProgressView(shell, shell.Window());
    shell.AddRunView(view);
    return view;
}

bool TProgressView::StartBtnClick() {
    return FRun.Start();
}

void TProgressView::StopBtnClick() {
    FRun.StopBtnClick();
}

// Decides by the run's state and not by the caption, so the button and the action behave alike.
void TProgressView::PauseBtnClick() {
    if (FRun.IsPaused())
        FRun.Resume();
    else
        FRun.Pause();
}

// Rewrites the bar's text at once, without waiting for the next estimate. While there is no
// estimate the format is left alone, which keeps "Paused: " from standing there with nothing after
// it.
void TProgressView::ShowPaused(bool paused) {
    const QString text = paused ? QStringLiteral("Resume") : QStringLiteral("Pause");
    PauseBtn->setText(text);
    PauseAction->setText(text);
    if (!FEstimate.isEmpty())
        TotalProgress->setFormat(paused ? QStringLiteral("Paused: ") + FEstimate : FEstimate);
}

void TProgressView::ShowConvertingView() {
    // The old estimate must go before ShowPaused runs, or ShowPaused would write the last run's
    // text into the bar again.
    FEstimate.clear();
    TotalProgress->setTextVisible(false);
    ShowPaused(false);
    PostEncodeList->setCurrentIndex(FRun.PostEncodeIndex());
    FShell.ShowRunView(this);
    FShell.SetMainMenuEnabled(false);
    if (layout())
        layout()->activate();
}

// Zeroes the bar and the counter so that the next run does not open with old figures. TimeLabel
// and the summary keep their last contents.
void TProgressView::ShowNormalView() {
    FShell.ShowMainView();
    FShell.SetMainMenuEnabled(true);
    TotalProgress->setValue(0);
    ProgressLabel->setText(QStringLiteral("0/0"));
    FShell.SetCaption(FFrame.Title());
}

void TProgressView::UpdateSummaryView() {
    // This deletes the old items. The new ones belong to the tree as soon as they are constructed
    // with a parent, so no pointer to them is kept.
    SummaryView->clear();
    for (const TSummaryNode &node : FRun.Summary()) {
        auto *top = new QTreeWidgetItem(SummaryView, {node.Text});
        for (const QString &line : node.Children)
            new QTreeWidgetItem(top, {line});
    }
    SummaryView->expandAll();
}

void TProgressView::OpenOutputFolder() {
    // The same as the main view's "Open" button of the output folder.
    FShell.OpenOutputFolder();
}
