/*
 * Creates the small player, the Preview window and the Trim window and connects them to the tab,
 * the Filters window, the menus and the frame's signals. All three are built from one context,
 * which points at the converter's list and options, so these must outlive the windows. Preview
 * requests from the tab, the small player and the Filters window end in the same Preview1Click and
 * differ in the opener they pass.
 */
#include "playerwindows.h"

#include "app/appframe.h"
#include "app/uishell.h"
#include "convertertab.h"
#include "effectform.h"
#include "player/player.h"
#include "playercontext.h"
#include "previewform.h"
#include "rangeeditorform.h"
#include "run/converter.h"
#include "smallplayer.h"

#include <QAction>
#include <QMenu>

TPlayerWindows *TPlayerWindows::Install(TUiShell &shell) {
    return new TPlayerWindows(shell);
}

TPlayerWindows::TPlayerWindows(TUiShell &shell) : QObject(shell.Window()) {
    TAppFrame &frame = shell.Frame();
    TConverter &converter = shell.Converter();
    setObjectName(QStringLiteral("PlayerWindows"));
    QWidget *mainWindow = shell.Window();
    TPlayerContext context;
    context.List = &converter.MediaList();
    context.Options = &converter.Options();
    context.MPlayerPath = frame.Tools().MPlayer;
    context.InfoDatPath = frame.Folders().InfoDat();
    context.LinkFolder = frame.Folders().Temp + QStringLiteral("player");
    context.MainWindow = mainWindow;
    TConverterTab *tab = shell.FileListTab();
    // The row is asked for at each call, so the windows see the selection of that moment.
    context.SelectedRow = [tab] { return tab->CurrentRow(); };

    FSmallPlayer = new TSmallPlayer(context, mainWindow);
    shell.PlacePlayer(FSmallPlayer);
    // No parent widget is passed to these two; the unique_ptr members delete them.
    FPreview = std::make_unique<TPreviewForm>(context);
    FTrim = std::make_unique<TRangeEditorForm>(context);

    TPreviewForm *preview = FPreview.get();
    TRangeEditorForm *trim = FTrim.get();
    connect(tab, &TConverterTab::previewRequested, preview,
            [preview, mainWindow](int row) { preview->Preview1Click(row, mainWindow); });
    connect(tab, &TConverterTab::currentFileChanged, FSmallPlayer, &TSmallPlayer::PlayStopBtnClick);
    // Here the Filters window is the opener, so it is the one disabled while the preview is open.
    if (TEffectForm *filters = shell.FiltersWindow())
        connect(filters, &TEffectForm::previewRequested, preview,
                [preview, filters](int index) { preview->Preview1Click(index, filters); });
    shell.ServeMenuItem(TUiShell::TMenuItem::Trim, trim, [trim] { trim->EditRangeBtnClick(); });
    if (tab->ListMenu)
        tab->ListMenu->addAction(shell.MenuAction(TUiShell::TMenuItem::Trim));
    connect(FSmallPlayer, &TSmallPlayer::previewRequested, preview,
            [preview, mainWindow](int row) { preview->Preview1Click(row, mainWindow); });
    connect(FSmallPlayer, &TSmallPlayer::trimRequested, trim,
            [trim] { trim->EditRangeBtnClick(); });
    connect(FSmallPlayer, &TSmallPlayer::addEffectsRequested, mainWindow,
            [&shell] { shell.ShowFiltersForMediaList(); });
    connect(&frame, &TAppFrame::saveVolumeRequested, FSmallPlayer, &TSmallPlayer::SaveVolume);
    connect(&frame, &TAppFrame::stopMiniPlayerRequested, this, &TPlayerWindows::StopAll);
}

// Defined here, where the two form types are complete, as unique_ptr needs for deleting them.
TPlayerWindows::~TPlayerWindows() = default;

void TPlayerWindows::StopAll() {
    // The program is ending: no questions, the windows just go.
    FSmallPlayer->PlayStopBtnClick();
    FPreview->Player->Stop();
    FTrim->Player->Stop();
    // hide() does not run closeEvent, so no question about unsaved delays can hold up the end.
    FPreview->hide();
    FTrim->hide();
}
