// libFuzzer target: arbitrary bytes as a course server's answer to a login: the result is
// read, its defaults applied and its course structure taken, as the learner record does.
// Nothing read may crash, hang, or ask for more items than the answer has lines.
// Seeds: fuzz/seeds/command_reply/ and the login answer of tests/learner (fuzz/seed-dirs.txt).
#include "learner/KivCourseExchange.h"
#include "learner/KivRosAdmin.h"
#include "vcl/Windows1252.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TKivCommandReply reply = ReadCommandReply(kiv::DecodeAnsi(QByteArrayView(data, qsizetype(size))));
    if (reply.Ok != (reply.ErrorNo == 0))
        __builtin_trap();
    TKivRosAdminUserData record;
    record.Prompts = {};
    int defaults = 0;
    record.SetProjectDefault = [&defaults](const QString &name, const QString &value) {
        if (name.isEmpty() || value.isEmpty())
            __builtin_trap();
        ++defaults;
    };
    record.ApplyLoginDefaults(reply.Lines);
    if (defaults > reply.Lines.size())
        __builtin_trap();
    record.LoginResult = reply.Lines;
    if (record.ServerStructure().size() > reply.Lines.size())
        __builtin_trap();
    return 0;
}
