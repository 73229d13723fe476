/*
 * Decides whether a run may start with the chosen codecs and encoder, and with which options.
 * ResolveEncoder shows nothing and changes nothing of the caller's: its stage functions work on
 * copies and return a TRuleOutcome. Conclude then shows any message and writes the changed copy
 * back only when the run may go on. The stages must run in the order of TRuleStage, since the
 * later ones rely on the encoder and pass settings stored by the earlier ones.
 */
#include "encode/resolveencoder.h"

#include "app/services.h"

using namespace OptionLists;

namespace {

// Empty text is no number, so a blank bitrate is refused by rules 7 and 8, as are "128k" and "-1".
bool IsNumber(const QString &text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Options is left default-constructed here, so it must not be copied over the user's record;
// Conclude returns before it would do that.
TRuleOutcome Refusal(int rule, const QString &message, const QString &caption = "Error",
                     TMsgKind kind = TMsgKind::Error) {
    TRuleOutcome r;
    r.Result = TRuleOutcome::Refuse;
    r.Rule = rule;
    r.Message = message;
    r.Caption = caption;
    r.MsgKind = kind;
    return r;
}

// Audio codecs whose MEncoder encoder (lavc) fails on this system.
bool MEncoderCannotEncodeAudio(int audioCodec) {
    return audioCodec == acAAC || audioCodec == acAC3 || audioCodec == acMp2 ||
           audioCodec == acWmav2;
}

// The first rule that fails gives the message, so the order decides what the user reads. All
// refusals come before the changes at the end and thus judge the encoder the user picked: MEncoder
// with Opus is refused even without video, although such a run would have been moved to FFmpeg
// further down.
TRuleOutcome FirstStage(ConversionOptions o) {
    if (o.VideoCodec == vcNone && o.AudioCodec == acNone)
        return Refusal(1, "Please select at a video or audio codec!");
    if (o.Encoder == enMEncoder && o.AudioCodec == acSpeex)
        return Refusal(2, "Mencoder does not support encoding audio with Speex codec!");
    if (o.Encoder == enMEncoder && o.AudioCodec == acOpus)
        return Refusal(3, "Mencoder does not support encoding audio with Opus codec!");
    if (o.Encoder == enMEncoder && o.VideoCodec == vcProRes)
        return Refusal(4, "Mencoder does not support encoding video with ProRes codec!");
    if (o.Encoder == enMEncoder && o.VideoCodec == vcX265)
        return Refusal(5, "Mencoder does not support encoding video with x265 codec!");
    // These are positions in the sample rate list, not rates, so reordering that list means
    // changing this test.
    if (o.AudioCodec == acSpeex && o.SampleRateIndex != 0 && o.SampleRateIndex != 2 &&
        o.SampleRateIndex != 4 && o.SampleRateIndex != 7)
        return Refusal(6, "Selected sample rate is not supported by Speex! Speex supports "
                          "8000Hz, 16000Hz and 32000Hz sampling rates.");
    if (o.VideoCodec != vcProRes && o.VideoCodec != vcDirectCopy && !IsNumber(o.VideoBitrate))
        return Refusal(7, "Please enter a valid video bitrate value!");
    if (o.AudioCodec != acOpus && o.AudioCodec != acDirectCopy && !IsNumber(o.AudioBitrate))
        return Refusal(8, "Please enter a valid audio bitrate value!");
    // CRF counts only while the advanced x264 options are on; a leftover X264UseCRF does not block
    // two passes.
    if (o.VideoCodec == vcH264 && o.X264Advanced && o.X264UseCRF && o.TwoPass)
        return Refusal(9, "CRF is incompatible with two pass!", "Warning", TMsgKind::Warning);

    // No video is encoded in either case, so there is nothing for a first pass to analyse.
    // Clearing TwoPass here also keeps the later stages from seeing it.
    if (o.VideoCodec == vcNone || o.VideoCodec == vcDirectCopy) {
        o.Encoder = enFFmpeg;
        o.TwoPass = false;
    }
    // Still needed after the block above, for a run that encodes video with MEncoder but copies
    // the audio.
    if (o.AudioCodec == acDirectCopy && o.Encoder == enMEncoder)
        o.Encoder = enFFmpeg;

    TRuleOutcome r;
    r.Options = o;
    return r;
}

TRuleOutcome SecondStage(ConversionOptions o, TAnswer answer) {
    if (o.TwoPass && o.VideoCodec == vcVP8 && o.Encoder == enMEncoder) {
        // TAnswer::Cancel, the default argument, means that nobody has been asked yet. Yes drops
        // to one pass, No keeps two, and both go on to rule 13.
        if (answer != TAnswer::Yes && answer != TAnswer::No) {
            TRuleOutcome r;
            r.Result = TRuleOutcome::Ask;
            r.Rule = 12;
            r.Message = "Two pass VP8 encoding with Mencoder is problematic at the moment. "
                        "Would you like to do a single pass?";
            r.Caption = "Warning";
            r.MsgKind = TMsgKind::Warning;
            r.Options = o;
            return r;
        }
        if (answer == TAnswer::Yes)
            o.TwoPass = false;
    }
    // Holds for both encoders and after either answer: VP8 with Mp3 audio is refused even when the
    // user has just agreed to a single pass.
    if (o.VideoCodec == vcVP8 && !(o.AudioCodec == acVorbis && o.Container == ctWEBM))
        return Refusal(13, "VP8 video codec works with only OggVorbis as audio codec and Webm "
                           "as container.");
    TRuleOutcome r;
    r.Options = o;
    return r;
}

// Shown when subtitles cannot be burned in: the run goes on without them.
const char *const kNoSubtitlesNotice =
    "Subtitles can only be burned in with Mencoder, which does not support the selected "
    "codecs. The files will be converted with FFMpeg without subtitles.";

// Changes nothing but the encoder and never refuses. FFmpeg with H264, Mp3 and subtitles moves to
// MEncoder; with AAC instead of Mp3 it stays and carries the notice. MEncoder with AAC moves to
// FFmpeg, with the notice only if subtitles were wanted. mencoderLacks includes the audio codecs
// tested in the second branch, so the first never picks an encoder that the second would reject.
TRuleOutcome ThirdStage(ConversionOptions o) {
    TRuleOutcome r;
    const bool mencoderLacks = o.VideoCodec == vcProRes || o.VideoCodec == vcX265 ||
                               o.AudioCodec == acSpeex || o.AudioCodec == acOpus ||
                               MEncoderCannotEncodeAudio(o.AudioCodec);
    if (o.Encoder == enFFmpeg && o.BurnSubtitles) {
        // Only the MEncoder command lines burn subtitles in. A codec MEncoder
        // lacks keeps FFmpeg (and the run loses the subtitles) instead of
        // starting jobs that must fail; with no video there is nothing to burn.
        if (o.VideoCodec == vcNone) {
            // audio only: nothing to say
        } else if (mencoderLacks) {
            r.Rule = 14;
            r.Message = kNoSubtitlesNotice;
        } else {
            o.Encoder = enMEncoder;
        }
    } else if (o.Encoder == enMEncoder && MEncoderCannotEncodeAudio(o.AudioCodec)) {
        // MEncoder here cannot encode these audio codecs; FFmpeg can, and it
        // encodes every video codec MEncoder offers.
        o.Encoder = enFFmpeg;
        if (o.BurnSubtitles && o.VideoCodec != vcNone) {
            r.Rule = 14;
            r.Message = kNoSubtitlesNotice;
        }
    }
    // Result stays Proceed; the non-empty Message alone makes this a notice.
    if (!r.Message.isEmpty()) {
        r.Caption = "Warning";
        r.MsgKind = TMsgKind::Warning;
    }
    r.Options = o;
    return r;
}

} // namespace

TRuleOutcome ResolveEncoder(const ConversionOptions &options, TRuleStage stage,
                            TAnswer vp8SinglePassAnswer) {
    switch (stage) {
    case TRuleStage::BeforeSourceCheck:
        return FirstStage(options);
    case TRuleStage::AfterSourceCheck:
        return SecondStage(options, vp8SinglePassAnswer);
    case TRuleStage::BeforeAssembly:
        return ThirdStage(options);
    }
    // An enum class can hold a value outside its enumerators, so control could leave the switch;
    // such a value gets the first stage.
    return FirstStage(options);
}

namespace {
// Shows a refusal or notice and takes the changes; whether the run may start.
bool Conclude(ConversionOptions &options, const TRuleOutcome &r) {
    // Ask ends here as well when the overload without a context is used: the question is shown as
    // a plain message and the run does not start.
    if (r.Result != TRuleOutcome::Proceed) {
        Services::ui().showMessage(r.Caption, r.Message, r.MsgKind);
        return false;
    }
    if (!r.Message.isEmpty()) // a notice: the run goes on
        Services::ui().showMessage(r.Caption, r.Message, r.MsgKind);
    options = r.Options;
    return true;
}
} // namespace

bool ApplyStartRules(ConversionOptions &options, TRuleStage stage) {
    return Conclude(options, ResolveEncoder(options, stage));
}

void ApplyStartRules(ConversionOptions &options, TRuleStage stage, QObject *context,
                     std::function<void(bool)> done) {
    const TRuleOutcome r = ResolveEncoder(options, stage);
    if (r.Result != TRuleOutcome::Ask) {
        const bool go = Conclude(options, r);
        if (done)
            done(go);
        return;
    }
    // The answer may arrive after this function has returned, so the callback holds a pointer to
    // the record and its own copy of done.
    ConversionOptions *target = &options;
    Services::ui().ask(context, r.Caption, r.Message, TButtons::YesNo, TMsgKind::Warning,
                       [target, stage, done](TAnswer a) {
                           // The rules run afresh on the record as it is when the answer comes,
                           // not on the earlier outcome. Every answer but Yes is passed as No, so
                           // the stage cannot ask a second time.
                           const TRuleOutcome answered = ResolveEncoder(
                               *target, stage, a == TAnswer::Yes ? TAnswer::Yes : TAnswer::No);
                           const bool go = Conclude(*target, answered);
                           if (done)
                               done(go);
                       });
}
