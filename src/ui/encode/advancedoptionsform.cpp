/*
 * Builds a separate window whose controls edit the codec settings held in the converter's
 * ConversionOptions record. The constructor creates the controls group by group, Connect ties
 * their signals to the record, and RefreshControls copies the record into them. From then on a
 * user's change is written to the record at once, so there is no apply or cancel step, and closing
 * the window asks the options controller to save. Two flags keep the copying one way at a time:
 * FUpdating while code fills the controls, and FSizeListChanging while a chosen size fills the
 * width and height edits. Which controls are enabled depends on the chosen codecs, the size entry
 * and the advanced check boxes.
 */
#include "advancedoptionsform.h"

#include "formcontrols.h"

#include "app/appframe.h"
#include "encode/optioncoupling.h"
#include "encode/optionscontroller.h"
#include "run/converter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>

using namespace FormControls;
using namespace OptionLists;

// Qt::Window makes this a top-level window even when it has a parent, which then still owns and
// deletes it.
TAdvancedOptionsForm::TAdvancedOptionsForm(TConverter &converter, TOptionsController &controller,
                                           QWidget *parent)
    : QWidget(parent, Qt::Window), FConverter(converter), FController(controller) {
    setObjectName("AdvancedOptionsForm");
    setWindowTitle("Codec Options");

    // The grid has no parent yet; main->addLayout takes it over below. The extra arguments group
    // spans both columns of the third row.
    auto *grid = new QGridLayout;
    grid->addWidget(CreateVideoGroup(), 0, 0);
    grid->addWidget(CreateAudioGroup(), 0, 1);
    grid->addWidget(CreateX264Group(), 1, 0);
    grid->addWidget(CreateOtherCodecsGroup(), 1, 1);
    grid->addWidget(CreateExtraGroup(), 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    CloseBtn = Named(new QPushButton("Close", this), "CloseBtn");
    buttons->addWidget(CloseBtn);

    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addWidget(CreateCustomGroup());
    main->addLayout(buttons);
    // An explicit hide lasts when the window itself is shown, so the group stays out of sight
    // until something shows it. Its controls are still connected, loaded by RefreshControls and
    // written back by WriteCustom.
    CustomOptionsGroup->hide();

    // Connect dereferences the control pointers, so it must follow all the Create calls.
    // RefreshControls comes last so that the slider handlers and the enabling slots already react
    // to the first load, while FUpdating keeps that load from being written back.
    Connect();
    RefreshControls();
}

// Like the other Create methods, stores the controls in members for Connect and RefreshControls
// and returns the finished group for the constructor to place. Qt parents own everything created.
QWidget *TAdvancedOptionsForm::CreateVideoGroup() {
    auto *g = new QGroupBox("Video", this);
    auto *f = new QFormLayout(g);
    // This box needs an edit line, because setValidator and the later setEditText act only on an
    // editable QComboBox.
    VideobitrateList = PickList(g, "VideobitrateList", VideoBitrates, true);
    VideobitrateList->setValidator(
        new QRegularExpressionValidator(QRegularExpression("\\d{0,6}"), g));
    VideoCBrBtn = Named(new QCheckBox("CBR", g), "VideoCBrBtn");
    auto *rate = new QHBoxLayout;
    rate->addWidget(VideobitrateList, 1);
    rate->addWidget(new QLabel("kbit/s", g));
    rate->addWidget(VideoCBrBtn);
    f->addRow("Bitrate:", rate);

    VideoSizeList = PickList(g, "VideoSizeList", VideoSizes);
    f->addRow("Common sizes:", VideoSizeList);
    WidthEdit = Named(new QLineEdit(g), "WidthEdit");
    HeightEdit = Named(new QLineEdit(g), "HeightEdit");
    for (QLineEdit *e : {WidthEdit, HeightEdit}) {
        // Nothing at all or up to five digits: 1920 passes, a sixth digit is refused.
        // OptionCoupling::SizeTyped can therefore be given an empty width or height. The validator
        // limits typing only; setText from RefreshControls bypasses it.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,5}"), e));
        e->setMaximumWidth(80);
    }
    ForceASRBtn = Named(new QCheckBox("Force", g), "ForceASRBtn");
    auto *size = new QHBoxLayout;
    size->addWidget(WidthEdit);
    size->addWidget(new QLabel("x", g));
    size->addWidget(HeightEdit);
    size->addStretch();
    f->addRow("Size:", size);

    VideoFPSList = PickList(g, "VideoFPSList", FrameRates);
    f->addRow("Frame rate:", VideoFPSList);
    VideoAspectRatioList = PickList(g, "VideoAspectRatioList", Aspects);
    auto *aspect = new QHBoxLayout;
    aspect->addWidget(VideoAspectRatioList, 1);
    aspect->addWidget(ForceASRBtn);
    f->addRow("Aspect ratio:", aspect);
    return g;
}

QWidget *TAdvancedOptionsForm::CreateAudioGroup() {
    auto *g = new QGroupBox("Audio", this);
    auto *f = new QFormLayout(g);
    AudioBitrateList = PickList(g, "AudioBitrateList", AudioBitrates, true);
    AudioBitrateList->setValidator(
        new QRegularExpressionValidator(QRegularExpression("\\d{0,5}"), g));
    auto *rate = new QHBoxLayout;
    rate->addWidget(AudioBitrateList, 1);
    rate->addWidget(new QLabel("kbit/s", g));
    f->addRow("Bitrate:", rate);
    AudioSampleRateList = PickList(g, "AudioSampleRateList", SampleRates);
    f->addRow("Sample rate:", AudioSampleRateList);
    AudioChannelsList = PickList(g, "AudioChannelsList", Channels);
    f->addRow("Channels:", AudioChannelsList);
    MPEGAudioIDBtn = Named(
        new QCheckBox("No audio id option when converting from mpeg sources (mpeg, vob, dat)", g),
        "MPEGAudioIDBtn");
    auto *note = new QVBoxLayout;
    note->addWidget(MPEGAudioIDBtn);
    f->addRow(note);
    return g;
}

QWidget *TAdvancedOptionsForm::CreateX264Group() {
    auto *g = new QGroupBox("x264", this);
    auto *f = new QFormLayout(g);
    x264Btn = Named(new QCheckBox("Use advanced x264 options", g), "x264Btn");
    f->addRow(x264Btn);
    x264ProfileList = PickList(g, "x264ProfileList", X264Profiles);
    f->addRow("Profile:", x264ProfileList);
    x264PresetList = PickList(g, "x264PresetList", X264Presets);
    f->addRow("Preset:", x264PresetList);
    x264LevelList = PickList(g, "x264LevelList", X264Levels);
    f->addRow("Level:", x264LevelList);
    x264TuneList = PickList(g, "x264TuneList", X264Tunes);
    f->addRow("Tune:", x264TuneList);
    x264CRFBtn = Named(new QCheckBox("Use CRF instead of bitrate", g), "x264CRFBtn");
    x264CRFEdit = Named(new QLineEdit(g), "x264CRFEdit");
    // Up to two digits, then optionally a point or comma with up to two more, so 23, 18.5 and 18,5
    // all pass, as does an empty edit. The text goes into the record as typed, comma included.
    x264CRFEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression("\\d{0,2}([.,]\\d{0,2})?"), g));
    x264CRFEdit->setMaximumWidth(60);
    auto *crf = new QHBoxLayout;
    crf->addWidget(x264CRFBtn);
    crf->addWidget(x264CRFEdit);
    crf->addStretch();
    f->addRow(crf);
    return g;
}

// Stacks three groups in a plain widget so that they fill a single cell of the constructor's grid.
// The zero margins keep their frames in line with the neighbouring groups.
QWidget *TAdvancedOptionsForm::CreateOtherCodecsGroup() {
    auto *box = new QWidget(this);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);

    auto *x265 = new QGroupBox("x265", box);
    auto *f1 = new QFormLayout(x265);
    x265Btn = Named(new QCheckBox("Use advanced x265 options", x265), "x265Btn");
    f1->addRow(x265Btn);
    // The x265 presets share the x264 preset table. Reordering or inserting entries there shifts
    // the meaning of both X264PresetIndex and X265PresetIndex.
    x265PresetsList = PickList(x265, "x265PresetsList", X264Presets);
    f1->addRow("Preset:", x265PresetsList);
    v->addWidget(x265);

    auto *prores = new QGroupBox("ProRes", box);
    auto *f2 = new QFormLayout(prores);
    ProresProfileList = PickList(prores, "ProresProfileList", ProResProfiles);
    f2->addRow("Profile:", ProresProfileList);
    ProresQualityBar = Named(new QSlider(Qt::Horizontal, prores), "ProresQualityBar");
    // Lower is better: 0 sits at the left end above "Best quality" and 32 at the right above
    // "Worst quality". QSlider clamps, so a stored 40 would put the handle at 32.
    ProresQualityBar->setRange(0, 32);
    ProresQualityEdit = Named(new QLineEdit(prores), "ProresQualityEdit");
    // Read-only because it just mirrors the slider; a number typed into it would have no route to
    // the record.
    ProresQualityEdit->setReadOnly(true);
    ProresQualityEdit->setMaximumWidth(50);
    auto *q = new QGridLayout;
    q->addWidget(ProresQualityBar, 0, 0, 1, 2);
    q->addWidget(ProresQualityEdit, 0, 2);
    q->addWidget(new QLabel("Best quality", prores), 1, 0);
    q->addWidget(new QLabel("Worst quality", prores), 1, 1, Qt::AlignRight);
    f2->addRow("Quality:", q);
    v->addWidget(prores);

    auto *flac = new QGroupBox("FLAC", box);
    auto *f3 = new QFormLayout(flac);
    FlacCompBar = Named(new QSlider(Qt::Horizontal, flac), "FlacCompBar");
    FlacCompBar->setRange(0, 12);
    FlacCompEdit = Named(new QLineEdit(flac), "FlacCompEdit");
    FlacCompEdit->setReadOnly(true);
    FlacCompEdit->setMaximumWidth(50);
    auto *fl = new QHBoxLayout;
    fl->addWidget(FlacCompBar, 1);
    fl->addWidget(FlacCompEdit);
    f3->addRow("Compression level:", fl);
    v->addWidget(flac);
    v->addStretch();
    return box;
}

// These edits have no validator; Connect stores their text in the record exactly as typed.
QWidget *TAdvancedOptionsForm::CreateExtraGroup() {
    auto *g = new QGroupBox("Extra arguments", this);
    auto *f = new QFormLayout(g);
    CustomFFmpegEdit = Named(new QLineEdit(g), "CustomFFmpegEdit");
    f->addRow("FFMpeg:", CustomFFmpegEdit);
    CustomMencoderEdit = Named(new QLineEdit(g), "CustomMencoderEdit");
    f->addRow("MEncoder:", CustomMencoderEdit);
    return g;
}

QWidget *TAdvancedOptionsForm::CreateCustomGroup() {
    CustomOptionsGroup = Named(new QGroupBox("Custom Options", this), "CustomOptionsGroup");
    auto *grid = new QGridLayout(CustomOptionsGroup);
    // Builds one check box and edit pair. The last two parameters are references to pointers, so
    // the call fills the member variables themselves, which WriteCustom later reads.
    auto row = [&](int r, const char *btnName, const QString &caption, const char *editName,
                   QCheckBox *&btn, QLineEdit *&edit) {
        btn = Named(new QCheckBox(caption, CustomOptionsGroup), btnName);
        edit = Named(new QLineEdit(CustomOptionsGroup), editName);
        grid->addWidget(btn, r, 0);
        grid->addWidget(edit, r, 1);
    };
    row(0, "CustomFFmpegVideoBtn", "FFMpeg video:", "CustomFFMpegVideoEdit", CustomFFmpegVideoBtn,
        CustomFFMpegVideoEdit);
    row(1, "CustomFFmpegAudioBtn", "FFMpeg audio:", "CustomFFMpegAudioEdit", CustomFFmpegAudioBtn,
        CustomFFMpegAudioEdit);
    row(2, "CustomMEncoderVideoBtn", "MEncoder video:", "CustomMEncoderVideoEdit",
        CustomMEncoderVideoBtn, CustomMEncoderVideoEdit);
    row(3, "CustomMEncoderAudioBtn", "MEncoder audio:", "CustomMEncoderAudioEdit",
        CustomMEncoderAudioBtn, CustomMEncoderAudioEdit);
    grid->addWidget(
        new QLabel("Please note that arguments above will not be checked!", CustomOptionsGroup), 4,
        0, 1, 2);
    return CustomOptionsGroup;
}

// Call once only: a second call would connect each signal twice. The four helpers take a pointer
// to a record field and cover the controls that map straight to one field; the rest get their own
// handlers. Each handler asks the converter for its options when the signal arrives instead of
// keeping a reference from connection time.
void TAdvancedOptionsForm::Connect() {
    ConversionOptions &o = FConverter.Options();
    // currentTextChanged fires both for a picked entry and for typed text, so one connection
    // covers an editable list.
    auto text = [this](QComboBox *c, QString ConversionOptions::*field) {
        connect(c, &QComboBox::currentTextChanged, this, [this, field](const QString &t) {
            if (!FUpdating)
                FConverter.Options().*field = t;
        });
    };
    auto index = [this](QComboBox *c, int ConversionOptions::*field) {
        connect(c, &QComboBox::currentIndexChanged, this, [this, field](int i) {
            if (!FUpdating)
                FConverter.Options().*field = i;
        });
    };
    auto check = [this](QCheckBox *b, bool ConversionOptions::*field) {
        connect(b, &QCheckBox::toggled, this, [this, field](bool on) {
            if (!FUpdating)
                FConverter.Options().*field = on;
        });
    };
    auto edit = [this](QLineEdit *e, QString ConversionOptions::*field) {
        connect(e, &QLineEdit::textChanged, this, [this, field](const QString &t) {
            if (!FUpdating)
                FConverter.Options().*field = t;
        });
    };
    Q_UNUSED(o);

    text(VideobitrateList, &ConversionOptions::VideoBitrate);
    check(VideoCBrBtn, &ConversionOptions::VideoCBR);
    // The guard matters during RefreshControls, which selects the size entry before it copies
    // Width and Height. Without it the selection would run OptionCoupling::SizeIndexChosen on the
    // record in the middle of the load.
    connect(VideoSizeList, &QComboBox::currentIndexChanged, this, [this] {
        if (!FUpdating)
            VideoSizeListChange();
    });
    // No guard is needed at the connection, since SizeEditChange tests both flags itself.
    connect(WidthEdit, &QLineEdit::textChanged, this, &TAdvancedOptionsForm::SizeEditChange);
    connect(HeightEdit, &QLineEdit::textChanged, this, &TAdvancedOptionsForm::SizeEditChange);
    check(ForceASRBtn, &ConversionOptions::ForceAspect);
    // The frame rate goes through a setter of the record, not a plain field write, so the index
    // helper does not fit. The sample rate and x264 level below are handled the same way.
    connect(VideoFPSList, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!FUpdating)
            FConverter.Options().SetFpsIndex(i);
    });
    index(VideoAspectRatioList, &ConversionOptions::AspectIndex);
    text(AudioBitrateList, &ConversionOptions::AudioBitrate);
    connect(AudioSampleRateList, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!FUpdating)
            FConverter.Options().SetSampleRateIndex(i);
    });
    index(AudioChannelsList, &ConversionOptions::ChannelsIndex);
    check(MPEGAudioIDBtn, &ConversionOptions::NoMpegAudioId);

    check(x264Btn, &ConversionOptions::X264Advanced);
    // A second slot on the same signal. It has no FUpdating guard on purpose: it touches only the
    // enabled state, which must follow the box during a load too.
    connect(x264Btn, &QCheckBox::toggled, this, &TAdvancedOptionsForm::x264BtnClick);
    index(x264ProfileList, &ConversionOptions::X264ProfileIndex);
    index(x264PresetList, &ConversionOptions::X264PresetIndex);
    connect(x264LevelList, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!FUpdating)
            FConverter.Options().SetX264LevelIndex(i);
    });
    index(x264TuneList, &ConversionOptions::X264TuneIndex);
    check(x264CRFBtn, &ConversionOptions::X264UseCRF);
    // The CRF box shares the x264 slot because its edit depends on both boxes.
    connect(x264CRFBtn, &QCheckBox::toggled, this, &TAdvancedOptionsForm::x264BtnClick);
    edit(x264CRFEdit, &ConversionOptions::X264CRF);
    check(x265Btn, &ConversionOptions::X265Advanced);
    connect(x265Btn, &QCheckBox::toggled, this, &TAdvancedOptionsForm::x265BtnClick);
    index(x265PresetsList, &ConversionOptions::X265PresetIndex);
    index(ProresProfileList, &ConversionOptions::ProResProfileIndex);
    // The number beside the slider follows every move, even one made by RefreshControls, while the
    // record is written only for a user's move. The record keeps it as text, so position 7 is
    // stored as "7".
    connect(ProresQualityBar, &QSlider::valueChanged, this, [this](int v) {
        ProresQualityEdit->setText(QString::number(v));
        if (!FUpdating)
            FConverter.Options().ProResQuality = QString::number(v);
    });
    connect(FlacCompBar, &QSlider::valueChanged, this, [this](int v) {
        FlacCompEdit->setText(QString::number(v));
        if (!FUpdating)
            FConverter.Options().FlacLevel = QString::number(v);
    });
    edit(CustomFFmpegEdit, &ConversionOptions::FFmpegExtraArgs);
    edit(CustomMencoderEdit, &ConversionOptions::MEncoderExtraArgs);
    // Both signals carry an argument that WriteCustom does not take; Qt drops it. The FUpdating
    // test sits inside WriteCustom, because part of its work must run during a load as well.
    for (QCheckBox *b : {CustomFFmpegVideoBtn, CustomFFmpegAudioBtn, CustomMEncoderVideoBtn,
                         CustomMEncoderAudioBtn})
        connect(b, &QCheckBox::toggled, this, &TAdvancedOptionsForm::WriteCustom);
    for (QLineEdit *e : {CustomFFMpegVideoEdit, CustomFFMpegAudioEdit, CustomMEncoderVideoEdit,
                         CustomMEncoderAudioEdit})
        connect(e, &QLineEdit::textChanged, this, &TAdvancedOptionsForm::WriteCustom);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
}

// Runs on a change in any of the four pairs and handles them all together: first the enabled state
// of each edit, then the whole set of record fields. Unticking a box disables its edit but keeps
// the text, in the window and in the record.
void TAdvancedOptionsForm::WriteCustom() {
    const QList<QPair<QCheckBox *, QLineEdit *>> pairs = {
        {CustomFFmpegVideoBtn, CustomFFMpegVideoEdit},
        {CustomFFmpegAudioBtn, CustomFFMpegAudioEdit},
        {CustomMEncoderVideoBtn, CustomMEncoderVideoEdit},
        {CustomMEncoderAudioBtn, CustomMEncoderAudioEdit}};
    for (const auto &p : pairs)
        p.second->setEnabled(p.first->isChecked());
    // During a load only some of the pairs hold the record's values. Going on would write the old
    // contents of the remaining controls over fields that RefreshControls has not read yet.
    if (FUpdating)
        return;
    ConversionOptions &o = FConverter.Options();
    o.FFmpegCustomVideoOn = CustomFFmpegVideoBtn->isChecked();
    o.FFmpegCustomVideoText = CustomFFMpegVideoEdit->text();
    o.FFmpegCustomAudioOn = CustomFFmpegAudioBtn->isChecked();
    o.FFmpegCustomAudioText = CustomFFMpegAudioEdit->text();
    o.MEncoderCustomVideoOn = CustomMEncoderVideoBtn->isChecked();
    o.MEncoderCustomVideoText = CustomMEncoderVideoEdit->text();
    o.MEncoderCustomAudioOn = CustomMEncoderAudioBtn->isChecked();
    o.MEncoderCustomAudioText = CustomMEncoderAudioEdit->text();
    // Must come after the eight assignments, so that it works from the new values.
    o.SyncCustomArgs();
}

// Loads the whole record into the controls. The reference o stays live throughout, so any handler
// that wrote to the record midway would change values still to be read; the two flags prevent
// that.
void TAdvancedOptionsForm::RefreshControls() {
    const ConversionOptions &o = FConverter.Options();
    // The flags are plain booleans, not counters. This works because SizeEditChange returns early
    // while either is set, and so never reaches its own line that clears FUpdating.
    FUpdating = true;
    FSizeListChanging = true;
    VideobitrateList->setEditText(o.VideoBitrate);
    VideoCBrBtn->setChecked(o.VideoCBR);
    SetIndex(VideoSizeList, o.SizeIndex);
    WidthEdit->setText(o.Width);
    HeightEdit->setText(o.Height);
    ForceASRBtn->setChecked(o.ForceAspect);
    SetIndex(VideoFPSList, o.FpsIndex);
    SetIndex(VideoAspectRatioList, o.AspectIndex);
    AudioBitrateList->setEditText(o.AudioBitrate);
    SetIndex(AudioSampleRateList, o.SampleRateIndex);
    SetIndex(AudioChannelsList, o.ChannelsIndex);
    MPEGAudioIDBtn->setChecked(o.NoMpegAudioId);
    x264Btn->setChecked(o.X264Advanced);
    SetIndex(x264ProfileList, o.X264ProfileIndex);
    SetIndex(x264PresetList, o.X264PresetIndex);
    SetIndex(x264LevelList, o.X264LevelIndex);
    SetIndex(x264TuneList, o.X264TuneIndex);
    x264CRFBtn->setChecked(o.X264UseCRF);
    x264CRFEdit->setText(o.X264CRF);
    x265Btn->setChecked(o.X265Advanced);
    SetIndex(x265PresetsList, o.X265PresetIndex);
    SetIndex(ProresProfileList, o.ProResProfileIndex);
    ProresQualityBar->setValue(o.ProResQuality.toInt());
    // Set after the slider so that the edit shows the stored text itself, even where the slider
    // clamped it or toInt gave 0. It is also needed when the slider already stood at that value,
    // since valueChanged is then not emitted. The FLAC pair follows the same order.
    ProresQualityEdit->setText(o.ProResQuality);
    FlacCompBar->setValue(o.FlacLevel.toInt());
    FlacCompEdit->setText(o.FlacLevel);
    CustomFFmpegEdit->setText(o.FFmpegExtraArgs);
    CustomMencoderEdit->setText(o.MEncoderExtraArgs);
    CustomFFmpegVideoBtn->setChecked(o.FFmpegCustomVideoOn);
    CustomFFMpegVideoEdit->setText(o.FFmpegCustomVideoText);
    CustomFFmpegAudioBtn->setChecked(o.FFmpegCustomAudioOn);
    CustomFFMpegAudioEdit->setText(o.FFmpegCustomAudioText);
    CustomMEncoderVideoBtn->setChecked(o.MEncoderCustomVideoOn);
    CustomMEncoderVideoEdit->setText(o.MEncoderCustomVideoText);
    CustomMEncoderAudioBtn->setChecked(o.MEncoderCustomAudioOn);
    CustomMEncoderAudioEdit->setText(o.MEncoderCustomAudioText);
    FSizeListChanging = false;
    FUpdating = false;
    // Called with the flags cleared, so this time it writes the loaded values back and runs
    // SyncCustomArgs.
    WriteCustom();
    // The enabling slots are called directly because toggled is emitted only when a box changes
    // state. A box that already matched the record would otherwise leave its dependent controls as
    // they were.
    x264BtnClick();
    x265BtnClick();
    UpdateCodecEnabling();
}

// Takes the codecs from the record, not from a control in this window, so it has to run again
// after the codec choice changes. Bitrate has its own flag because a codec may allow it separately
// from the other video controls.
void TAdvancedOptionsForm::UpdateCodecEnabling() {
    const ConversionOptions &o = FConverter.Options();
    const OptionCoupling::TVideoControls v = OptionCoupling::VideoControlsFor(o.VideoCodec);
    VideobitrateList->setEnabled(v.Bitrate);
    for (QWidget *w : std::initializer_list<QWidget *>{
             VideoSizeList, VideoFPSList, VideoAspectRatioList, ForceASRBtn, VideoCBrBtn})
        w->setEnabled(v.Others);
    // Both conditions must hold. With entry 0 selected the edits stay disabled even if the codec
    // allows a size; with entry 3 they are enabled only if Others is true.
    WidthEdit->setEnabled(v.Others && o.SizeIndex != 0);
    HeightEdit->setEnabled(v.Others && o.SizeIndex != 0);
    const bool audio = OptionCoupling::AudioControlsEnabledFor(o.AudioCodec);
    AudioBitrateList->setEnabled(audio);
    AudioSampleRateList->setEnabled(audio);
    AudioChannelsList->setEnabled(audio);
}

// Entry 0 records the choice and disables the edits, leaving the width and height text alone. Any
// other valid entry is applied through OptionCoupling::SizeIndexChosen, and the resulting size is
// copied into the edits.
void TAdvancedOptionsForm::VideoSizeListChange() {
    const int index = VideoSizeList->currentIndex();
    ConversionOptions &o = FConverter.Options();
    if (index == 0) {
        o.SizeIndex = 0;
        WidthEdit->setEnabled(false);
        HeightEdit->setEnabled(false);
        return;
    }
    // An index of -1, which QComboBox reports when nothing is selected, ends here without touching
    // the record.
    if (index < 1 || index >= VideoSizes.size())
        return;
    // Setting two edits takes two steps, and SizeEditChange would react to the first. Going from
    // 640 x 480 to 1280 x 720, it would pass 1280 x 480 to OptionCoupling::SizeTyped as if the
    // user had typed it.
    FSizeListChanging = true;
    OptionCoupling::SizeIndexChosen(o, index);
    WidthEdit->setText(o.Width);
    HeightEdit->setText(o.Height);
    FSizeListChanging = false;
    const bool on = OptionCoupling::VideoControlsFor(o.VideoCodec).Others;
    WidthEdit->setEnabled(on);
    HeightEdit->setEnabled(on);
}

// Handles a size typed by the user: the record takes both texts, then the list is moved to the
// entry the record now names.
void TAdvancedOptionsForm::SizeEditChange() {
    if (FSizeListChanging || FUpdating)
        return;
    ConversionOptions &o = FConverter.Options();
    OptionCoupling::SizeTyped(o, WidthEdit->text(), HeightEdit->text());
    FUpdating = true; // selecting the item must not write the edits back
    SetIndex(VideoSizeList, o.SizeIndex);
    FUpdating = false;
}

// Sets the enabled state from the boxes, not from the record. The CRF edit needs both boxes: with
// x264 ticked and CRF unticked it stays disabled. Disabled controls keep their values, so ticking
// the box again brings the earlier choices back.
void TAdvancedOptionsForm::x264BtnClick() {
    const bool on = x264Btn->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{x264ProfileList, x264PresetList,
                                                       x264LevelList, x264TuneList, x264CRFBtn})
        w->setEnabled(on);
    x264CRFEdit->setEnabled(on && x264CRFBtn->isChecked());
}

void TAdvancedOptionsForm::x265BtnClick() {
    x265PresetsList->setEnabled(x265Btn->isChecked());
}

// Reloads on each show, so changes made to the record while the window was hidden appear.
// Reloading also when a minimised window is restored loses nothing, since edits are already in the
// record. VideoSizeListChange runs after the load, with the flags cleared, and so applies the
// selected size entry to the record once more.
void TAdvancedOptionsForm::showEvent(QShowEvent *event) {
    RefreshControls();
    VideoSizeListChange();
    QWidget::showEvent(event);
}

// Reached from both the Close button and the window frame. Saving comes before closed is emitted,
// so listeners run after SaveCodecOptions has returned. Qt hides the window only after this
// handler returns, so it may still be visible to them.
void TAdvancedOptionsForm::closeEvent(QCloseEvent *event) {
    FController.SaveCodecOptions();
    event->accept();
    emit closed();
}
