/*
 * Copies every user table of a Jet file into an SQLite database through mdbtools, and checks the
 * file wherever the reader would otherwise trust it. ImportJetDatabase checks the header and
 * length, gives mdbtools a private copy of the bytes, reads the catalog and passes each user table
 * to one TableCopier, all inside a single BEGIN/COMMIT. TableCopier creates the table and binds
 * every column so that each fetch records where the values lie on the reader's page buffer. It
 * then decodes those raw bytes itself: integers, dates, texts, and memo or binary values that may
 * sit on other pages. Damage ends the import with EJetImportError, and the cancel flag is checked
 * once per fetched record.
 */
#include "JetImport.h"

#include <glib.h>
#include <mdbtools.h>

#include <QDateTime>
#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The size of the field that a memo or long binary value leaves in its row, which is the 12 bytes
// that LongValue reads. Taking the library's constant keeps this check in step with the reader.
constexpr int LongValueHeader = MDB_MEMO_OVERHEAD;

// Every message about a damaged file is built here, and the detail names the table, field or file
// part that failed.
QString damaged(const QString &detail)
{
    return QStringLiteral("Die Datenbankdatei ist beschädigt (%1).").arg(detail);
}

// A little-endian 32-bit read, so the caller must have four bytes at p. For example, bytes 01 02
// 00 00 give 0x201, which is 513.
quint32 get32(const unsigned char *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// These deleters let unique_ptr release the handle and the table definition on every path,
// including the exceptions thrown in the middle of a copy.
struct HandleCloser {
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

// Jet 4 text: UCS-2, or the compressed form (after FF FE) in which a zero byte switches between
// one byte per character and two.
QString decodeText(const unsigned char *data, qsizetype size)
{
    QString text;
    // An example of the compressed form: FF FE 41 42 00 3A 04 gives "A" and "B" one byte each, and
    // after the zero it gives U+043A from two bytes.
    if (size >= 2 && data[0] == 0xff && data[1] == 0xfe) {
        text.reserve(size - 2);
        bool compressed = true;
        for (qsizetype i = 2; i < size;) {
            if (data[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                text.append(QChar(char16_t(data[i])));
                ++i;
            } else if (i + 1 < size) {
                text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
                i += 2;
            } else {
                // A lone last byte in two-byte mode has no partner, so decoding stops there.
                break;
            }
        }
        return text;
    }
    // Plain UCS-2 is read in pairs, and an odd last byte is ignored.
    text.reserve(size / 2);
    for (qsizetype i = 0; i + 1 < size; i += 2)
        text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
    return text;
}

// Days since 1899-12-30; the fraction is the time of day, also for days before that date.
QVariant decodeDate(const unsigned char *data)
{
    double days = 0;
    // The bytes are copied out rather than read through a cast, because the value may lie anywhere
    // in the page buffer.
    std::memcpy(&days, data, sizeof days);
    // NaN, infinities and values beyond 3e6 days (about 8200 years either way) become NULL instead
    // of a date.
    if (!std::isfinite(days) || std::fabs(days) > 3e6)
        return {};
    // The truncated day count and the absolute fraction carry out the rule above. For example,
    // -1.25 goes one day back and then 6 hours forward, giving 1899-12-29 06:00.
    const double whole = std::trunc(days);
    const qint64 msecs = qint64(std::llround(std::fabs(days - whole) * 86400000.0));
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const QDateTime when = epoch.addDays(qint64(whole)).addMSecs(msecs);
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Copies one table at a time. It holds the open handle, whose page buffer Value reads, and limits
// that come from the page size and the file length.
class TableCopier
{
public:
    // The page count is the file length divided by the page size. For a 1 MiB file with 4096-byte
    // pages that is 256, and a long-value chain may then have at most 257 rows. Only 2048-byte
    // pages mean single-byte text.
    TableCopier(MdbHandle *mdb, qsizetype fileSize, const std::atomic<bool> *cancelled)
        : FMdb(mdb), FPageSize(int(mdb->fmt->pg_size)), FPageCount(fileSize / FPageSize),
          FMaxChainRows(FPageCount + 1),
          FSingleByteText(FPageSize == 2048), FCancelled(cancelled)
    {
    }

    // The order matters: read the columns, check the usage map before anything is fetched, create
    // the table, bind, rewind, then insert each row with one prepared statement.
    void Copy(MdbCatalogEntry *entry, TSqlDatabase &db)
    {
        const QString tableName = QString::fromUtf8(entry->object_name);
        std::unique_ptr<MdbTableDef, TableFreer> table(mdb_read_table(entry));
        if (!table || !mdb_read_columns(table.get()) || !table->columns)
            throw EJetImportError(damaged(QStringLiteral("Tabelle \"%1\"").arg(tableName)));
        if (!UsageMapUsable(*table))
            throw EJetImportError(damaged(QStringLiteral("Tabelle \"%1\"").arg(tableName)));
        // An empty column list would produce "CREATE TABLE x ()", so it is refused as damage.
        const int count = int(table->columns->len);
        if (count == 0)
            throw EJetImportError(damaged(QStringLiteral("Tabelle \"%1\" ohne Felder").arg(tableName)));

        QStringList definitions, marks;
        std::vector<MdbColumn *> columns;
        for (int i = 0; i < count; ++i) {
            auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, guint(i)));
            columns.push_back(column);
            definitions.append(TSqlDatabase::Quoted(QString::fromUtf8(column->name)) + QLatin1Char(' ')
                               + SqlType(column->col_type));
            marks.append(QStringLiteral("?"));
        }
        // A second table with the same name makes this Exec fail.
        db.Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(TSqlDatabase::Quoted(tableName), definitions.join(u", ")));

        // Every column is bound so that the reader records where each value of a row lies;
        // the values are then taken from the page as they are stored.
        std::vector<std::vector<char>> buffers(size_t(count), std::vector<char>(MDB_BIND_SIZE));
        // The reader writes each value's length here on every fetch.
        std::vector<int> lengths(size_t(count), 0);
        for (int i = 0; i < count; ++i)
            mdb_bind_column(table.get(), i + 1, buffers[size_t(i)].data(), &lengths[size_t(i)]);

        TSqlQuery insert(db, QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                 .arg(TSqlDatabase::Quoted(tableName), marks.join(u',')));
        // The rewind sets the reader to the first data page before the first fetch.
        mdb_rewind_table(table.get());
        unsigned rows = 0;
        while (mdb_fetch_row(table.get())) {
            // The check is only a flag test, so relaxed order is enough. A null pointer means the
            // import cannot be cancelled.
            if (FCancelled && FCancelled->load(std::memory_order_relaxed))
                throw EJetImportCancelled();
            for (int i = 0; i < count; ++i)
                insert.Bind(i + 1, Value(columns[size_t(i)], buffers[size_t(i)].data(), lengths[size_t(i)]));
            insert.Run();
            ++rows;
        }
        // The reader stops quietly at a page it cannot read; the definition knows how many
        // records there should be.
        if (rows < table->num_rows)
            throw EJetImportError(damaged(QStringLiteral("Tabelle \"%1\" unvollständig").arg(tableName)));
    }

private:
    // The reader walks a table's pages by its usage map and trusts it: a map shorter than its
    // header is read past its end, and a map page outside the file ends the whole process.
    // Either kind of map is checked before the first record is fetched.
    bool UsageMapUsable(const MdbTableDef &table) const
    {
        const unsigned char *map = table.usage_map;
        const size_t size = table.map_sz;
        // Five bytes are the least any map can have: the type byte and one four-byte word.
        if (!map || size < 5)
            return false;
        if (map[0] == 0)
            return true; // a bitmap of pages; pages past the end are refused when read
        if (map[0] != 1)
            return false;
        // A type 1 map lists map pages as four-byte words from offset 1. With 100 pages in the
        // file, any word of 100 or more refuses the table. Only whole words are read.
        for (size_t at = 1; at + 4 <= size; at += 4)
            if (get32(map + at) >= quint64(FPageCount))
                return false;
        return true;
    }

    // Gives the SQLite column type. Text columns get NOCASE, and date-time and unknown types fall
    // to TEXT.
    static QString SqlType(int type)
    {
        switch (type) {
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
            return QStringLiteral("INTEGER");
        case MDB_TEXT:
            return QStringLiteral("TEXT COLLATE NOCASE");
        case MDB_MEMO:
            return QStringLiteral("TEXT");
        case MDB_OLE:
        case MDB_BINARY:
            return QStringLiteral("BLOB");
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_MONEY:
        case MDB_NUMERIC:
            return QStringLiteral("REAL");
        default:
            return QStringLiteral("TEXT");
        }
    }

    // The value of the current row's column, as the reader last left it.
    QVariant Value(const MdbColumn *column, const char *bound, int boundLength)
    {
        // These fields were set by the last fetch and point into FMdb->pg_buf.
        const int start = column->cur_value_start;
        const int length = column->cur_value_len;
        // A yes/no value is taken from the bound text before the length check, because the page
        // holds no bytes of its own for it.
        if (column->col_type == MDB_BOOL)
            return QVariant(qlonglong(bound[0] == '1' || bound[0] == 't' || bound[0] == 'T' ? 1 : 0));
        if (length <= 0)
            return {};
        // Offsets from a damaged row could point past the page buffer, so they are refused before
        // any byte is read.
        if (start < 0 || start + length > FPageSize)
            throw EJetImportError(damaged(QStringLiteral("Feld \"%1\"").arg(QString::fromUtf8(column->name))));
        const unsigned char *raw = FMdb->pg_buf + start;
        switch (column->col_type) {
        case MDB_BYTE:
            return QVariant(qlonglong(raw[0]));
        case MDB_INT:
            // Sign-extended from 16 bits: bytes FE FF give -2.
            return length >= 2 ? QVariant(qlonglong(qint16(raw[0] | (raw[1] << 8)))) : QVariant();
        case MDB_LONGINT:
            return length >= 4 ? QVariant(qlonglong(qint32(get32(raw)))) : QVariant();
        case MDB_DATETIME:
            return length >= 8 ? decodeDate(raw) : QVariant();
        case MDB_TEXT:
            return Text(raw, length);
        case MDB_MEMO: {
            const QByteArray bytes = LongValue(column, raw, length);
            return Text(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
        }
        case MDB_OLE:
            return LongValue(column, raw, length);
        case MDB_BINARY:
            return QByteArray(reinterpret_cast<const char *>(raw), length);
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_MONEY:
        case MDB_NUMERIC:
            // Floating-point and currency values go through the reader's printed text.
            return QString::fromUtf8(bound, qstrnlen(bound, size_t(boundLength))).toDouble();
        default:
            return QString::fromUtf8(bound, qstrnlen(bound, size_t(boundLength)));
        }
    }

    // A memo or long binary value: stored in the row after its 12-byte field, in one row of a
    // long-value page, or in a chain of such rows.
    QByteArray LongValue(const MdbColumn *column, const unsigned char *field, int length)
    {
        const QString name = QString::fromUtf8(column->name);
        if (length < LongValueHeader)
            throw EJetImportError(damaged(QStringLiteral("Feld \"%1\"").arg(name)));
        // In the first word, bit 31 means the value is stored inline, bit 30 means it is one row
        // elsewhere, and neither bit means a chain. The low 30 bits hold the total length.
        const quint32 word = get32(field);
        const quint32 size = word & 0x3fffffffu;
        quint32 pointer = get32(field + 4);
        // Taking the minimum keeps an overstated size from reading past the bytes that are really
        // in the row.
        if (word & 0x80000000u)
            return QByteArray(reinterpret_cast<const char *>(field + LongValueHeader),
                              std::min<qsizetype>(length - LongValueHeader, size));
        if (word & 0x40000000u)
            return LongValueRow(pointer, name);
        QByteArray value;
        // Each row of a chain starts with the pointer to the next row, and 0 ends the chain. The
        // row limit stops a chain that loops, and the running size check stops one that grows past
        // its stated length.
        for (qsizetype rows = 0; pointer != 0; ++rows) {
            if (rows >= FMaxChainRows)
                throw EJetImportError(damaged(QStringLiteral("Feld \"%1\"").arg(name)));
            const QByteArray row = LongValueRow(pointer, name);
            if (row.size() < 4)
                throw EJetImportError(damaged(QStringLiteral("Feld \"%1\"").arg(name)));
            pointer = get32(reinterpret_cast<const unsigned char *>(row.constData()));
            value.append(row.constData() + 4, row.size() - 4);
            if (quint32(value.size()) > size)
                throw EJetImportError(damaged(QStringLiteral("Feld \"%1\"").arg(name)));
        }
        // The parts must add up to the stated length exactly. For example, a stated size of 10000
        // with parts of 4076, 4076 and 1000 is refused.
        if (quint32(value.size()) != size)
            throw EJetImportError(damaged(QStringLiteral("Feld \"%1\"").arg(name)));
        return value;
    }

    QByteArray LongValueRow(quint32 pointer, const QString &name)
    {
        void *page = nullptr;
        int start = 0;
        size_t length = 0;
        // A pointer holds the page number in its upper 24 bits and the row in its low byte. For
        // example, 0x00000501 is page 5, row 1. Page 0 is never a long-value page, so it is
        // refused.
        const int row = int(pointer & 0xff);
        if ((pointer >> 8) == 0 || mdb_find_pg_row(FMdb, int(pointer), &page, &start, &length) != 0 || !page)
            throw EJetImportError(damaged(QStringLiteral("Feld \"%1\"").arg(name)));
        const auto *bytes = static_cast<const unsigned char *>(page);
        // The row count sits at the format's offset in the page header. It is read to reject row
        // numbers the page does not have.
        const int rows = bytes[FMdb->fmt->row_count_offset] | (bytes[FMdb->fmt->row_count_offset + 1] << 8);
        // Only the low 13 bits are kept, which is enough for any offset within a 4096-byte page.
        start &= 0x1fff;
        if (row >= rows || start < 0 || length > size_t(FPageSize) || size_t(start) + length > size_t(FPageSize))
            throw EJetImportError(damaged(QStringLiteral("Feld \"%1\"").arg(name)));
        return QByteArray(reinterpret_cast<const char *>(bytes + start), qsizetype(length));
    }

    // Jet 3 files keep texts in the database's single-byte code page.
    QString Text(const unsigned char *data, qsizetype size) const
    {
        if (FSingleByteText)
            return QStringDecoder("windows-1252").decode(QByteArrayView(data, size));
        return decodeText(data, size);
    }

    MdbHandle *FMdb;
    int FPageSize;
    qsizetype FPageCount;
    qsizetype FMaxChainRows;
    bool FSingleByteText;
    const std::atomic<bool> *FCancelled;
};

} // namespace

// Byte 0 must be zero, followed by the engine name at offset 4, within at least 32 bytes.
bool LooksLikeJetDatabase(const QByteArray &fileBytes)
{
    return fileBytes.size() >= 0x20 && fileBytes.at(0) == 0 && (fileBytes.mid(4, 15) == "Standard Jet DB"
                                                                || fileBytes.mid(4, 15) == "Standard ACE DB");
}

void ImportJetDatabase(const QByteArray &fileBytes, TSqlDatabase &db, const std::atomic<bool> *cancelled)
{
    // 2048 bytes is the smallest page, so a shorter file cannot hold even its header page.
    if (!LooksLikeJetDatabase(fileBytes) || fileBytes.size() < 2048)
        throw EJetImportError(damaged(QStringLiteral("kein Jet-Datenbankkopf")));
    // A zero at offset 0x14 selects 2048-byte pages, and any other value selects 4096-byte pages.
    const qsizetype pageSize = fileBytes.at(0x14) == 0 ? 2048 : 4096;
    if (fileBytes.size() % pageSize != 0)
        throw EJetImportError(damaged(QStringLiteral("Dateilänge")));
    // The reader takes a buffer it may not change: give it a copy of its own.
    QByteArray copy(fileBytes.constData(), fileBytes.size());
    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open_buffer(copy.data(), size_t(copy.size()), MDB_NOFLAGS));
    if (!mdb)
        throw EJetImportError(damaged(QStringLiteral("Kopfseite")));
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE))
        throw EJetImportError(damaged(QStringLiteral("Katalog")));
    // The page count comes from the copy's length, which is the same as the file's.
    TableCopier copier(mdb.get(), copy.size(), cancelled);
    // All tables go in one transaction, so the inserts are committed together.
    db.Exec(QStringLiteral("BEGIN"));
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        // System tables of the catalog are skipped.
        if (mdb_is_user_table(entry))
            copier.Copy(entry, db);
    }
    db.Exec(QStringLiteral("COMMIT"));
}

// The database lives only in memory and is turned into file bytes after the import has committed.
QByteArray ConvertJetDatabase(const QByteArray &fileBytes, const std::atomic<bool> *cancelled)
{
    TSqlDatabase db;
    db.OpenMemory();
    ImportJetDatabase(fileBytes, db, cancelled);
    return db.Serialize();
}
