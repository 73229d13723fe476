/*
 * Shows the audio and subtitle choices of one media list item in three combo boxes and writes the
 * user's choices back into it. ShowRow selects the item by row number and fills the boxes; the
 * three change handlers look the item up again through FRow and do nothing while it is -1. The
 * subtitle box serves two lists, embedded tracks and subtitle files, and the type box decides
 * which of them is shown and which index a choice changes.
 */
#include "trackchoosers.h"

#include "media/medialist.h"
#include "media/tracktext.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>

TTrackChoosers::TTrackChoosers(TMediaList &list, QWidget *parent) : QWidget(parent), FList(list) {
    setObjectName(QStringLiteral("TrackChoosers"));
    AudioTracksList = new QComboBox(this);
    AudioTracksList->setObjectName(QStringLiteral("AudioTracksList"));
    SubtitleTypesList = new QComboBox(this);
    SubtitleTypesList->setObjectName(QStringLiteral("SubtitleTypesList"));
    SubtitleTypesList->addItems({QStringLiteral("Embedded"), QStringLiteral("Subtitle Files")});
    SubtitleTracksList = new QComboBox(this);
    SubtitleTracksList->setObjectName(QStringLiteral("SubtitleTracksList"));
    // The size hint follows a length of 24 characters and not the contents, so a long track name
    // does not widen the boxes.
    for (QComboBox *box : {AudioTracksList, SubtitleTracksList}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(24);
    }

    auto *layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addRow(tr("Audio track:"), AudioTracksList);
    auto *subtitleRow = new QWidget(this);
    auto *subtitleLayout = new QHBoxLayout(subtitleRow);
    subtitleLayout->setContentsMargins(0, 0, 0, 0);
    subtitleLayout->addWidget(SubtitleTypesList, 0);
    subtitleLayout->addWidget(SubtitleTracksList, 1);
    layout->addRow(tr("Subtitle:"), subtitleRow);

    // activated comes only from a choice by the user, so filling the boxes in ShowRow does not run
    // these handlers.
    connect(AudioTracksList, &QComboBox::activated, this, &TTrackChoosers::AudioTracksListChange);
    connect(SubtitleTypesList, &QComboBox::activated, this,
            &TTrackChoosers::SubtitleTypesListChange);
    connect(SubtitleTracksList, &QComboBox::activated, this,
            &TTrackChoosers::SubtitleTracksListChange);
    // A removed or moved row must not keep receiving the choosers' changes.
    connect(&FList, &QAbstractItemModel::rowsRemoved, this, &TTrackChoosers::RowsChanged);
    connect(&FList, &QAbstractItemModel::modelReset, this, &TTrackChoosers::RowsChanged);
}

// Empties the choosers once FRow is past the end of the list: with FRow 4 and five items, removing
// one leaves a count of 4, and 4 >= 4 leads to ShowRow(-1).
void TTrackChoosers::RowsChanged() {
    if (FRow >= FList.count())
        ShowRow(-1);
}

void TTrackChoosers::ShowRow(int row) {
    const QSignalBlocker b1(AudioTracksList);
    const QSignalBlocker b2(SubtitleTypesList);
    const QSignalBlocker b3(SubtitleTracksList);
    AudioTracksList->clear();
    SubtitleTracksList->clear();
    FRow = (row >= 0 && row < FList.count()) ? row : -1;
    if (FRow < 0) {
        SubtitleTypesList->setCurrentIndex(0);
        return;
    }
    const TFileInfoItem &item = FList.item(FRow);
    for (qsizetype i = 0; i < item.AudioTracks.size(); ++i) {
        // A track without a matching ID gets an empty number, so its text starts with ". ".
        const QString id = i < item.AudioIDs.size() ? QString::number(item.AudioIDs[i]) : QString();
        // Readable text; the kept text (for the language rules) is the tooltip.
        AudioTracksList->addItem(id + QStringLiteral(". ") +
                                 TrackText::ReadableAudioTrack(item.AudioTracks[i]));
        AudioTracksList->setItemData(int(i), item.AudioTracks[i], Qt::ToolTipRole);
    }
    // A kept index beyond the filled list, or -1, leaves the box without a selection.
    AudioTracksList->setCurrentIndex(item.AudioIndex < AudioTracksList->count() ? item.AudioIndex
                                                                                : -1);
    SubtitleTypesList->setCurrentIndex(item.SelectedSubtitleType == TSubtitleType::embedded ? 0
                                                                                            : 1);
    // Fills the subtitle box and writes the type just shown to the item; FRow must be set by now,
    // or the call returns at once.
    SubtitleTypesListChange();
}

void TTrackChoosers::FillSubtitles() {
    const QSignalBlocker block(SubtitleTracksList);
    SubtitleTracksList->clear();
    if (FRow < 0)
        return;
    const TFileInfoItem &item = FList.item(FRow);
    // Each source has its own index in the item, so switching the type and back brings up the
    // earlier choice again.
    if (SubtitleTypesList->currentIndex() == 0) {
        SubtitleTracksList->addItems(item.SubtitleTracks);
        SubtitleTracksList->setCurrentIndex(
            item.SubtitleTrackIndex < SubtitleTracksList->count() ? item.SubtitleTrackIndex : -1);
    } else {
        SubtitleTracksList->addItems(item.SubtitleFiles);
        SubtitleTracksList->setCurrentIndex(
            item.SubtitleIndex < SubtitleTracksList->count() ? item.SubtitleIndex : -1);
    }
}

void TTrackChoosers::AudioTracksListChange() {
    if (FRow < 0)
        return;
    TFileInfoItem &item = FList.item(FRow);
    if (AudioTracksList->count() == 0 && AudioTracksList->currentText().isEmpty()) {
        item.AudioIndex = -1;
        return;
    }
    // The entry reading "1. No audio" stands for no track and is stored as -1, not as its place in
    // the box.
    if (AudioTracksList->currentText() == QLatin1String("1. No audio"))
        item.AudioIndex = -1;
    else
        item.AudioIndex = AudioTracksList->currentIndex();
}

void TTrackChoosers::SubtitleTypesListChange() {
    if (FRow < 0)
        return;
    FillSubtitles();
    FList.item(FRow).SelectedSubtitleType =
        SubtitleTypesList->currentIndex() == 0 ? TSubtitleType::embedded : TSubtitleType::subfile;
}

void TTrackChoosers::SubtitleTracksListChange() {
    if (FRow < 0)
        return;
    TFileInfoItem &item = FList.item(FRow);
    const int chosen = SubtitleTracksList->count() == 0 ? -1 : SubtitleTracksList->currentIndex();
    if (SubtitleTypesList->currentIndex() == 0)
        item.SubtitleTrackIndex = chosen;
    else
        item.SubtitleIndex = chosen;
}
