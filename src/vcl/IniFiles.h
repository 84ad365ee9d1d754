#pragma once
// In-memory INI file with the framework's semantics. Every INI file of the system goes
// through it: start options, project files, course settings, learner files, exercise
// definitions, command exchanges.
//
// - Section and key names are compared without regard to case; the first of duplicate
//   sections or keys is the one that counts.
// - Lines are trimmed of blanks and control characters at both ends; empty lines, comment
//   lines (";") and lines before the first section are dropped.
// - A key is the text before the first "=" (trailing blanks ignored); its value is the text
//   after that "=" as it stands.
// - Lines end in CR LF, LF or CR; text is Windows-1252.
// - Writing keeps section and key order, ends lines in CR LF and replaces the file through
//   a temporary file, so a failed write leaves the old file intact.
#include <QString>
#include <QStringList>

#include <vector>

class TMemIniFile
{
public:
    TMemIniFile() = default;
    // Reads the file when it exists; a missing or unreadable file gives an empty INI file.
    explicit TMemIniFile(const QString &fileName);

    const QString &FileName() const { return FFileName; }
    // Changes the file name; with reload, the contents are read from the new file.
    void Rename(const QString &fileName, bool reload);
    // Writes the contents to FileName(); false when that failed.
    bool UpdateFile() const;

    void Clear();
    // Replaces the contents by INI-style lines / Windows-1252 bytes.
    void SetStrings(const QStringList &lines);
    void SetText(const QByteArray &bytes);
    // The contents as lines: each section header, its lines, an empty line.
    QStringList GetStrings() const;

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) const;
    // Decimal or hexadecimal ("$1F", "0x1F"); anything else gives the default.
    int ReadInteger(const QString &section, const QString &ident, int defaultValue) const;
    // An integer: 0 is false, any other number true; no number gives the default.
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue) const;

    // Replaces the first line of the key or appends one; creates the section when missing.
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    void WriteBool(const QString &section, const QString &ident, bool value);

    // Key names of the section, in file order.
    QStringList ReadSection(const QString &section) const;
    // Section names in file order, each once.
    QStringList ReadSections() const;
    // Lines of the section ("key=value"), in file order.
    QStringList ReadSectionValues(const QString &section) const;

    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);
    // As in the framework, a section exists only when it holds at least one line.
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;

private:
    struct Section {
        QString Name;
        QStringList Lines;
    };

    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    void load();

    QString FFileName;
    std::vector<Section> FSections;
};
