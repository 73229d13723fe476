#include "playerwindows.h"

#include "app/appframe.h"
#include "conversionpanel.h"
#include "convertertab.h"
#include "filtersform.h"
#include "mainform.h"
#include "player/player.h"
#include "playercontext.h"
#include "previewform.h"
#include "run/converter.h"
#include "smallplayer.h"
#include "trimform.h"

#include <QAction>
#include <QLayout>
#include <QMenu>

TPlayerWindows *TPlayerWindows::Install(TMainForm &form) {
    return new TPlayerWindows(form);
}

TPlayerWindows::TPlayerWindows(TMainForm &form) : QObject(&form) {
    TAppFrame &frame = form.Frame();
    TConverter &converter = form.Converter();
    setObjectName(QStringLiteral("PlayerWindows"));
    TPlayerContext context;
    context.List = &converter.MediaList();
    context.Options = &converter.Options();
    context.MPlayerPath = frame.Tools().MPlayer;
    context.InfoDatPath = frame.Folders().InfoDat();
    context.LinkFolder = frame.Folders().Temp + QStringLiteral("player");
    context.MainWindow = &form;
    TConverterTab *tab = form.ConverterTab;
    context.SelectedRow = [tab] { return tab->CurrentRow(); };

    FSmallPlayer = new TSmallPlayer(context, form.PlayerPanel);
    if (form.PlayerPanel->layout())
        form.PlayerPanel->layout()->addWidget(FSmallPlayer);
    FPreview = std::make_unique<TPreviewForm>(context);
    FTrim = std::make_unique<TRangeEditorForm>(context);

    TPreviewForm *preview = FPreview.get();
    TRangeEditorForm *trim = FTrim.get();
    connect(tab, &TConverterTab::previewRequested, preview,
            [preview, &form](int row) { preview->Preview1Click(row, &form); });
    connect(tab, &TConverterTab::currentFileChanged, FSmallPlayer, &TSmallPlayer::PlayStopBtnClick);
    if (TEffectForm *filters = form.ConversionPanel->FiltersForm())
        connect(filters, &TEffectForm::previewRequested, preview,
                [preview, filters](int index) { preview->Preview1Click(index, filters); });
    form.TrimAction->setEnabled(true);
    connect(form.TrimAction, &QAction::triggered, trim, [trim] { trim->EditRangeBtnClick(); });
    if (tab->ListMenu)
        tab->ListMenu->addAction(form.TrimAction);
    connect(FSmallPlayer, &TSmallPlayer::previewRequested, preview,
            [preview, &form](int row) { preview->Preview1Click(row, &form); });
    connect(FSmallPlayer, &TSmallPlayer::trimRequested, trim,
            [trim] { trim->EditRangeBtnClick(); });
    connect(FSmallPlayer, &TSmallPlayer::addEffectsRequested, &form,
            [&form] { form.ConversionPanel->ShowFiltersForMediaList(); });
    connect(&frame, &TAppFrame::saveVolumeRequested, FSmallPlayer, &TSmallPlayer::SaveVolume);
    connect(&frame, &TAppFrame::stopMiniPlayerRequested, this, &TPlayerWindows::StopAll);
}

TPlayerWindows::~TPlayerWindows() = default;

void TPlayerWindows::StopAll() {
    // The program is ending: no questions, the windows just go.
    FSmallPlayer->PlayStopBtnClick();
    FPreview->Player->Stop();
    FTrim->Player->Stop();
    FPreview->hide();
    FTrim->hide();
}
