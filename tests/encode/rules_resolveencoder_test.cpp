// Start-of-run rules: refusals, the VP8 question and the encoder switches.
#include "encode/resolveencoder.h"
#include "testutil.h"

#include "app/services.h"

#include <gtest/gtest.h>

#include <functional>

using namespace OptionLists;

namespace {

// Each row changes the options through setup, so it holds only what differs from Base(), and the
// rule number, message and caption are compared letter by letter. The wording is part of what is
// tested: a changed text in the rules must be changed here too.
struct RefusalCase {
    const char *name;
    std::function<void(ConversionOptions &)> setup;
    int rule;
    const char *message;
    const char *caption;
};

// The unchanged defaults are accepted by the first stage, as the plain xvid row of the accepted
// cases shows with only TwoPass added. A refusal is therefore caused by the row's own change.
ConversionOptions Base() {
    ConversionOptions o; // Xvid, Mp3, AVI, MEncoder
    return o;
}

} // namespace

TEST(StartRules, RefusalsCarryTheirMessageAndCaption) {
    const std::vector<RefusalCase> cases = {
        {"no codec",
         [](ConversionOptions &o) {
             // Both codecs must be cleared. With video alone at vcNone the run is still accepted
             // as audio only, which AcceptedFirstStageCases covers.
             o.VideoCodec = vcNone;
             o.AudioCodec = acNone;
         },
         1, "Please select at a video or audio codec!", "Error"},
        {"speex mencoder", [](ConversionOptions &o) { o.AudioCodec = acSpeex; }, 2,
         "Mencoder does not support encoding audio with Speex codec!", "Error"},
        {"opus mencoder", [](ConversionOptions &o) { o.AudioCodec = acOpus; }, 3,
         "Mencoder does not support encoding audio with Opus codec!", "Error"},
        {"prores mencoder", [](ConversionOptions &o) { o.VideoCodec = vcProRes; }, 4,
         "Mencoder does not support encoding video with ProRes codec!", "Error"},
        {"x265 mencoder", [](ConversionOptions &o) { o.VideoCodec = vcX265; }, 5,
         "Mencoder does not support encoding video with x265 codec!", "Error"},
        {"speex 44100",
         [](ConversionOptions &o) {
             // FFmpeg has to be chosen first. The "speex mencoder" row keeps the default sample
             // rate and is answered by rule 2, so with MEncoder this row would not get as far as
             // rule 6.
             o.Encoder = enFFmpeg;
             o.AudioCodec = acSpeex;
             // The rate is set by its place in the list. Index 5 is refused for Speex here, while
             // index 7 is accepted in the next test.
             o.SetSampleRateIndex(5);
         },
         6,
         "Selected sample rate is not supported by Speex! Speex supports 8000Hz, 16000Hz and "
         "32000Hz sampling rates.",
         "Error"},
        {"video bitrate with a space", [](ConversionOptions &o) { o.VideoBitrate = "512 "; }, 7,
         "Please enter a valid video bitrate value!", "Error"},
        {"empty video bitrate", [](ConversionOptions &o) { o.VideoBitrate = ""; }, 7,
         "Please enter a valid video bitrate value!", "Error"},
        {"huffyuv still checks the bitrate",
         [](ConversionOptions &o) {
             o.VideoCodec = vcHuffyuv;
             // A floating point reader would take "1e3" as 1000, yet it is refused, just like "512
             // " with its trailing space.
             o.VideoBitrate = "1e3";
         },
         7, "Please enter a valid video bitrate value!", "Error"},
        {"audio bitrate", [](ConversionOptions &o) { o.AudioBitrate = "-128"; }, 8,
         "Please enter a valid audio bitrate value!", "Error"},
        {"crf with two pass",
         [](ConversionOptions &o) {
             o.VideoCodec = vcH264;
             o.Encoder = enFFmpeg;
             // All three switches are needed for rule 9. Without X264Advanced the CRF switch has
             // no effect and the same two pass run is accepted.
             o.X264Advanced = o.X264UseCRF = o.TwoPass = true;
         },
         9, "CRF is incompatible with two pass!", "Warning"},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The options are built anew for each row, so one row's change cannot reach the next and
        // the order of rows does not matter.
        ConversionOptions o = Base();
        c.setup(o);
        const TRuleOutcome r = ResolveEncoder(o, TRuleStage::BeforeSourceCheck);
        EXPECT_EQ(r.Result, TRuleOutcome::Refuse);
        EXPECT_EQ(r.Rule, c.rule);
        EXPECT_EQ(r.Message, QString(c.message));
        EXPECT_EQ(r.Caption, QString(c.caption));
    }
}

// The expected values are read from r.Options, because the resolver hands its decisions back in
// the outcome. Some rows check that a setting is let through, others that the first stage changes
// the encoder or drops two pass.
TEST(StartRules, AcceptedFirstStageCases) {
    struct Case {
        const char *name;
        std::function<void(ConversionOptions &)> setup;
        // This is the encoder after the rules have run. The direct copy rows start with MEncoder
        // from Base() and must come out as enFFmpeg.
        int encoder;
        bool twoPass;
    };
    const std::vector<Case> cases = {
        {"speex at same as source",
         [](ConversionOptions &o) {
             o.Encoder = enFFmpeg;
             o.AudioCodec = acSpeex;
             o.SetSampleRateIndex(7);
         },
         enFFmpeg, false},
        {"crf without advanced options is not refused",
         [](ConversionOptions &o) {
             o.VideoCodec = vcH264;
             o.Encoder = enFFmpeg;
             // X264Advanced stays false, so CRF does not count and TwoPass comes out still true.
             o.X264UseCRF = o.TwoPass = true;
         },
         enFFmpeg, true},
        {"prores ignores a bad video bitrate",
         [](ConversionOptions &o) {
             o.VideoCodec = vcProRes;
             o.Encoder = enFFmpeg;
             // The same kind of text is refused under rule 7 for Xvid and Huffyuv. ProRes passes
             // because its video bitrate is not checked.
             o.VideoBitrate = "fast";
         },
         enFFmpeg, false},
        {"opus ignores a bad audio bitrate",
         [](ConversionOptions &o) {
             o.Encoder = enFFmpeg;
             o.AudioCodec = acOpus;
             // An empty bitrate would be a bad number for a codec that uses it, so Proceed shows
             // that the check of rule 8 is skipped for Opus.
             o.AudioBitrate = "";
         },
         enFFmpeg, false},
        {"direct copy video forces ffmpeg and single pass",
         [](ConversionOptions &o) {
             o.VideoCodec = vcDirectCopy;
             // Two pass is switched on so that the expected false proves the rule cleared it and
             // did not just find it off.
             o.TwoPass = true;
         },
         enFFmpeg, false},
        {"no video forces ffmpeg and single pass",
         [](ConversionOptions &o) {
             o.VideoCodec = vcNone;
             // The audio codec is still Mp3 from Base(), so there is something to encode and rule
             // 1 does not apply.
             o.TwoPass = true;
         },
         enFFmpeg, false},
        {"direct copy audio leaves mencoder",
         [](ConversionOptions &o) { o.AudioCodec = acDirectCopy; }, enFFmpeg, false},
        {"plain xvid stays with mencoder two pass", [](ConversionOptions &o) { o.TwoPass = true; },
         enMEncoder, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConversionOptions o = Base();
        c.setup(o);
        const TRuleOutcome r = ResolveEncoder(o, TRuleStage::BeforeSourceCheck);
        // ASSERT leaves the whole test at the first row that does not proceed, and later rows are
        // then not run.
        ASSERT_EQ(r.Result, TRuleOutcome::Proceed);
        EXPECT_EQ(r.Options.Encoder, c.encoder);
        EXPECT_EQ(r.Options.TwoPass, c.twoPass);
    }
}

// A question takes two calls: the first, without an answer, returns Ask, and the second repeats
// the same options with the user's answer. The options start with a wrong audio codec to show that
// rule 12 asks before rule 13 refuses.
TEST(StartRules, Vp8AsksBeforeTheContainerCheck) {
    ConversionOptions o = Base();
    o.VideoCodec = vcVP8;
    // AAC breaks the VP8 audio requirement on purpose. The first call must still ask about two
    // pass and not refuse.
    o.AudioCodec = acAAC;
    o.Container = ctWEBM;
    o.TwoPass = true; // Encoder stays MEncoder

    TRuleOutcome r = ResolveEncoder(o, TRuleStage::AfterSourceCheck);
    ASSERT_EQ(r.Result, TRuleOutcome::Ask);
    EXPECT_EQ(r.Rule, 12);
    EXPECT_EQ(r.Caption, "Warning");
    EXPECT_EQ(r.Message, "Two pass VP8 encoding with Mencoder is problematic at the moment. Would "
                         "you like to do a single pass?");

    // Answering the question does not skip the rules after it: with No the two passes stay, and
    // rule 13 then refuses because of AAC.
    r = ResolveEncoder(o, TRuleStage::AfterSourceCheck, TAnswer::No);
    ASSERT_EQ(r.Result, TRuleOutcome::Refuse);
    EXPECT_EQ(r.Rule, 13);
    EXPECT_EQ(r.Message,
              "VP8 video codec works with only OggVorbis as audio codec and Webm as container.");

    // With Vorbis and Webm rule 13 is met, so both answers proceed and differ only in TwoPass.
    o.AudioCodec = acVorbis;
    r = ResolveEncoder(o, TRuleStage::AfterSourceCheck, TAnswer::Yes);
    ASSERT_EQ(r.Result, TRuleOutcome::Proceed);
    EXPECT_FALSE(r.Options.TwoPass);
    // The Yes above changed only r.Options. o still has TwoPass on, so the same options can be
    // resolved again with the other answer.
    r = ResolveEncoder(o, TRuleStage::AfterSourceCheck, TAnswer::No);
    ASSERT_EQ(r.Result, TRuleOutcome::Proceed);
    EXPECT_TRUE(r.Options.TwoPass);

    // VP8 in another container is refused even without a question.
    o.Container = ctMKV;
    // Two pass is still on here. The question is tied to MEncoder, so choosing FFmpeg takes rule
    // 12 out of the way and rule 13 is the first to answer.
    o.Encoder = enFFmpeg;
    EXPECT_EQ(ResolveEncoder(o, TRuleStage::AfterSourceCheck).Rule, 13);
}

// The three stages are run in their real order, each fed with the options the one before returned.
// The encoder goes from MEncoder to FFmpeg under rule 11 because of the copied audio, and back to
// MEncoder under rule 14 because of the subtitles.
TEST(StartRules, SubtitlesSwitchBackToMencoderAfterDirectCopyAudio) {
    ConversionOptions o = Base();
    o.AudioCodec = acDirectCopy;
    o.BurnSubtitles = true;
    TRuleOutcome r = ResolveEncoder(o, TRuleStage::BeforeSourceCheck);
    ASSERT_EQ(r.Result, TRuleOutcome::Proceed);
    EXPECT_EQ(r.Options.Encoder, enFFmpeg); // rule 11
    // The result is passed on, not o. o still says MEncoder, so starting from it again would leave
    // the last stage nothing to switch back.
    r = ResolveEncoder(r.Options, TRuleStage::AfterSourceCheck);
    ASSERT_EQ(r.Result, TRuleOutcome::Proceed);
    r = ResolveEncoder(r.Options, TRuleStage::BeforeAssembly);
    ASSERT_EQ(r.Result, TRuleOutcome::Proceed);
    EXPECT_EQ(r.Options.Encoder, enMEncoder); // rule 14
}

// The last stage has to settle two demands: burning subtitles needs MEncoder, and some codecs need
// FFmpeg. Where they clash the codec wins, the run goes on without subtitles and a notice says so.
TEST(StartRules, LastStageGuardsWhatMencoderCannotEncode) {
    struct Case {
        // The three are plain ints, so a row with video and audio swapped still compiles. Keep the
        // order encoder, video, audio.
        int encoder, video, audio;
        bool subtitles;
        int encoderAfter;
        // True where the outcome proceeds but carries a message as well, so a message alone does
        // not mean a refusal.
        bool notice;
    };
    // With Xvid, Wmav2 and subtitles under MEncoder both demands meet: the result is FFmpeg with a
    // notice. With Xvid and AC3 but no subtitles the encoder changes silently, since nothing the
    // user asked for is lost. The row without video gives no notice either.
    const Case cases[] = {
        // Subtitles need MEncoder; codecs it lacks keep FFmpeg, without subtitles.
        {enFFmpeg, vcH264, acMp3, true, enMEncoder, false},
        {enFFmpeg, vcX265, acMp3, true, enFFmpeg, true},
        {enFFmpeg, vcProRes, acMp3, true, enFFmpeg, true},
        {enFFmpeg, vcH264, acOpus, true, enFFmpeg, true},
        {enFFmpeg, vcH264, acAAC, true, enFFmpeg, true},
        {enFFmpeg, vcNone, acOpus, true, enFFmpeg, false},
        // MEncoder here cannot encode AAC, AC3, Mp2 or Wmav2.
        {enMEncoder, vcXvid, acAC3, false, enFFmpeg, false},
        {enMEncoder, vcXvid, acWmav2, true, enFFmpeg, true},
        {enMEncoder, vcXvid, acMp3, true, enMEncoder, false},
        {enFFmpeg, vcXvid, acAAC, false, enFFmpeg, false},
    };
    for (const Case &c : cases) {
        ConversionOptions o = Base();
        o.Encoder = c.encoder;
        o.VideoCodec = c.video;
        o.AudioCodec = c.audio;
        o.BurnSubtitles = c.subtitles;
        const TRuleOutcome r = ResolveEncoder(o, TRuleStage::BeforeAssembly);
        // These rows have no name, so the three numbers identify a failing one.
        SCOPED_TRACE(testing::Message() << c.encoder << "/" << c.video << "/" << c.audio);
        ASSERT_EQ(r.Result, TRuleOutcome::Proceed) << "the last stage never refuses";
        EXPECT_EQ(r.Options.Encoder, c.encoderAfter);
        EXPECT_EQ(!r.Message.isEmpty(), c.notice);
        if (c.notice) {
            EXPECT_EQ(r.Caption, "Warning");
        }
    }
}

// ApplyStartRules puts the resolver to work on the caller's options in place: it shows refusals
// and notices, asks questions, and reports whether to go on by return value or callback.
// ScopedServices supplies a user interface that records what is shown and gives the prepared
// answers.
TEST(StartRules, ApplyShowsRefusalsAndAsksThroughTheUser) {
    testutil::ScopedServices services;
    ConversionOptions o = Base();
    o.VideoBitrate = "abc";
    // A copy is needed because the call works on o itself, and only a full comparison shows that a
    // refusal left every compared option alone.
    const ConversionOptions before = o;
    EXPECT_FALSE(ApplyStartRules(o, TRuleStage::BeforeSourceCheck));
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].caption, "Error");
    EXPECT_EQ(services.ui.messages[0].text, "Please enter a valid video bitrate value!");
    EXPECT_TRUE(o == before) << "a refusal changes nothing";

    ConversionOptions v = Base();
    v.VideoCodec = vcVP8;
    v.AudioCodec = acVorbis;
    v.Container = ctWEBM;
    v.TwoPass = true;
    services.ui.answers = {TAnswer::Yes};
    // Three states are told apart: -1 means the callback has not run, 0 that the start was refused
    // and 1 that it goes on.
    int go = -1;
    // The result is taken from the callback, not from the return value, since an answer may arrive
    // after the call has returned.
    ApplyStartRules(v, TRuleStage::AfterSourceCheck, nullptr, [&](bool ok) { go = ok; });
    EXPECT_EQ(go, 1);
    EXPECT_EQ(services.ui.questions.size(), 1);
    EXPECT_FALSE(v.TwoPass);
    // Until the user answers nothing changes and the start waits.
    ConversionOptions w = Base();
    w.VideoCodec = vcVP8;
    w.AudioCodec = acVorbis;
    w.Container = ctWEBM;
    w.TwoPass = true;
    // From here the answer is kept back until answerHeld() is called, as with a dialog that stays
    // open.
    services.ui.holdAnswers = true;
    services.ui.answers = {TAnswer::No};
    go = -1;
    ApplyStartRules(w, TRuleStage::AfterSourceCheck, nullptr, [&](bool ok) { go = ok; });
    // Still -1: the callback must not run with a provisional result while the question is open.
    EXPECT_EQ(go, -1);
    EXPECT_TRUE(w.TwoPass);
    services.ui.answerHeld();
    EXPECT_EQ(go, 1);
    EXPECT_TRUE(w.TwoPass) << "No keeps two passes";
    // Holding is switched off again so that it cannot affect the calls below.
    services.ui.holdAnswers = false;

    // A notice is shown and the run goes on.
    ConversionOptions s = Base();
    s.Encoder = enFFmpeg;
    s.VideoCodec = vcX265;
    s.BurnSubtitles = true;
    EXPECT_TRUE(ApplyStartRules(s, TRuleStage::BeforeAssembly));
    // The count runs over the whole test: the bitrate refusal is entry 0 and this notice is entry
    // 1. The two VP8 questions are recorded in questions and do not count here.
    ASSERT_EQ(services.ui.messages.size(), 2);
    EXPECT_EQ(services.ui.messages[1].caption, "Warning");
    EXPECT_EQ(s.Encoder, enFFmpeg);
}
