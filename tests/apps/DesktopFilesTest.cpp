// The files a desktop reads to offer the player for tutorial projects: the menu entry opens a
// file with the player, and every file type it names is defined with its patterns and magic.
#include "support/TestSupport.h"

#include <QSettings>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

const QString LinuxData = QStringLiteral(KIV_SOURCE_DIR "/data/linux/");

struct MimeType {
    QStringList globs;
    QStringList magic;
};

QMap<QString, MimeType> readMimeTypes()
{
    QMap<QString, MimeType> types;
    QXmlStreamReader xml(kivtest::readAll(LinuxData + QStringLiteral("kivplayer-mime.xml")));
    QString current;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("mime-type"))
            current = xml.attributes().value(QLatin1String("type")).toString();
        else if (name == QLatin1String("glob"))
            types[current].globs << xml.attributes().value(QLatin1String("pattern")).toString();
        else if (name == QLatin1String("match"))
            types[current].magic << xml.attributes().value(QLatin1String("value")).toString();
    }
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    return types;
}

} // namespace

TEST(DesktopFiles, TheMenuEntryOpensTheProjectTypesThatAreDefined)
{
    const QMap<QString, MimeType> types = readMimeTypes();
    EXPECT_EQ(types.value("application/x-kivplayer-project").globs, QStringList{"*.tpj"});
    EXPECT_EQ(types.value("application/x-kivplayer-start").globs, QStringList{"*.tpp"});
    EXPECT_EQ(types.value("application/x-kivplayer-pages").globs, QStringList{"*.tup"});
    EXPECT_EQ(types.value("application/x-kivplayer-pages").magic, (QStringList{"TUCL", "KIV3"}));

    QSettings entry(LinuxData + QStringLiteral("kivplayer.desktop"), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value("Type").toString(), "Application");
    EXPECT_EQ(entry.value("Exec").toString(), "kivplayer %f");
    EXPECT_EQ(entry.value("Icon").toString(), "kivplayer");
    // A list value with ";" comes back as a list from the INI reader.
    QStringList offered = entry.value("MimeType").toStringList();
    offered.removeAll(QString());
    ASSERT_FALSE(offered.isEmpty());
    for (const QString &type : offered)
        EXPECT_TRUE(types.contains(type)) << qPrintable(type);
}
