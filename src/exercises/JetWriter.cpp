/*
 * Builds a Jet 4 database file in memory from tables given with their columns and rows, and can
 * save it to disk. WriteJet4 checks every table, then lays out the header page, one page for all
 * usage maps and the catalog's definition page, and after those each table's definition page
 * followed by its data pages. Memo and binary values may add long-value pages along the way. The
 * catalog table gets one row for itself and one for each table, and is written last so that its
 * rows can name every definition page. Definitions are written only once all rows exist, because
 * each one needs its usage map's pointer. The header is scrambled at the very end.
 */
#include "exercises/JetWriter.h"

#include "common/TTools.h"
#include "vcl/SysUtils.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>

namespace kiv::jet {
namespace {

constexpr int PageSize = 4096;
constexpr int DataPageHeader = 14;     // type, 1, free space, owner page, stamp, row count
constexpr int RowCountOffset = 12;
constexpr int InlineLimit = 1024;      // longer memo and binary values go to long-value pages
// This is the largest row that fits on an empty data page: 4096 minus 14 header bytes minus 2 for
// its one offset entry, which gives 4080.
constexpr int LongValueRowLimit = PageSize - DataPageHeader - 2;
// The bytes of one column's block in a table definition.
constexpr int ColumnBlockSize = 25;
// Written into each definition and into each of its column blocks.
constexpr quint32 StructureTag = 1625;
// The catalog's definition always sits on this page, and its own catalog row names it.
constexpr quint32 CatalogPage = 2;
constexpr int MaxNameLength = 64; // of tables and columns, as the database engine allows

// Writes little-endian at a fixed place, so the array must already be long enough. put32 writes
// the low half first.
void put16(QByteArray &b, int at, quint32 v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}

void put32(QByteArray &b, int at, quint32 v)
{
    put16(b, at, v & 0xffff);
    put16(b, at + 2, v >> 16);
}

// Grows the array, unlike put16 and put32.
void append16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}

void append32(QByteArray &b, quint32 v)
{
    append16(b, v & 0xffff);
    append16(b, v >> 16);
}

// Each UTF-16 code unit becomes two little-endian bytes, so a character outside the BMP takes four
// bytes.
QByteArray ucs2(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text)
        append16(bytes, c.unicode());
    return bytes;
}

// Fixed columns share the fixed area of a row in column order. All other columns go to the
// variable part.
bool isFixed(ColumnType type)
{
    return type == ColumnType::Long || type == ColumnType::AutoLong || type == ColumnType::DateTime;
}

int fixedSize(ColumnType type)
{
    return type == ColumnType::DateTime ? 8 : 4;
}

quint8 typeCode(ColumnType type)
{
    switch (type) {
    case ColumnType::Long:
    case ColumnType::AutoLong:
        return 0x04;
    case ColumnType::DateTime:
        return 0x08;
    case ColumnType::Text:
        return 0x0A;
    case ColumnType::Binary:
        return 0x0B;
    case ColumnType::Memo:
        return 0x0C;
    }
    return 0x04;
}

// Days since 1899-12-30 with the time of day as the fraction.
double oleDate(const QDateTime &when)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const QDateTime utc(when.date(), when.time(), Qt::UTC);
    return double(epoch.msecsTo(utc)) / 86400000.0;
}

// The pages of the file being built, and rows placed into data pages.
class PageFile
{
public:
    int NewPage()
    {
        FPages.append(QByteArray(PageSize, '\0'));
        return int(FPages.size() - 1);
    }

    // Sets the type byte, the owner page at offset 4, and the free space at offset 2, which at
    // first is everything after the header.
    int NewDataPage(quint32 owner)
    {
        const int page = NewPage();
        QByteArray &p = FPages[page];
        p[0] = 0x01;
        p[1] = 0x01;
        put32(p, 4, owner);
        put16(p, 2, PageSize - DataPageHeader);
        return page;
    }

    // Places the row on the page; false when it does not fit.
    bool AddRow(int page, const QByteArray &row, int &rowIndex)
    {
        // Rows fill the page downward from its end, and the offset table grows upward from byte
        // 14. The last offset therefore marks where the next row must end.
        QByteArray &p = FPages[page];
        const int rows = quint8(p[RowCountOffset]) | (quint8(p[RowCountOffset + 1]) << 8);
        const int end = rows == 0 ? PageSize
                                  : (quint8(p[DataPageHeader + 2 * (rows - 1)])
                                     | (quint8(p[DataPageHeader + 2 * (rows - 1) + 1]) << 8));
        // For example, a first row of 100 bytes starts at 3996. The table then ends at 16, offset
        // 3996 is stored at 14, the count becomes 1 and the free space becomes 3980.
        const int start = end - int(row.size());
        const int tableEnd = DataPageHeader + 2 * (rows + 1);
        // A row's index must fit in the low byte of a pointer, so a page takes at most 255 rows.
        if (start < tableEnd || rows >= 255)
            return false;
        std::copy(row.begin(), row.end(), p.begin() + start);
        put16(p, DataPageHeader + 2 * rows, quint32(start));
        put16(p, RowCountOffset, quint32(rows + 1));
        put16(p, 2, quint32(start - tableEnd));
        rowIndex = rows;
        return true;
    }

    QByteArray &operator[](int page) { return FPages[page]; }
    int Count() const { return int(FPages.size()); }
    // Page n ends up at byte n * 4096, which is why page numbers serve directly as offsets in
    // pointers.
    QByteArray Bytes() const { return FPages.join(); }

    // Memo and binary values longer than fit in a row: the 12-byte field plus, for short
    // values, the value itself.
    QByteArray LongValue(const QByteArray &data)
    {
        QByteArray field;
        const quint32 length = quint32(data.size());
        // Values of up to 1024 bytes stay inline in the row, flagged with bit 31.
        if (data.size() <= InlineLimit) {
            append32(field, length | 0x80000000u);
            append32(field, 0);
            append32(field, 0);
            field.append(data);
            return field;
        }
        // Values of up to 4080 bytes go as one row of the shared long-value page, flagged with bit
        // 30.
        if (data.size() <= LongValueRowLimit) {
            append32(field, length | 0x40000000u);
            append32(field, AddLongValueRow(data));
            append32(field, 0);
            return field;
        }
        // A chain of rows, each on a page of its own: the pointer to the next row, then a part.
        constexpr int part = LongValueRowLimit - 4;
        // A part is 4076 bytes, so 10000 bytes take 3 rows of 4076, 4076 and 1848 bytes.
        const int parts = int((data.size() + part - 1) / part);
        QList<int> pages;
        // All chain pages are created first, so that each row can name the page of the next one.
        for (int i = 0; i < parts; ++i)
            pages.append(NewDataPage(LongValueOwner));
        for (int i = 0; i < parts; ++i) {
            QByteArray row;
            // Row index 0 is implied, because each chain page holds only this one row.
            append32(row, i + 1 < parts ? quint32(pages[i + 1]) << 8 : 0);
            row.append(data.mid(qsizetype(i) * part, part));
            int rowIndex = 0;
            AddRow(pages[i], row, rowIndex);
        }
        // Neither flag bit is set, which marks the value as a chain.
        append32(field, length);
        append32(field, quint32(pages[0]) << 8);
        append32(field, 0);
        return field;
    }

private:
    static constexpr quint32 LongValueOwner = 0x4C41564C; // "LVAL"

    // The current long-value page is reused until a row no longer fits, and then a fresh one is
    // started. The result is a page-and-row pointer.
    quint32 AddLongValueRow(const QByteArray &row)
    {
        int rowIndex = 0;
        if (FLongValuePage < 0 || !AddRow(FLongValuePage, row, rowIndex)) {
            FLongValuePage = NewDataPage(LongValueOwner);
            AddRow(FLongValuePage, row, rowIndex);
        }
        return (quint32(FLongValuePage) << 8) | quint32(rowIndex);
    }

    QList<QByteArray> FPages;
    // -1 means no long-value page exists yet.
    int FLongValuePage = -1;
};

struct Layout {
    QList<int> FixedOffset; // per column, -1 for variable ones
    QList<int> VarIndex;    // per column, -1 for fixed ones
    int FixedBytes = 0;
    int VarCount = 0;
};

// For example, columns Long, Text, DateTime and Memo give FixedOffset 0, -1, 4, -1 and VarIndex
// -1, 0, -1, 1, with 12 fixed bytes and 2 variable columns.
Layout layoutOf(const Table &table)
{
    Layout layout;
    for (const Column &column : table.Columns) {
        if (isFixed(column.Type)) {
            layout.FixedOffset.append(layout.FixedBytes);
            layout.VarIndex.append(-1);
            layout.FixedBytes += fixedSize(column.Type);
        } else {
            layout.FixedOffset.append(-1);
            layout.VarIndex.append(layout.VarCount++);
        }
    }
    return layout;
}

QByteArray encodeRow(PageFile &file, const Table &table, const Layout &layout, const QVariantList &values)
{
    const int columns = int(table.Columns.size());
    QByteArray row;
    append16(row, quint32(columns));
    row.append(QByteArray(layout.FixedBytes, '\0'));
    QByteArray nullMask((columns + 7) / 8, '\0');
    QList<int> varOffsets(layout.VarCount, 0);
    for (int i = 0; i < columns; ++i) {
        const Column &column = table.Columns[i];
        // value() gives an invalid QVariant for an index past the list's end, so a short value
        // list stores nulls.
        const QVariant value = values.value(i);
        const bool present = !value.isNull() && value.isValid();
        if (present)
            nullMask[i / 8] = char(quint8(nullMask[i / 8]) | (1 << (i % 8)));
        if (isFixed(column.Type)) {
            if (!present)
                continue;
            // The 2 skips the column count at the start of the row.
            const int at = 2 + layout.FixedOffset[i];
            if (column.Type == ColumnType::DateTime) {
                const double days = oleDate(value.toDateTime());
                quint64 raw = 0;
                std::memcpy(&raw, &days, sizeof raw);
                // The double's eight bytes are stored as two little-endian words, the low word
                // first.
                put32(row, at, quint32(raw & 0xffffffffu));
                put32(row, at + 4, quint32(raw >> 32));
            } else {
                put32(row, at, quint32(value.toInt()));
            }
            continue;
        }
        // The offset is recorded even for a null, so its span, up to the next offset, is empty.
        varOffsets[layout.VarIndex[i]] = int(row.size());
        if (!present)
            continue;
        switch (column.Type) {
        case ColumnType::Text:
            // The text is cut to the column's length in characters before it is encoded.
            row.append(ucs2(value.toString().left(column.Length)));
            break;
        case ColumnType::Memo:
            // LongValue may add long-value pages to the file, which is why the file is passed in.
            row.append(file.LongValue(ucs2(value.toString())));
            break;
        case ColumnType::Binary:
            row.append(file.LongValue(value.toByteArray()));
            break;
        default:
            break;
        }
    }
    if (layout.VarCount > 0) {
        append16(row, quint32(row.size())); // end of the variable data
        for (int v = layout.VarCount - 1; v >= 0; --v)
            append16(row, quint32(varOffsets[v]));
        append16(row, quint32(layout.VarCount));
    }
    row.append(nullMask);
    return row;
}

// The table's rows on pages of their own, in order. Returns the pages used.
QList<int> writeRows(PageFile &file, const Table &table, int definitionPage)
{
    const Layout layout = layoutOf(table);
    QList<int> pages;
    int page = -1;
    for (const QVariantList &values : table.Rows) {
        const QByteArray row = encodeRow(file, table, layout, values);
        int rowIndex = 0;
        // A new page is started when the row does not fit on the current one. Each table has its
        // own pages, owned by its definition page.
        if (page < 0 || !file.AddRow(page, row, rowIndex)) {
            page = file.NewDataPage(quint32(definitionPage));
            pages.append(page);
            // A row that fails even on an empty page is larger than 4080 bytes.
            if (!file.AddRow(page, row, rowIndex))
                throw Exception(QStringLiteral("Eine Zeile der Tabelle \"%1\" passt auf keine Datenbankseite").arg(table.Name));
        }
    }
    return pages;
}

// A page usage map of type 0 covering the pages: type, first page, one bit per page.
QByteArray usageMap(const QList<int> &pages)
{
    // An empty table gets the five-byte map header with no bitmap.
    QByteArray map(5, '\0');
    if (pages.isEmpty())
        return map;
    const int first = *std::min_element(pages.begin(), pages.end());
    const int last = *std::max_element(pages.begin(), pages.end());
    put32(map, 1, quint32(first));
    // For example, pages 5, 6 and 13 give first page 5 and two bitmap bytes. Bits 0 and 1 of byte
    // 0 are set, and bit 0 of byte 1 is set, since 13 - 5 = 8.
    QByteArray bits((last - first) / 8 + 1, '\0');
    for (int page : pages)
        bits[(page - first) / 8] = char(quint8(bits[(page - first) / 8]) | (1 << ((page - first) % 8)));
    return map + bits;
}

// The bytes a table's definition takes on its page, up to the end of the column names.
int definitionSize(const Table &table)
{
    // This counts 63 header bytes, 25 per column and 2 for the end marker, plus a 2-byte length
    // and 2 bytes per character for each name. Ten columns of four-character names give 63 + 250 +
    // 2 + 100 = 415.
    int size = 63 + ColumnBlockSize * int(table.Columns.size()) + 2;
    for (const Column &column : table.Columns)
        size += 2 + 2 * int(column.Name.size());
    return size;
}

// Names and text lengths the file format takes, and a definition that fits its page.
void checkTable(const Table &table)
{
    auto checkName = [](const QString &name, const QString &what) {
        if (name.isEmpty() || name.size() > MaxNameLength)
            throw Exception(QStringLiteral("Der Name %1 \"%2\" ist leer oder länger als %3 Zeichen")
                                .arg(what, name).arg(MaxNameLength));
    };
    checkName(table.Name, QStringLiteral("der Tabelle"));
    if (table.Columns.isEmpty())
        throw Exception(QStringLiteral("Die Tabelle \"%1\" hat keine Spalten").arg(table.Name));
    for (const Column &column : table.Columns) {
        checkName(column.Name, QStringLiteral("der Spalte"));
        // Text columns need a length, because writeDefinition stores twice that length and
        // encodeRow cuts values to it.
        if (column.Type == ColumnType::Text && (column.Length < 1 || column.Length > MaxTextLength))
            throw Exception(QStringLiteral("Die Textspalte \"%1\" muss 1 bis %2 Zeichen lang sein")
                                .arg(column.Name).arg(MaxTextLength));
    }
    // The definition plus 8 more bytes must fit in the page, which keeps the free space that
    // writeDefinition stores from going negative.
    if (definitionSize(table) + 8 > PageSize)
        throw Exception(QStringLiteral("Die Tabelle \"%1\" hat zu viele Spalten").arg(table.Name));
}

void writeDefinition(PageFile &file, int page, const Table &table, bool systemTable, quint32 usagePointer)
{
    const Layout layout = layoutOf(table);
    QByteArray &p = file[page];
    p[0] = 0x02;
    p[1] = 0x01;
    put32(p, 12, StructureTag);
    // The row count is what a reader expects to find in the table. The import refuses a table that
    // yields fewer rows.
    put32(p, 16, quint32(table.Rows.size()));
    bool autoNumber = false;
    for (const Column &column : table.Columns)
        autoNumber = autoNumber || column.Type == ColumnType::AutoLong;
    // The next number is the largest value in the first AutoLong column plus 1. For example,
    // values 1, 2 and 7 give 8, and a table without rows gives 1.
    if (autoNumber) {
        int next = 0;
        const int autoColumn = int(std::find_if(table.Columns.begin(), table.Columns.end(),
                                                [](const Column &c) { return c.Type == ColumnType::AutoLong; })
                                   - table.Columns.begin());
        for (const QVariantList &row : table.Rows)
            next = std::max(next, row.value(autoColumn).toInt());
        put32(p, 20, quint32(next + 1));
        p[24] = 0x01;
    }
    p[40] = char(systemTable ? 0x53 : 0x4E);
    const int columns = int(table.Columns.size());
    // The column count is written at both offsets 41 and 45.
    put16(p, 41, quint32(columns));
    put16(p, 43, quint32(layout.VarCount));
    put16(p, 45, quint32(columns));
    put32(p, 47, 0); // no indexes
    put32(p, 51, 0);
    // The same usage-map pointer goes into both places.
    put32(p, 55, usagePointer);
    put32(p, 59, usagePointer);
    int at = 63;
    for (int i = 0; i < columns; ++i) {
        const Column &column = table.Columns[i];
        p[at] = char(typeCode(column.Type));
        put32(p, at + 1, StructureTag);
        put16(p, at + 5, quint32(i));
        // The index of the other kind is written as 0, so every column gets one column number plus
        // either a variable index or a fixed offset.
        put16(p, at + 7, quint32(std::max(layout.VarIndex[i], 0)));
        put16(p, at + 9, quint32(i));
        if (column.Type == ColumnType::Text || column.Type == ColumnType::Memo)
            put16(p, at + 11, 0x409); // general sort order
        quint8 flags = 0x02;           // updatable
        if (isFixed(column.Type))
            flags |= 0x01;
        if (column.Type == ColumnType::AutoLong)
            flags |= 0x04;
        p[at + 15] = char(flags);
        put16(p, at + 21, quint32(std::max(layout.FixedOffset[i], 0)));
        // Fixed columns give their byte size, text gives 2 bytes per character, and memo and
        // binary give 0.
        const int length = isFixed(column.Type) ? fixedSize(column.Type)
                           : column.Type == ColumnType::Text ? column.Length * 2
                                                             : 0;
        put16(p, at + 23, quint32(length));
        at += ColumnBlockSize;
    }
    // The names follow all column blocks, in the same order.
    for (const Column &column : table.Columns) {
        const QByteArray name = ucs2(column.Name);
        put16(p, at, quint32(name.size()));
        std::copy(name.begin(), name.end(), p.begin() + at + 2);
        at += 2 + int(name.size());
    }
    put16(p, at, 0xffff); // end of the variable-column usage list
    at += 2;
    // The length stored at offset 8 counts from offset 8 to the end of the definition, and the
    // free space takes the rest of the page.
    put32(p, 8, quint32(at - 8));
    put16(p, 2, quint32(PageSize - at - 8));
}

// The header page: format code Jet 4, sort order and code page, no encryption key; the
// region after 0x18 is stored scrambled with the fixed RC4 key every reader applies.
void writeHeader(PageFile &file)
{
    QByteArray &p = file[0];
    p[0] = 0x00;
    p[1] = 0x01;
    const QByteArray engine("Standard Jet DB");
    std::copy(engine.begin(), engine.end(), p.begin() + 4);
    // A non-zero value here is what makes the import read the file with 4096-byte pages.
    p[0x14] = 0x01;
    put16(p, 0x3c, 1252);
    put32(p, 0x3e, 0);
    put16(p, 0x6e, 0x409);

    // Key scheduling over the four key bytes, then 128 bytes of keystream XORed in place over 0x18
    // to 0x97. The fields above must already be set, because this must be the last change to that
    // region.
    std::array<quint8, 256> state{};
    for (int i = 0; i < 256; ++i)
        state[i] = quint8(i);
    const quint8 key[4] = {0xc7, 0xda, 0x39, 0x6b};
    quint8 j = 0;
    for (int i = 0; i < 256; ++i) {
        j = quint8(j + key[i % 4] + state[i]);
        std::swap(state[i], state[j]);
    }
    quint8 x = 0, y = 0;
    for (int i = 0; i < 128; ++i) {
        x = quint8(x + 1);
        y = quint8(y + state[x]);
        std::swap(state[x], state[y]);
        p[0x18 + i] = char(quint8(p[0x18 + i]) ^ state[quint8(state[x] + state[y])]);
    }
}

Table catalogTable()
{
    Table catalog;
    catalog.Name = QStringLiteral("MSysObjects");
    // The catalog's own columns, filled by WriteJet4 with one row for the catalog itself and one
    // for each table.
    catalog.Columns = {{QStringLiteral("Id"), ColumnType::Long},
                       {QStringLiteral("ParentId"), ColumnType::Long},
                       {QStringLiteral("Name"), ColumnType::Text, 128},
                       {QStringLiteral("Type"), ColumnType::Long},
                       {QStringLiteral("Flags"), ColumnType::Long},
                       {QStringLiteral("LvProp"), ColumnType::Binary}};
    return catalog;
}

} // namespace

QByteArray WriteJet4(const QList<Table> &tables)
{
    // Every table is checked before any page is built, so a bad table ends the write before any
    // page exists.
    for (const Table &table : tables)
        checkTable(table);
    PageFile file;
    file.NewPage();              // 0: header
    const int mapPage = file.NewDataPage(0); // 1: usage maps
    file.NewPage();              // 2: the catalog's definition
    constexpr quint32 systemFlags = 0x80000002u;

    Table catalog = catalogTable();
    // The catalog's own row gives its definition page as its Id.
    catalog.Rows.append({int(CatalogPage), 0, QStringLiteral("MSysObjects"), 1, int(systemFlags), QVariant()});

    struct Placed {
        int Definition;
        QList<int> Pages;
    };
    QList<Placed> placed;
    for (const Table &table : tables) {
        // The definition page is taken before the rows, so its number can be written as the owner
        // of the table's data pages.
        const int definition = file.NewPage();
        placed.append({definition, writeRows(file, table, definition)});
        catalog.Rows.append({definition, 0, table.Name, 1, 0, QVariant()});
    }
    // The catalog's rows go in only after all tables, because each row needs its table's
    // definition page.
    const QList<int> catalogPages = writeRows(file, catalog, int(CatalogPage));

    // Each call adds one map row to page 1, which all maps share. Many tables, or tables spread
    // over distant pages, can fill it up.
    auto mapPointer = [&](const QList<int> &pages) {
        int rowIndex = 0;
        if (!file.AddRow(mapPage, usageMap(pages), rowIndex))
            throw Exception(QStringLiteral("Zu viele oder zu große Tabellen für eine Datenbankdatei"));
        return (quint32(mapPage) << 8) | quint32(rowIndex);
    };
    writeDefinition(file, int(CatalogPage), catalog, true, mapPointer(catalogPages));
    for (int i = 0; i < tables.size(); ++i)
        writeDefinition(file, placed[i].Definition, tables[i], false, mapPointer(placed[i].Pages));
    // The header comes last, because the scrambling must be the final change to page 0.
    writeHeader(file);
    return file.Bytes();
}

bool SaveJet4(const QString &fileName, const QList<Table> &tables, QString *reason)
{
    QByteArray bytes;
    try {
        bytes = WriteJet4(tables);
    } catch (const Exception &e) {
        if (reason)
            *reason = e.Message();
        return false;
    }
    return WriteFileData(fileName, bytes, reason);
}

} // namespace kiv::jet
