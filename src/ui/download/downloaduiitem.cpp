/*
 * Builds one row of the download list and keeps its texts fitted to the space they get. The
 * constructor copies what it needs from the item, so the row later works from its own link, file
 * name and index. User actions leave as signals carrying the current index, while progress comes
 * in through SetProgress. ElideTexts runs at construction and again on resize and show events,
 * since a label's width is known only after layout.
 */
#include "downloaduiitem.h"

#include "app/appframe.h"
#include "download/downloaditem.h"
#include "download/downloadstage.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPixmap DefaultPicture() {
    QPixmap pixmap(200, 112);
    pixmap.fill(QColor(0x30, 0x30, 0x30));
    return pixmap;
}
} // namespace

TDownloadUIItem::TDownloadUIItem(const TDownloadItem &item, int index, QWidget *parent)
    : QFrame(parent), FIndex(index), FLink(item.Link), FFileName(item.OutputFileName) {
    setObjectName(QStringLiteral("DownloadUIItem"));
    setFrameShape(QFrame::StyledPanel);
    // The 135 pixel picture plus margins of 2 above and below takes 139 of the 141, which leaves 2
    // for the frame.
    setFixedHeight(RowHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);

    PrevievImg = new QLabel(this);
    PrevievImg->setObjectName(QStringLiteral("PrevievImg"));
    PrevievImg->setFixedSize(225, 135);
    PrevievImg->setAlignment(Qt::AlignCenter);
    QPixmap picture;
    if (!item.ImagePath.isEmpty() && QFileInfo(item.ImagePath).isFile())
        picture.load(item.ImagePath);
    // Covers an empty path, a missing file and a file that Qt cannot decode, since each of them
    // leaves the pixmap null.
    if (picture.isNull())
        picture = DefaultPicture();
    PrevievImg->setPixmap(picture.scaled(225, 135, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    layout->addWidget(PrevievImg);

    auto *right = new QVBoxLayout;
    LinkLabel = new QLabel(this);
    LinkLabel->setObjectName(QStringLiteral("LinkLabel"));
    // Plain text keeps Qt from reading markup in a link or file name, which its automatic format
    // detection would do.
    LinkLabel->setTextFormat(Qt::PlainText);
    LinkLabel->setToolTip(item.Link);
    // With the Ignored policy the text's own length doesn't count in the layout. Otherwise a long
    // link would widen the row, and each new shortened text would shift the layout again.
    LinkLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LinkLabel->setMinimumWidth(10);
    QFont f = LinkLabel->font();
    f.setUnderline(true);
    LinkLabel->setFont(f);
    LinkLabel->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the click on the link is caught in eventFilter, as are
    // the size changes.
    LinkLabel->installEventFilter(this);
    FileNameLabel = new QLabel(this);
    FileNameLabel->setObjectName(QStringLiteral("FileNameLabel"));
    FileNameLabel->setTextFormat(Qt::PlainText);
    FileNameLabel->setToolTip(item.OutputFileName);
    FileNameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FileNameLabel->setMinimumWidth(10);
    FileNameLabel->installEventFilter(this);
    right->addWidget(LinkLabel);
    right->addWidget(FileNameLabel);

    auto *choosers = new QFormLayout;
    FormatList = new QComboBox(this);
    FormatList->setObjectName(QStringLiteral("FormatList"));
    // Readable names; the item keeps the table's descriptions, in the same order.
    for (const QString &format : item.Formats)
        FormatList->addItem(DownloadStage::ReadableFormatName(format), format);
    // The index counts in item.Formats, so the entries must stay in that order. It is set before
    // the signals are connected, so building a row reports no change by the user.
    FormatList->setCurrentIndex(item.FormatIndex);
    SubtitleList = new QComboBox(this);
    SubtitleList->setObjectName(QStringLiteral("SubtitleList"));
    SubtitleList->addItems(item.Subtitles);
    SubtitleList->setCurrentIndex(0);
    for (QComboBox *list : {FormatList, SubtitleList}) {
        // The width comes from 12 characters instead of the longest entry, so long format names
        // don't stretch the row.
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(12);
    }
    choosers->addRow(QStringLiteral("Format:"), FormatList);
    choosers->addRow(QStringLiteral("Subtitles:"), SubtitleList);
    right->addLayout(choosers);

    auto *bottom = new QHBoxLayout;
    ProgressLabel = new QLabel(QStringLiteral("Waiting..."), this);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setTextFormat(Qt::PlainText);
    ProgressLabel->setMinimumWidth(10);
    ProgressLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setFormat(QStringLiteral("%p%"));
    DeleteButton = new QPushButton(QStringLiteral("Remove"), this);
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    bottom->addWidget(ProgressLabel, 2);
    bottom->addWidget(ProgressBar, 1);
    bottom->addWidget(DeleteButton);
    right->addLayout(bottom);
    layout->addLayout(right, 1);

    ElideTexts();

    // FIndex is read at the moment of the click, not captured here, so SetIndex is enough to keep
    // the signals right after rows have moved.
    connect(DeleteButton, &QPushButton::clicked, this, [this] { emit removeClicked(FIndex); });
    connect(FormatList, &QComboBox::currentIndexChanged, this,
            [this](int i) { emit formatChanged(FIndex, i); });
    connect(SubtitleList, &QComboBox::currentIndexChanged, this,
            [this](int i) { emit subtitleChanged(FIndex, i); });
}

bool TDownloadUIItem::eventFilter(QObject *watched, QEvent *event) {
    if ((watched == LinkLabel || watched == FileNameLabel) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        ElideTexts();
    // An event filter sees the mouse event even when the label is disabled, so the enabled state
    // has to be tested here.
    if (watched == LinkLabel && event->type() == QEvent::MouseButtonRelease &&
        LinkLabel->isEnabled())
        TAppFrame::OpenLink(FLink);
    // Passing the event on lets the labels still handle their own resizing and showing.
    return QFrame::eventFilter(watched, event);
}

void TDownloadUIItem::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    ElideTexts();
}

void TDownloadUIItem::ElideTexts() {
    // Room left of the thumbnail and margins; the labels' own width once laid out.
    // A label not laid out yet shows the whole text; its first resize cuts it.
    const auto fit = [](QLabel *label, const QString &text) {
        if (!label->isVisible()) {
            label->setText(text);
            return;
        }
        // The floor of 10 matches the labels' minimum width.
        const int width = std::max(label->width(), 10);
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
    };
    fit(LinkLabel, FLink);
    fit(FileNameLabel, FFileName);
}

void TDownloadUIItem::ResetProgressLabel() {
    ProgressLabel->clear();
    ProgressBar->setValue(0);
}

void TDownloadUIItem::SetProgress(const QString &text, int percent) {
    ProgressLabel->setText(text);
    // QProgressBar ignores a value outside its range and would keep the old one. Clamped, 130
    // shows as 100 and -1 as 0.
    ProgressBar->setValue(std::clamp(percent, 0, 100));
}

void TDownloadUIItem::SetControlsEnabled(bool on) {
    // The state text and the bar are left out, so they stay readable while the row is locked.
    for (QWidget *w : std::initializer_list<QWidget *>{LinkLabel, FileNameLabel, FormatList,
                                                       SubtitleList, DeleteButton})
        w->setEnabled(on);
}
