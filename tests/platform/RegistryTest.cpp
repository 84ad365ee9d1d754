/*
 * Checks kiv::RegistryValue, which answers Windows registry lookups. For the Shell Folders key,
 * Personal and AppData come from the XDG folders under the isolated home. Other keys and values
 * are read from an INI-style file named by RegistryFileName, with key paths and value names
 * matched in any letter case. IsolatedHome gives each test its own home, so both the XDG folders
 * and the registry file lie under home.Home().
 */
#include "platform/Registry.h"

#include "support/IsolatedEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The full key, root included, as it is matched both here and as a section name in the file.
const QString ShellFolders = QStringLiteral(
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");

TEST(Registry, ShellFoldersAreTheXdgFolders)
{
    kivtest::IsolatedHome home;
    EXPECT_EQ(kiv::RegistryValue(ShellFolders, "Personal"), home.Home() + "/Documents");
    // A lower-cased key and an upper-cased value name still find the value.
    const QString appData = kiv::RegistryValue(ShellFolders.toLower(), "APPDATA");
    EXPECT_TRUE(appData.startsWith(home.Home() + "/")) << qPrintable(appData);
    EXPECT_TRUE(appData.endsWith("/share")) << qPrintable(appData);
    // Without a registry file everything else is empty.
    EXPECT_EQ(kiv::RegistryValue(ShellFolders, "Desktop"), "");
    // An empty value name asks for the key's default value.
    EXPECT_EQ(kiv::RegistryValue("HKEY_CLASSES_ROOT\\KivMaker.Document\\shell\\open\\command", ""), "");
}

TEST(Registry, OtherKeysComeFromTheRegistryFile)
{
    kivtest::IsolatedHome home;
    const QString file = kiv::RegistryFileName();
    EXPECT_TRUE(file.startsWith(home.Home() + "/")) << qPrintable(file);
    EXPECT_TRUE(file.endsWith("/KivMaker/registry.ini")) << qPrintable(file);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    // The @ entry is the default value and is read through an empty value name. The single E4 byte
    // must come back as ä.
    ASSERT_TRUE(kivtest::writeAll(file,
                                  "[HKEY_CLASSES_ROOT\\KivMaker.Document\\shell\\open\\command]\r\n"
                                  "@=\"/opt/kivmaker/KivMaker\" \"%1\"\r\n"
                                  "[HKEY_CURRENT_USER\\Software\\KivMaker]\r\n"
                                  "Path=/opt/kiv\xE4\r\n"
                                  "[" + ShellFolders.toLatin1() + "]\r\n"
                                  "Personal=/not/used\r\n"
                                  "Desktop=/home/desk\r\n"));

    struct Case {
        const char *key, *value, *expected;
    } cases[] = {
        {"HKEY_CLASSES_ROOT\\KivMaker.Document\\shell\\open\\command", "", "\"/opt/kivmaker/KivMaker\" \"%1\""},
        {"hkey_classes_root\\kivmaker.document\\SHELL\\open\\command", "", "\"/opt/kivmaker/KivMaker\" \"%1\""},
        {"HKEY_CURRENT_USER\\Software\\KivMaker", "path", "/opt/kiv\u00E4"},
        {"HKEY_LOCAL_MACHINE\\Software\\KivMaker", "Path", ""}, // the root is part of the key
        {"HKEY_CURRENT_USER\\Software\\KivMaker", "Other", ""},
        {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Desktop", "/home/desk"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kiv::RegistryValue(QString::fromUtf8(c.key), QString::fromUtf8(c.value)), QString::fromUtf8(c.expected))
            << c.key << " / " << c.value;

    // The XDG folder wins over the file for the shell folders.
    EXPECT_EQ(kiv::RegistryValue(ShellFolders, "Personal"), home.Home() + "/Documents");
}

} // namespace
