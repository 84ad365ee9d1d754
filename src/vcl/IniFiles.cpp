/*
 * Holds an INI file as a list of sections, each a name plus its trimmed lines, and answers reads
 * and writes on that list. The file itself is touched only by load (from the constructor or Rename
 * with reload) and by UpdateFile. Bytes are decoded, split by splitLines and built into sections
 * by SetStrings; GetStrings rebuilds the lines for UpdateFile. Every lookup goes through
 * findSection and indexOfKey, which scan in order and stop at the first case-insensitive match.
 * Duplicates therefore stay stored and are written back, but they are not read.
 */
#include "vcl/IniFiles.h"

#include "vcl/SafeSave.h"
#include "vcl/SysUtils.h"
#include "vcl/Windows1252.h"

#include <QFile>

namespace {

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Key of a "key=value" line, or a null view for a line without "=".
QStringView keyOf(const QString &line)
{
    // The first "=" splits the line, so values may contain "=": "Cmd=a=b" has key "Cmd" and value
    // "a=b".
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return {};
    QStringView key = QStringView(line).left(eq);
    // Characters up to U+0020 (blanks, tabs, control characters) are dropped from the end: "Width
    // \t=5" gives "Width".
    while (!key.isEmpty() && key.back().unicode() <= u' ')
        key.chop(1);
    return key;
}

qsizetype indexOfKey(const QStringList &lines, const QString &ident)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView key = keyOf(lines[i]);
        // Lines without "=" never match a key.
        if (!key.isNull() && sameName(key, ident))
            return i;
    }
    return -1;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF counts as one break, and a lone CR or LF as one each: "a\r\n\r\nb" gives "a", "",
        // "b".
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A text ending in a break adds no empty last line: "a\n" gives just "a".
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

} // namespace

TMemIniFile::TMemIniFile(const QString &fileName)
    : FFileName(fileName)
{
    load();
}

void TMemIniFile::Rename(const QString &fileName, bool reload)
{
    FFileName = fileName;
    // Without reload the contents stay, so a following UpdateFile writes them under the new name.
    if (reload)
        load();
}

void TMemIniFile::load()
{
    // Cleared first, so an empty name or a failed open leaves an empty file rather than the old
    // contents.
    Clear();
    QFile file(FFileName);
    if (!FFileName.isEmpty() && file.open(QIODevice::ReadOnly))
        SetText(file.readAll());
}

bool TMemIniFile::UpdateFile() const
{
    if (FFileName.isEmpty())
        return false;
    QByteArray bytes;
    for (const QString &line : GetStrings()) {
        bytes += kiv::EncodeAnsi(line);
        // Every line gets CR LF, including the empty line after the last section.
        bytes += "\r\n";
    }
    return kiv::SaveFileBytes(FFileName, bytes);
}

void TMemIniFile::Clear()
{
    FSections.clear();
}

void TMemIniFile::SetText(const QByteArray &bytes)
{
    SetStrings(splitLines(kiv::DecodeAnsi(bytes)));
}

void TMemIniFile::SetStrings(const QStringList &lines)
{
    Clear();
    Section *current = nullptr;
    for (const QString &raw : lines) {
        const QString line = kiv::Trim(raw);
        // The check runs after trimming, so an indented "; note" is dropped as well.
        if (line.isEmpty() || line.front() == u';')
            continue;
        // "[ Main ]" gives the name "Main", and "[]" gives a section with an empty name.
        if (line.front() == u'[' && line.back() == u']' && line.size() >= 2) {
            FSections.push_back({kiv::Trim(QStringView(line).sliced(1, line.size() - 2)), {}});
            // The pointer is taken after push_back, because push_back may move the existing
            // sections.
            current = &FSections.back();
        } else if (current) {
            // Lines without "=" are kept and written back, but they are never read as keys.
            current->Lines.append(line);
        }
    }
}

QStringList TMemIniFile::GetStrings() const
{
    QStringList lines;
    for (const Section &section : FSections) {
        lines.append(u'[' + section.Name + u']');
        lines += section.Lines;
        // An empty section is still written as its header plus a blank line.
        lines.append(QString());
    }
    return lines;
}

const TMemIniFile::Section *TMemIniFile::findSection(const QString &name) const
{
    for (const Section &section : FSections) {
        if (sameName(section.Name, name))
            return &section;
    }
    return nullptr;
}

TMemIniFile::Section *TMemIniFile::findSection(const QString &name)
{
    // Reuses the const search; the const_cast only undoes the const added here.
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    const Section *s = findSection(section);
    if (!s)
        return defaultValue;
    const qsizetype i = indexOfKey(s->Lines, ident);
    if (i < 0)
        return defaultValue;
    const QString &line = s->Lines[i];
    // The value is not trimmed: a stored "Name = Bob" reads as " Bob".
    return line.mid(line.indexOf(u'=') + 1);
}

int TMemIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    return kiv::StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

bool TMemIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue) const
{
    // The default goes through the integer as 1 or 0: "2" reads true and "yes" gives the default.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        // A new section takes the name exactly as given and goes at the end.
        FSections.push_back({section, {}});
        s = &FSections.back();
    }
    // A replaced line takes the spelling passed now: "Width=3" written as WIDTH with 5 becomes
    // "WIDTH=5".
    const QString line = ident + u'=' + value;
    const qsizetype i = indexOfKey(s->Lines, ident);
    if (i >= 0)
        s->Lines[i] = line;
    else
        s->Lines.append(line);
}

void TMemIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const Section *s = findSection(section)) {
        for (const QString &line : s->Lines) {
            const QStringView key = keyOf(line);
            if (!key.isNull())
                keys.append(key.toString());
        }
    }
    return keys;
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    for (const Section &section : FSections) {
        // Only the first of sections with names equal apart from case passes: "[A]" followed by
        // "[a]" yields "A" once.
        if (findSection(section.Name) == &section)
            names.append(section.Name);
    }
    return names;
}

QStringList TMemIniFile::ReadSectionValues(const QString &section) const
{
    const Section *s = findSection(section);
    return s ? s->Lines : QStringList();
}

void TMemIniFile::EraseSection(const QString &section)
{
    if (const Section *s = findSection(section))
        FSections.erase(FSections.begin() + (s - FSections.data()));
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident)
{
    if (Section *s = findSection(section)) {
        const qsizetype i = indexOfKey(s->Lines, ident);
        // Only the first matching line goes; a later duplicate of the key is then the one read.
        if (i >= 0)
            s->Lines.removeAt(i);
    }
}

bool TMemIniFile::SectionExists(const QString &section) const
{
    const Section *s = findSection(section);
    return s && !s->Lines.isEmpty();
}

bool TMemIniFile::ValueExists(const QString &section, const QString &ident) const
{
    const Section *s = findSection(section);
    // A key counts even with an empty value, as in "Key=".
    return s && indexOfKey(s->Lines, ident) >= 0;
}
