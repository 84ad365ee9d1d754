// libFuzzer target: arbitrary bytes as an INI file (Windows-1252 text) and as a start-options
// file (".tpp"), read as the player reads them at start. Reading must never crash or hang.
// Seeds: fuzz/seeds/start_options/.
#include "shell/StartOptions.h"
#include "vcl/IniFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TMemIniFile ini;
    ini.SetText(bytes);
    for (const QString &line : ini.GetStrings())
        if (line.startsWith(u'[') && line.endsWith(u']'))
            ini.ReadInteger(line.mid(1, line.size() - 2), QStringLiteral("WinMode"), 0);

    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Start.tpp"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        return 0;
    out.close();
    TKivStartOptions options;
    QString userDataPath;
    int debugLevel = 0;
    kiv::ReadStartOptions(file, {}, false, options, userDataPath, debugLevel);
    kiv::ReadStartOptions(file, {}, true, options, userDataPath, debugLevel);
    return 0;
}
