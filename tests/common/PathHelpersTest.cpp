/*
 * Table-driven tests of the path helpers: URL detection, splitting a name into file, folder and
 * extension, changing extensions, adding separators, URL folders and combining, and expanding
 * relative names against a base. Each loop streams the input into the failure message, so a
 * failing row identifies itself. Names may mix "\\" and "/" as delimiters.
 */
#include "common/TTools.h"

#include <QDir>
#include <QTemporaryDir>
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

// An input paired with the expected result, for helpers that take a single name.
struct NameCase {
    const char *name, *expected;
};

TEST(PathHelpers, IsUrl)
{
    // Only http and https count as URLs, in any case and even without "//". Other schemes, and
    // "http:" inside a path, do not.
    const struct {
        const char *name;
        bool expected;
    } cases[] = {
        {"HTTPS://server/kurs.tpp", true}, {"http://server", true}, {"Http:relative", true},
        {"ftp://server/kurs.tpp", false}, {"httpx://server", false}, {"/home/http:/x", false}, {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsUrl(QString::fromUtf8(c.name)), c.expected) << c.name;
}

TEST(PathHelpers, PartsOfANameSplitAtAnyDelimiter)
{
    // The folder keeps its trailing delimiter. The extension comes from the last dot of the file
    // part only, so a dot in a folder name gives none and "archiv.tar.gz" gives ".gz".
    const struct {
        const char *name, *file, *folder, *ext;
    } cases[] = {
        {"C:\\Kurs\\Bild.BMP", "Bild.BMP", "C:\\Kurs\\", ".BMP"},
        {"/home/u/kurs.v2/Projekt", "Projekt", "/home/u/kurs.v2/", ""}, // the dot is in a folder name
        {"Bilder\\Sub/mixed.gif", "mixed.gif", "Bilder\\Sub/", ".gif"},
        {"C:datei.txt", "datei.txt", "C:", ".txt"},
        {"http://server/kurs/start.tpp", "start.tpp", "http://server/kurs/", ".tpp"},
        {"archiv.tar.gz", "archiv.tar.gz", "", ".gz"},
        {"ordner/", "", "ordner/", ""},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(FilePart(name), QString::fromUtf8(c.file)) << c.name;
        EXPECT_EQ(FolderPart(name), QString::fromUtf8(c.folder)) << c.name;
        EXPECT_EQ(ExtPart(name), QString::fromUtf8(c.ext)) << c.name;
    }
}

TEST(PathHelpers, ChangeExt)
{
    // Only the last extension of the file part is replaced. A trailing dot is replaced too, and an
    // empty name yields just the new extension.
    const NameCase cases[] = {
        {"kurs.v2\\Projekt", "kurs.v2\\Projekt.tup"}, // only dot in a folder name: appended
        {"/home/u/Projekt.tpj", "/home/u/Projekt.tup"},
        {"a.b.tpj", "a.b.tup"},
        {"Projekt.", "Projekt.tup"},
        {"", ".tup"},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(ChangeExt(QString::fromUtf8(c.name), ".tup"), QString::fromUtf8(c.expected)) << c.name;
}

TEST(PathHelpers, WithSeparator)
{
    // Local names have their backslashes turned into "/" and end in exactly one "/". URLs get a
    // "/" only if one is missing.
    const NameCase cases[] = {
        {"/home/u/kurs", "/home/u/kurs/"},
        {"/home/u/kurs/", "/home/u/kurs/"},
        {"Kurs\\Bilder", "Kurs/Bilder/"}, // local names get "/" throughout
        {"Kurs\\Bilder\\", "Kurs/Bilder/"},
        {"http://server/kurs", "http://server/kurs/"},
        {"http://server/kurs/", "http://server/kurs/"},
        {"", ""}, // no folder stays no folder (never the root)
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(WithSeparator(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(PathHelpers, UrlFolder)
{
    // Local names are cut after the last delimiter. For URLs, a bare host is kept whole, and a
    // last segment without an extension counts as a folder.
    const NameCase cases[] = {
        {"/home/u/kurs/start.tpp", "/home/u/kurs/"},
        {"Kurs\\start.tpp", "Kurs\\"},
        {"http://www.server.de", "http://www.server.de"},   // nothing after the host
        {"https://www.server.de", "https://www.server.de"}, // the same for https
        {"http://server/kurs/start.tpp", "http://server/kurs/"},
        {"HTTPS://server/kurs/seite.htm", "HTTPS://server/kurs/"},
        {"http://server/kurs/ordner", "http://server/kurs/ordner"}, // last segment without extension
        {"http://server/", "http://server/"},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(UrlFolder(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(PathHelpers, CombineUrl)
{
    // A relative name is appended after a "/", with backslashes turned into "/". A leading "/"
    // replaces the whole path after the host. A name with its own scheme, "mailto:" included,
    // replaces the base entirely.
    const struct {
        const char *base, *name, *expected;
    } cases[] = {
        {"http://server/kurs/", "bilder/a.gif", "http://server/kurs/bilder/a.gif"},
        {"http://server/kurs", "a.gif", "http://server/kurs/a.gif"},
        {"http://server/kurs/", "Bilder\\a.gif", "http://server/kurs/Bilder/a.gif"},
        {"http://server/kurs/", "/wurzel.htm", "http://server/wurzel.htm"},
        {"https://server/kurs/", "/wurzel.htm", "https://server/wurzel.htm"},
        {"https://server", "/wurzel.htm", "https://server/wurzel.htm"},
        {"http://server/kurs/", "mailto:info@server.de", "mailto:info@server.de"},
        {"http://server/kurs/", "https://other/x.htm", "https://other/x.htm"},
        {"/home/u/kurs/", "http://other/x.htm", "http://other/x.htm"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CombineUrl(QString::fromUtf8(c.base), QString::fromUtf8(c.name)), QString::fromUtf8(c.expected))
            << c.base << " + " << c.name;
}

TEST(PathHelpers, ExpandRelativeWorksOnPathsOnly)
{
    // A real folder is needed so that "kurs" exists and "fehlt" does not.
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath("kurs"));
    const QString current = QDir::currentPath();

    // The base may be a file or a folder, and only its folder part is used. For example,
    // root/kurs/projekt.tpj plus "..\\andere\\b.bmp" gives root/andere/b.bmp. Absolute and empty
    // names stay as they are, and so does any name whose base folder is missing or cannot be
    // entered.
    const struct {
        QString base, name, expected;
    } cases[] = {
        {root + "/kurs/projekt.tpj", "Bilder\\a.bmp", root + "/kurs/Bilder/a.bmp"},
        {root + "\\kurs\\projekt.tpj", "..\\andere\\b.bmp", root + "/andere/b.bmp"},
        {root + "/kurs/", "./x/../y.txt", root + "/kurs/y.txt"},
        {root + "/kurs/projekt.tpj", "Bilder\\", root + "/kurs/Bilder/"},
        {root + "/kurs/projekt.tpj", "/abs/name.gif", "/abs/name.gif"},
        {root + "/kurs/projekt.tpj", "", ""},
        {root + "/fehlt/projekt.tpj", "a.bmp", "a.bmp"}, // folder cannot be entered
        {"projekt.tpj", "a.bmp", "a.bmp"},                // no folder at all
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ExpandRelative(c.base, c.name), c.expected) << qPrintable(c.base) << " + " << qPrintable(c.name);
        // With a local base, CombineUrl must agree with ExpandRelative.
        EXPECT_EQ(CombineUrl(c.base, c.name), c.expected) << "CombineUrl " << qPrintable(c.name);
    }
    // Expanding must leave the process's working directory as it found it.
    EXPECT_EQ(QDir::currentPath(), current);
}

} // namespace
