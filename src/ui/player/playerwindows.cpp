#include "playerwindows.h"

#include "app/appcore.h"
#include "conversionpanel.h"
#include "convertertab.h"
#include "filtersform.h"
#include "mainform.h"
#include "player/player.h"
#include "playercontext.h"
#include "previewform.h"
#include "smallplayer.h"
#include "trimform.h"

#include <QAction>
#include <QLayout>
#include <QMenu>

TPlayerWindows *TPlayerWindows::Install(TAppCore &core, TMainForm &form) {
    return new TPlayerWindows(core, form);
}

TPlayerWindows::TPlayerWindows(TAppCore &core, TMainForm &form) : QObject(&form) {
    setObjectName(QStringLiteral("PlayerWindows"));
    TPlayerContext context;
    context.List = &core.FMasterFileInfoList;
    context.Options = &core.FOptions;
    context.MPlayerPath = core.FMPlayerPath;
    context.InfoDatPath = core.InfoDatPath();
    context.LinkFolder = core.FTempFolder + QStringLiteral("player");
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
    if (tab->ListMenu) {
        tab->ListMenu->addAction(form.TrimAction);
        tab->ListMenu->addAction(QStringLiteral("Delays"), preview, [preview, tab, &form] {
            preview->Preview1Click(tab->CurrentRow(), &form);
        });
    }
    connect(FSmallPlayer, &TSmallPlayer::previewRequested, preview,
            [preview, &form](int row) { preview->Preview1Click(row, &form); });
    connect(FSmallPlayer, &TSmallPlayer::trimRequested, trim,
            [trim] { trim->EditRangeBtnClick(); });
    connect(FSmallPlayer, &TSmallPlayer::addEffectsRequested, &form,
            [&form] { form.ConversionPanel->ShowFiltersForMediaList(); });
    connect(&core, &TAppCore::saveVolumeRequested, FSmallPlayer, &TSmallPlayer::SaveVolume);
    connect(&core, &TAppCore::stopMiniPlayerRequested, this, &TPlayerWindows::StopAll);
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
