/*
 * Wraps libjpeg for decoding from memory and encoding to memory. runDecode and runEncode install
 * an ErrorManager, set a jump point with setjmp and then drive the library. A fatal library error
 * longjmps back to that point, the codec object is destroyed and the formatted message reaches the
 * public function. decodeJpeg checks the JPEG signature first and passes each failure to
 * decodeFailure with a text. encodeJpeg flattens the picture onto white as packed RGB and copies
 * libjpeg's output buffer into a QByteArray.
 */
#include "vcl/JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QPainter>

extern "C" {
#include <jpeglib.h>
}

namespace kiv {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// the call that set up the decoder. The functions between setjmp and the jump hold no C++
// objects that need destroying, so the jump skips nothing.
struct ErrorManager
{
    // pub must stay first: libjpeg hands its address back as cinfo->err, and onError casts that
    // pointer to the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // Filled by format_message in onError, or by runDecode for its own checks; setupErrors empties
    // it first.
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // The message is formatted before the jump, because nothing after this line runs.
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr, int) {} // warnings (such as a truncated file) stay quiet

void setupErrors(ErrorManager *err, jpeg_common_struct *cinfo)
{
    // Only error_exit and emit_message replace the defaults. This happens before the codec object
    // is created, so errors during creation also jump.
    cinfo->err = jpeg_std_error(&err->pub);
    err->pub.error_exit = onError;
    err->pub.emit_message = onMessage;
    err->message[0] = '\0';
}

bool runDecode(const unsigned char *data, unsigned long size, QImage *out, JpegDetails *details,
               ErrorManager *err)
{
    jpeg_decompress_struct cinfo;
    setupErrors(err, reinterpret_cast<jpeg_common_struct *>(&cinfo));
    // setjmp gives 0 when first set and 1 when onError jumps here. Destroying the decompressor
    // also frees cmykRow from the image pool.
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    // Checked after reading the header and before any pixel memory is allocated.
    if (!imageSizeAcceptable(cinfo.image_width, cinfo.image_height)) {
        std::strcpy(err->message, "image size");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // libjpeg does not turn CMYK or YCCK into RGB, so both are requested as CMYK and converted in
    // the row loop.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    details->grayscale = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    details->progressive = cinfo.progressive_mode;
    // BGRA matches the byte order of RGB32 on little-endian machines; CMYK is converted here.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);

    *out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    if (out->isNull()) {
        std::strcpy(err->message, "out of memory");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    JSAMPARRAY cmykRow = cmyk
        ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, cinfo.output_width * 4, 1)
        : nullptr;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        QRgb *line = reinterpret_cast<QRgb *>(out->scanLine(y));
        // Other files decode straight into the QImage line as 4 bytes per pixel.
        JSAMPROW row = cmyk ? cmykRow[0] : reinterpret_cast<JSAMPROW>(line);
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            // Adobe writes inverted CMYK, which is what nearly every CMYK JPEG is.
            for (unsigned x = 0; x < cinfo.output_width; ++x) {
                const unsigned char *p = row + 4 * x;
                const int k = p[3];
                // With k = 128 and p[0] = 255, red is 128; p[0] = 0 gives red 0 whatever k is.
                line[x] = qRgb(k * p[0] / 255, k * p[1] / 255, k * p[2] / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool runEncode(const QImage &rgb, int quality, bool grayscale, unsigned char **buffer,
               unsigned long *size, ErrorManager *err)
{
    jpeg_compress_struct cinfo;
    setupErrors(err, reinterpret_cast<jpeg_common_struct *>(&cinfo));
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    // Three components per pixel match the RGB888 rows that encodeJpeg hands in.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults depends on in_color_space, so that is set first. Quality and colourspace
    // come after, because the defaults reset them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (grayscale)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes non-const rows but only reads them.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

QImage decodeJpeg(QByteArrayView data, QString *error, JpegDetails *details)
{
    if (!looksLikeJpeg(data))
        return decodeFailure(error, QStringLiteral("JPEG-Bild ist ungültig (keine JPEG-Daten)"));
    QImage image;
    // A local copy, so the caller's details stay untouched on failure.
    JpegDetails info;
    ErrorManager err;
    if (!runDecode(reinterpret_cast<const unsigned char *>(data.data()), static_cast<unsigned long>(data.size()),
                   &image, &info, &err))
        return decodeFailure(error, QStringLiteral("JPEG-Bild ist ungültig (%1)").arg(QString::fromLatin1(err.message)));
    if (details)
        *details = info;
    return image;
}

QByteArray encodeJpeg(const QImage &image, int quality, bool grayscale)
{
    if (image.isNull())
        return {};
    // Transparent pixels become what they show over white, as on a page.
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    ErrorManager err;
    // Quality is clamped again: 0 becomes 1 and 150 becomes 100.
    const bool ok = runEncode(flat, qBound(1, quality, 100), grayscale, &buffer, &size, &err);
    QByteArray out;
    if (ok && buffer)
        out = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
    // jpeg_mem_dest allocates the buffer with malloc and it has been copied above, so it is freed
    // here whatever the outcome; free of a null pointer does nothing.
    std::free(buffer);
    return out;
}

} // namespace kiv
