#pragma once

#include "app/userinterface.h"
#include "encode/conversionoptions.h"

#include <QString>

#include <functional>

// The start-of-run rules. Start applies them in three stages around its own
// steps: rules 1 to 11 first, rules 12 and 13 after missing sources have been
// dropped, and rule 14 after the output folder has been checked.
//
// The last stage goes beyond the classic rules, because MEncoder on this
// system cannot encode AAC, AC3, Mp2 or Wmav2 audio: such a run moves from
// MEncoder to FFmpeg. A run that must burn subtitles (MEncoder only) with a
// codec MEncoder lacks stays with FFmpeg and is converted without subtitles;
// the outcome then carries a notice (Proceed with a Message) for the user.
enum class TRuleStage {
    BeforeSourceCheck, // rules 1 to 11
    AfterSourceCheck,  // rules 12 and 13
    BeforeAssembly     // rule 14, and the audio codecs MEncoder cannot encode here
};

struct TRuleOutcome {
    enum Kind {
        Proceed, // Options holds the record with the rules' changes applied; a
                 // non-empty Message is a notice to show before going on
        Refuse,  // show Message in a box titled Caption; nothing changes
        Ask      // ask Message (Yes/No, titled Caption), then call again with the answer
    };
    Kind Result = Proceed;
    int Rule = 0; // the rule that refused or asks
    QString Message;
    QString Caption;
    TMsgKind MsgKind = TMsgKind::Error;
    ConversionOptions Options;
};

// Applies one stage of the rules to a copy of options. For the question of rule
// 12 pass the user's answer in vp8SinglePassAnswer (TAnswer::Yes or TAnswer::No);
// without one (TAnswer::Cancel) the stage stops at the question with Ask.
TRuleOutcome ResolveEncoder(const ConversionOptions &options, TRuleStage stage,
                            TAnswer vp8SinglePassAnswer = TAnswer::Cancel);

// Runs one stage against the record through Services::ui(): shows a refusal
// or a notice and on success writes the changes into options. Returns false when
// the run must not start (never in the last stage). For the stages without a
// question; a stage that would ask refuses here.
bool ApplyStartRules(ConversionOptions &options, TRuleStage stage);

// The same for any stage, the question included: `done` gets whether the run may
// start, at once or once the user has answered. options must live as long as
// context (the answer is dropped when context is gone).
void ApplyStartRules(ConversionOptions &options, TRuleStage stage, QObject *context,
                     std::function<void(bool)> done);
