/*
 * Reads and writes GIF data. decodeGif walks the block stream once: extensions set a pending
 * control record or the loop count, and each image block LZW-decodes its pixels straight into one
 * screen-sized canvas, copies the canvas as that frame's image, then applies the frame's disposal
 * to the canvas for the next frame. Input that breaks off keeps the frames already read. For
 * writing, encodeGif turns each image into palette indices inside a GifFileSpec, and writeGif
 * serialises that spec, compressing every frame with writeLzw and BitWriter.
 */
#include "vcl/GifCodec.h"

#include <QHash>

#include <array>
#include <cstring>

namespace kiv {
namespace {

// Prefix of every decode error; failWith appends the reason in parentheses.
const QString kInvalidGif = QStringLiteral("GIF-Bild ist ungültig");

// 12-bit codes give 4096 table entries; the decoder stops adding at this size and writeLzw clears
// the table when it reaches it.
constexpr int kMaxCodes = 4096;

// GIF screens are small in practice; a screen beyond this is a damaged header. Frames are
// stored composited, so their total is bounded by the general picture limit.
constexpr qint64 kMaxScreenPixels = qint64(1) << 24;

// Reads the data sub-blocks that follow an extension or image header up to their terminator.
// Returns false when the file ends first (whatever was read is kept in *out).
bool readSubBlocks(ByteCursor &c, QByteArray *out)
{
    // Each sub-block is a length byte followed by that many bytes; a zero length ends the
    // sequence. With out null the data is only skipped.
    while (c.has(1)) {
        const int size = c.u8();
        if (size == 0)
            return true;
        const QByteArrayView block = c.bytes(size);
        if (block.size() != size)
            return false;
        if (out)
            out->append(block.data(), block.size());
    }
    return false;
}

QList<QRgb> readColourTable(ByteCursor &c, int entries)
{
    QList<QRgb> table;
    table.reserve(256);
    // Stops when the data runs out, so the table can be shorter than entries; the image code pads
    // it with black.
    for (int i = 0; i < entries && c.has(3); ++i) {
        const quint8 r = c.u8(), g = c.u8(), b = c.u8();
        table.append(qRgb(r, g, b));
    }
    return table;
}

// LZW-decodes image data, handing each colour index to `put` in order. Returns the number of
// pixels produced; a corrupt code stream ends the frame early (the rest keeps what the screen
// showed). Nothing is allocated per pixel, so a header claiming a huge frame costs nothing.
template<typename Put>
qsizetype decodeLzw(QByteArrayView data, int minCodeSize, qsizetype pixels, Put put)
{
    // Codes are at most 12 bits and start at minCodeSize + 1 bits, so 11 is the largest usable
    // value.
    if (minCodeSize < 1 || minCodeSize > 11)
        return 0;
    // Example with minCodeSize 2: roots 0 to 3, clear 4, end 5, first new code 6, codes start 3
    // bits wide.
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::array<quint16, kMaxCodes> prefix{};
    std::array<quint8, kMaxCodes> suffix{};
    // first holds each string's first byte, so a new entry's suffix is found without walking its
    // chain.
    std::array<quint8, kMaxCodes> first{};
    std::array<quint8, kMaxCodes + 1> stack{};
    for (int i = 0; i < clear; ++i) {
        suffix[size_t(i)] = quint8(i);
        first[size_t(i)] = quint8(i);
    }
    int codeSize = minCodeSize + 1;
    int next = clear + 2;
    int prev = -1;
    quint32 bitBuffer = 0;
    int bitCount = 0;
    qsizetype in = 0;
    qsizetype produced = 0;

    while (produced < pixels) {
        // Codes are packed least significant bit first, so each new byte goes above the bits
        // already buffered.
        while (bitCount < codeSize && in < data.size()) {
            bitBuffer |= quint32(quint8(data[in++])) << bitCount;
            bitCount += 8;
        }
        if (bitCount < codeSize)
            break;
        const int code = int(bitBuffer & ((1u << codeSize) - 1));
        bitBuffer >>= codeSize;
        bitCount -= codeSize;

        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (code == end)
            break;
        // The first code after a clear must be a root; it is emitted as is and adds no table
        // entry.
        if (prev < 0) {
            if (code >= clear)
                break;
            put(produced++, code);
            prev = code;
            continue;
        }
        int string = code;
        // A known code adds prev followed by the first byte of code's string; once the table is
        // full no entries are added, but decoding goes on with the existing ones.
        if (code < next) {
            if (next < kMaxCodes) {
                prefix[size_t(next)] = quint16(prev);
                suffix[size_t(next)] = first[size_t(code)];
                first[size_t(next)] = first[size_t(prev)];
                ++next;
            }
        } else if (code == next && next < kMaxCodes) {
            prefix[size_t(next)] = quint16(prev);
            suffix[size_t(next)] = first[size_t(prev)];
            first[size_t(next)] = first[size_t(prev)];
            ++next;
        } else {
            break; // a code that does not exist yet: corrupt data
        }
        int depth = 0;
        // Walks the chain from the last byte back to its root (a value at most end), leaving the
        // string reversed on the stack; output stops at pixels even mid-string.
        while (string > end) {
            stack[size_t(depth++)] = suffix[size_t(string)];
            string = prefix[size_t(string)];
        }
        stack[size_t(depth++)] = quint8(string);
        while (depth > 0 && produced < pixels)
            put(produced++, stack[size_t(--depth)]);
        prev = code;
        // With 3-bit codes, adding entry 7 makes next 8 and following codes are read with 4 bits;
        // never beyond 12.
        if (next == (1 << codeSize) && codeSize < 12)
            ++codeSize;
    }
    return produced;
}

// Row order of an interlaced frame: every 8th row from 0, every 8th from 4, every 4th from 2,
// every 2nd from 1.
std::vector<int> rowOrder(int height, bool interlaced)
{
    // For height 10 interlaced, rows come out as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    std::vector<int> rows;
    rows.reserve(size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    static constexpr int starts[4] = {0, 4, 2, 1};
    static constexpr int steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            rows.push_back(y);
    return rows;
}

// Values of the last graphic control extension; they apply to the next image only and are reset
// once it is read.
struct PendingControl
{
    bool present = false;
    int disposal = gifDisposalNone;
    int delayCs = 0;
    int transparentIndex = -1;
};

} // namespace

bool decodeGif(QByteArrayView data, GifAnimation *animation, QString *error)
{
    *animation = GifAnimation{};
    auto failWith = [&](const char *why) {
        decodeFailure(error, kInvalidGif + QStringLiteral(" (") + QLatin1String(why) + QLatin1Char(')'));
        return false;
    };
    if (!looksLikeGif(data))
        return failWith("keine GIF-Daten");
    ByteCursor c(data, 6);
    int screenW = c.u16();
    int screenH = c.u16();
    const int flags = c.u8();
    c.u8(); // background colour index: cleared areas become transparent instead
    c.u8(); // aspect ratio
    if (c.failed())
        return failWith("Kopf zu kurz");
    QList<QRgb> globalPalette;
    // Bit 7 of the screen flags marks a global table; the low three bits give its size, e.g. 5
    // gives 1 << 6 = 64 entries.
    if (flags & 0x80)
        globalPalette = readColourTable(c, 1 << ((flags & 7) + 1));

    std::vector<QRgb> canvas;
    PendingControl control;
    bool truncated = false;
    qint64 pixelsStored = 0;

    for (bool done = false; !done;) {
        if (!c.has(1)) {
            truncated = true;
            break;
        }
        const int block = c.u8();
        switch (block) {
        case 0x21: { // extension
            const int label = c.u8();
            // 0xF9 is the graphic control extension: packed flags, a little-endian delay and the
            // transparent index; a body shorter than four bytes is ignored.
            if (label == 0xF9) {
                QByteArray body;
                if (!readSubBlocks(c, &body)) {
                    truncated = true;
                    done = true;
                    break;
                }
                if (body.size() >= 4) {
                    const int packed = quint8(body[0]);
                    control.present = true;
                    control.disposal = (packed >> 2) & 7;
                    control.delayCs = quint8(body[1]) | (quint8(body[2]) << 8);
                    control.transparentIndex = (packed & 1) ? quint8(body[3]) : -1;
                }
            } else if (label == 0xFF) {
                const int idSize = c.u8();
                const QByteArrayView id = c.bytes(idSize);
                QByteArray body;
                if (c.failed() || !readSubBlocks(c, &body)) {
                    truncated = true;
                    done = true;
                    break;
                }
                // The loop count comes from a sub-block starting with 1 under either
                // loop-extension id; other application data is skipped.
                const bool loopExtension = id == QByteArrayView("NETSCAPE2.0") || id == QByteArrayView("ANIMEXTS1.0");
                if (loopExtension && body.size() >= 3 && body[0] == 1)
                    animation->loopCount = quint8(body[1]) | (quint8(body[2]) << 8);
            } else if (!readSubBlocks(c, nullptr)) {
                truncated = true;
                done = true;
            }
            break;
        }
        case 0x2C: { // image
            const int left = c.u16(), top = c.u16(), w = c.u16(), h = c.u16();
            const int imageFlags = c.u8();
            if (c.failed()) {
                truncated = true;
                done = true;
                break;
            }
            QList<QRgb> palette = (imageFlags & 0x80)
                ? readColourTable(c, 1 << ((imageFlags & 7) + 1))
                : globalPalette;
            const int minCodeSize = c.u8();
            QByteArray lzw;
            // A frame with incomplete data is still decoded with what arrived, and the file is
            // marked truncated.
            const bool complete = readSubBlocks(c, &lzw);
            if (c.failed() || !complete)
                truncated = true;

            // The canvas is created at the first image, after a zero screen size was replaced: a
            // 0x0 screen with a 40x30 frame at (10, 5) becomes 50x35.
            if (canvas.empty()) {
                // Some writers leave the screen size 0: the first frame defines it then.
                if (screenW == 0 || screenH == 0) {
                    screenW = left + w;
                    screenH = top + h;
                }
                if (!imageSizeAcceptable(screenW, screenH) || qint64(screenW) * screenH > kMaxScreenPixels)
                    return failWith("Bildgröße");
                canvas.assign(size_t(screenW) * size_t(screenH), 0);
            }
            // Every frame stores a whole screen, so the total grows by the screen area per frame;
            // the frame that would cross kMaxImagePixels is dropped and the file marked truncated.
            if (pixelsStored + qint64(screenW) * screenH > kMaxImagePixels) {
                truncated = true;
                done = true;
                break;
            }
            // Indices outside a short colour table show black.
            while (palette.size() < 256)
                palette.append(qRgb(0, 0, 0));

            GifFrame frame;
            frame.rect = QRect(left, top, w, h);
            frame.delayCs = control.delayCs;
            frame.disposal = control.disposal;
            frame.transparentIndex = control.transparentIndex;
            frame.interlaced = imageFlags & 0x40;
            control = PendingControl{};

            std::vector<QRgb> saved;
            // Restore-to-previous needs the canvas as it was before this frame is drawn.
            if (frame.disposal == gifDisposalPrevious)
                saved = canvas;
            if (w > 0 && h > 0) {
                const std::vector<int> rows = rowOrder(h, frame.interlaced);
                const qsizetype pixels = qsizetype(w) * h;
                const qsizetype produced = decodeLzw(lzw, minCodeSize, pixels, [&](qsizetype i, int index) {
                    // Transparent indices leave what the canvas already holds, so earlier frames
                    // or cleared areas show through.
                    if (index == frame.transparentIndex)
                        return;
                    // Pixel i is column i % w of the (i / w)-th row in decoding order, which rows
                    // maps to the real row for interlaced frames.
                    const int x = left + int(i % w);
                    const int y = top + rows[size_t(i / w)];
                    // A code size above 8 bits yields indices past any colour table: black.
                    const QRgb colour = index < palette.size() ? palette.at(index) : qRgb(0, 0, 0);
                    // Frame parts outside the screen are dropped; colours are stored fully opaque,
                    // so only unpainted or cleared pixels stay transparent.
                    if (x < screenW && y < screenH)
                        canvas[size_t(y) * size_t(screenW) + size_t(x)] = colour | 0xFF000000u;
                });
                if (produced < pixels)
                    truncated = true;
            }
            // The image is taken before disposal, so disposal only changes what the next frame
            // draws over.
            frame.image = QImage(screenW, screenH, QImage::Format_ARGB32);
            if (frame.image.isNull())
                return failWith("kein Speicher");
            // Copied line by line because QImage addresses each scanline separately.
            for (int y = 0; y < screenH; ++y)
                std::memcpy(frame.image.scanLine(y), canvas.data() + size_t(y) * size_t(screenW),
                            size_t(screenW) * sizeof(QRgb));
            pixelsStored += qint64(screenW) * screenH;

            // Background disposal clears to zero, fully transparent, rather than to the background
            // colour; only the part inside the screen is cleared.
            if (frame.disposal == gifDisposalBackground) {
                const QRect area = frame.rect.intersected(QRect(0, 0, screenW, screenH));
                for (int y = area.top(); y <= area.bottom(); ++y)
                    std::fill_n(canvas.begin() + qsizetype(y) * screenW + area.left(), area.width(), QRgb(0));
            } else if (frame.disposal == gifDisposalPrevious) {
                canvas = std::move(saved);
            }
            animation->frames.push_back(std::move(frame));
            break;
        }
        case 0x3B: // trailer
            done = true;
            break;
        default: // garbage after the last frame
            truncated = true;
            done = true;
            break;
        }
    }

    if (animation->frames.empty())
        return failWith(truncated ? "Daten zu kurz" : "kein Bild");
    animation->screen = QSize(screenW, screenH);
    animation->truncated = truncated;
    // Decided over all frames at the end, so one frame with a hole makes every frame premultiplied
    // ARGB.
    for (const GifFrame &frame : animation->frames)
        if (hasTransparentPixels(frame.image)) {
            animation->transparent = true;
            break;
        }
    // All frames in one format, so that switching frames never changes how they are drawn.
    const QImage::Format format = animation->transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    for (GifFrame &frame : animation->frames)
        frame.image = frame.image.convertToFormat(format);
    return true;
}

namespace {

class BitWriter
{
public:
    explicit BitWriter(QByteArray *out) : m_out(out) {}
    void write(int code, int size)
    {
        // Bits are packed least significant first, matching the decoder; whole bytes move to
        // m_bytes as soon as eight bits are buffered.
        m_buffer |= quint32(code) << m_bits;
        m_bits += size;
        while (m_bits >= 8) {
            m_bytes.append(char(m_buffer & 0xFF));
            m_buffer >>= 8;
            m_bits -= 8;
        }
    }
    // Flushes the last bits and writes the bytes as sub-blocks with their terminator.
    void finish()
    {
        if (m_bits > 0)
            m_bytes.append(char(m_buffer & 0xFF));
        // Example: 600 bytes become blocks of 255, 255 and 90, each preceded by its length, then a
        // zero terminator.
        for (qsizetype i = 0; i < m_bytes.size(); i += 255) {
            const qsizetype n = qMin<qsizetype>(255, m_bytes.size() - i);
            m_out->append(char(n));
            m_out->append(m_bytes.constData() + i, n);
        }
        m_out->append('\0');
    }

private:
    QByteArray *m_out;
    QByteArray m_bytes;
    quint32 m_buffer = 0;
    int m_bits = 0;
};

void writeLzw(QByteArray *out, const QByteArray &indices, int minCodeSize)
{
    out->append(char(minCodeSize));
    BitWriter bits(out);
    const int clear = 1 << minCodeSize;
    int codeSize = minCodeSize + 1;
    int next = clear + 2;
    QHash<quint32, int> table;
    // The stream opens with a clear code so the decoder starts from the bare root table; empty
    // input then writes only the end code.
    bits.write(clear, codeSize);
    if (indices.isEmpty()) {
        bits.write(clear + 1, codeSize);
        bits.finish();
        return;
    }
    int prefix = quint8(indices[0]);
    for (qsizetype i = 1; i < indices.size(); ++i) {
        const int k = quint8(indices[i]);
        // Packs the current prefix code (below 4096, so 12 bits) and the next index into one key
        // for the string prefix followed by k.
        const quint32 key = (quint32(prefix) << 8) | quint32(k);
        const auto found = table.constFind(key);
        if (found != table.constEnd()) {
            prefix = *found;
            continue;
        }
        // No entry for prefix followed by k: emit the prefix, give that string the next code, and
        // start again from k.
        bits.write(prefix, codeSize);
        table.insert(key, next++);
        // The decoder adds its entries one code later, so it widens after this many codes.
        if (next > (1 << codeSize) && codeSize < 12)
            ++codeSize;
        // When the table is full a clear code is sent at the current width and both sides restart
        // with minCodeSize + 1 bits.
        if (next == kMaxCodes) {
            bits.write(clear, codeSize);
            table.clear();
            codeSize = minCodeSize + 1;
            next = clear + 2;
        }
        prefix = k;
    }
    // The last pending string and the end code close the stream.
    bits.write(prefix, codeSize);
    bits.write(clear + 1, codeSize);
    bits.finish();
}

// Smallest table size in bits that holds entries, from 1 to 8: 3 entries give 2 bits (4 slots),
// 253 give 8.
int tableBits(qsizetype entries)
{
    int bits = 1;
    while ((1 << bits) < entries && bits < 8)
        ++bits;
    return bits;
}

void writeColourTable(QByteArray *out, const QList<QRgb> &table, int bits)
{
    // Padded with black to the full 1 << bits entries the header declares.
    for (int i = 0; i < (1 << bits); ++i) {
        const QRgb c = i < table.size() ? table[i] : 0;
        out->append(char(qRed(c)));
        out->append(char(qGreen(c)));
        out->append(char(qBlue(c)));
    }
}

} // namespace

QByteArray writeGif(const GifFileSpec &spec)
{
    QByteArray out("GIF89a");
    putU16(out, quint16(spec.screen.width()));
    putU16(out, quint16(spec.screen.height()));
    const int globalBits = tableBits(spec.globalPalette.size());
    // 0x80 marks a global table and the low bits store bits - 1; 0x70 sets only the
    // colour-resolution field.
    out.append(char(spec.globalPalette.isEmpty() ? 0x70 : (0xF0 | (globalBits - 1))));
    out.append(char(spec.backgroundIndex));
    out.append('\0');
    if (!spec.globalPalette.isEmpty())
        writeColourTable(&out, spec.globalPalette, globalBits);
    // An application extension with a sub-block of 1 and the 16-bit loop count; -1 writes none.
    if (spec.loopCount >= 0) {
        out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        putU16(out, quint16(spec.loopCount));
        out.append('\0');
    }
    for (const GifFrameSpec &f : spec.frames) {
        if (f.controlExtension) {
            out.append("\x21\xF9\x04", 3);
            // Disposal goes into bits 2 to 4; bit 0 says the transparent index is valid.
            out.append(char(((f.disposal & 7) << 2) | (f.transparentIndex >= 0 ? 1 : 0)));
            putU16(out, quint16(f.delayCs));
            out.append(char(f.transparentIndex >= 0 ? f.transparentIndex : 0));
            out.append('\0');
        }
        out.append(',');
        putU16(out, quint16(f.rect.left()));
        putU16(out, quint16(f.rect.top()));
        putU16(out, quint16(f.rect.width()));
        putU16(out, quint16(f.rect.height()));
        const int localBits = tableBits(f.localPalette.size());
        int packed = f.interlaced ? 0x40 : 0;
        if (!f.localPalette.isEmpty())
            packed |= 0x80 | (localBits - 1);
        out.append(char(packed));
        if (!f.localPalette.isEmpty())
            writeColourTable(&out, f.localPalette, localBits);

        // Interlaced frames are stored in pass order, so output row i is source row rows[i].
        QByteArray ordered = f.indices;
        if (f.interlaced) {
            const int w = f.rect.width();
            const std::vector<int> rows = rowOrder(f.rect.height(), true);
            for (size_t i = 0; i < rows.size(); ++i)
                std::memcpy(ordered.data() + qsizetype(i) * w, f.indices.constData() + qsizetype(rows[i]) * w, size_t(w));
        }
        const int paletteBits = f.localPalette.isEmpty() ? globalBits : localBits;
        // The minimum code size is kept at 2 or more, even for a two-colour palette.
        writeLzw(&out, ordered, qMax(2, paletteBits));
    }
    out.append(';');
    return out;
}

QByteArray encodeGif(const std::vector<QImage> &frames, const std::vector<int> &delaysCs, int loopCount)
{
    if (frames.empty() || frames.front().isNull())
        return {};
    GifFileSpec spec;
    spec.screen = frames.front().size();
    // A single frame gets no loop extension.
    spec.loopCount = frames.size() > 1 ? loopCount : -1;
    bool anyTransparent = false;
    for (const QImage &image : frames)
        anyTransparent = anyTransparent || hasTransparentPixels(image);

    for (size_t n = 0; n < frames.size(); ++n) {
        // Each frame is scaled to the first frame's size.
        const QImage image = frames[n].scaled(spec.screen).convertToFormat(QImage::Format_ARGB32);
        GifFrameSpec frame;
        frame.rect = QRect(QPoint(0, 0), spec.screen);
        frame.delayCs = n < delaysCs.size() ? delaysCs[n] : 0;
        // With transparency each frame's area is cleared after it is shown, so its holes do not
        // reveal the previous frame.
        frame.disposal = anyTransparent ? gifDisposalBackground : gifDisposalKeep;
        frame.controlExtension = anyTransparent || frames.size() > 1;

        // Exact colours when they fit, else a fixed 6x7x6 cube.
        QHash<QRgb, int> exact;
        bool fits = true;
        bool transparent = false;
        for (int y = 0; y < image.height() && fits; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) < 128) {
                    transparent = true;
                    continue;
                }
                const QRgb c = line[x] | 0xFF000000u;
                if (!exact.contains(c)) {
                    // At most 255 exact colours, keeping a slot free for the transparent entry.
                    if (exact.size() >= 255) {
                        fits = false;
                        break;
                    }
                    const int index = int(exact.size());
                    exact.insert(c, index);
                    frame.localPalette.append(c);
                }
            }
        }
        if (!fits) {
            frame.localPalette.clear();
            // Cube order is red outer, green middle, blue inner, so a colour's index is r * 42 + g
            // * 6 + b, with 42 = 7 * 6.
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 7; ++g)
                    for (int b = 0; b < 6; ++b)
                        frame.localPalette.append(qRgb(r * 255 / 5, g * 255 / 6, b * 255 / 5));
        }
        if (transparent) {
            frame.transparentIndex = int(frame.localPalette.size());
            frame.localPalette.append(qRgb(0, 0, 0));
        }
        // An empty local palette would make writeGif use the global table, which encodeGif leaves
        // empty, so at least two entries are kept.
        if (frame.localPalette.size() < 2)
            frame.localPalette.append(qRgb(0, 0, 0));

        frame.indices.resize(qsizetype(image.width()) * image.height());
        char *dst = frame.indices.data();
        for (int y = 0; y < image.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = line[x];
                int index;
                if (qAlpha(c) < 128)
                    index = frame.transparentIndex;
                else if (fits)
                    index = exact.value(c | 0xFF000000u);
                else
                    index = ((qRed(c) * 5 + 127) / 255) * 42 + ((qGreen(c) * 6 + 127) / 255) * 6
                        + (qBlue(c) * 5 + 127) / 255;
                *dst++ = char(index);
            }
        }
        spec.frames.push_back(std::move(frame));
    }
    return writeGif(spec);
}

} // namespace kiv
