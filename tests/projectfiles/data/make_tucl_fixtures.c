/*
 * Makes the "TUCL" fixtures of the loader tests with libucl alone, independent of the
 * project's own packer, and checks each one with libucl before writing it.
 *
 *   cc -O2 -o /tmp/make_tucl_fixtures make_tucl_fixtures.c -lucl
 *   /tmp/make_tucl_fixtures .        (writes tucl/ below the given folder)
 *
 * Container: "TUCL", then blocks of a little-endian signed 32-bit length and that many bytes
 * of one NRV2E stream (8-bit variant) each; every block compresses at most 4096 plain bytes.
 */
#include <ucl/ucl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define BLOCK 4096
#define WORK (BLOCK + BLOCK / 8 + 256) /* 4864 */

static unsigned int seed = 20240611u;
static unsigned int next_random(void)
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

static const char *folder;

static void die(const char *what)
{
    fprintf(stderr, "make_tucl_fixtures: %s\n", what);
    exit(1);
}

static void write_file(const char *name, const unsigned char *data, size_t size)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/tucl/%s", folder, name);
    FILE *f = fopen(path, "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        die(path);
}

/* A growing byte buffer. */
typedef struct {
    unsigned char *data;
    size_t size;
} bytes_t;

static void put(bytes_t *b, const void *data, size_t size)
{
    b->data = realloc(b->data, b->size + size + 1);
    if (!b->data)
        die("out of memory");
    memcpy(b->data + b->size, data, size);
    b->size += size;
}

static void put_length(bytes_t *b, int length)
{
    unsigned char le[4] = {(unsigned char)length, (unsigned char)(length >> 8), (unsigned char)(length >> 16),
                           (unsigned char)(length >> 24)};
    put(b, le, 4);
}

static ucl_uint compress_block(const unsigned char *plain, ucl_uint size, unsigned char *packed)
{
    ucl_uint packed_size = WORK * 2;
    if (ucl_nrv2e_99_compress(plain, size, packed, &packed_size, NULL, 10, NULL, NULL) != UCL_E_OK)
        die("compression failed");
    return packed_size;
}

/* libucl's verdict on one block, decompressed into a separate buffer of the work size. */
static int check_block(const unsigned char *packed, ucl_uint size, const unsigned char *plain, ucl_uint plain_size)
{
    unsigned char out[WORK];
    ucl_uint out_size = WORK;
    int r = ucl_nrv2e_decompress_safe_8(packed, size, out, &out_size, NULL);
    if (r == UCL_E_OK && plain && (out_size != plain_size || memcmp(out, plain, plain_size) != 0))
        die("round trip differs");
    return r;
}

/* Plain text with repeats, as project files are, followed by a stretch of noise. */
static bytes_t make_plain(size_t size)
{
    static const char *words[] = {"object ", "KivButton1", ": TKivButton\r\n", "  Left = ", "Caption = 'Weiter'",
                                  "\xC4nderung ", "Seite ", "end\r\n", "Width = 120", "\xFC" "ber "};
    bytes_t b = {0, 0};
    while (b.size < size * 3 / 4) {
        const char *w = words[next_random() % 10];
        put(&b, w, strlen(w));
    }
    while (b.size < size) {
        unsigned char c = (unsigned char)next_random();
        put(&b, &c, 1);
    }
    b.size = size;
    return b;
}

static bytes_t pack_all(const bytes_t *plain)
{
    bytes_t out = {0, 0};
    unsigned char packed[WORK * 2];
    put(&out, "TUCL", 4);
    for (size_t at = 0; at < plain->size; at += BLOCK) {
        ucl_uint n = (ucl_uint)(plain->size - at < BLOCK ? plain->size - at : BLOCK);
        ucl_uint p = compress_block(plain->data + at, n, packed);
        if (check_block(packed, p, plain->data + at, n) != UCL_E_OK)
            die("block does not decompress");
        put_length(&out, (int)p);
        put(&out, packed, p);
    }
    return out;
}

/* One block of noise whose compressed form is exactly `target` bytes long; with `in_place`
   it must also decompress in place the way the reader does it (block at the buffer's end). */
static void exact_block(int target, int in_place, bytes_t *plain_out, bytes_t *file_out)
{
    unsigned char plain[WORK], packed[WORK * 2];
    for (int attempt = 0; attempt < 100000; ++attempt) {
        ucl_uint n = (ucl_uint)(target * 893 / 1000 - 10 + (int)(next_random() % 20));
        if (n > WORK)
            continue;
        for (ucl_uint i = 0; i < n; ++i)
            plain[i] = (unsigned char)next_random();
        ucl_uint p = compress_block(plain, n, packed);
        if ((int)p != target || check_block(packed, p, plain, n) != UCL_E_OK)
            continue;
        if (in_place) {
            unsigned char work[WORK];
            ucl_uint out_size = WORK;
            memcpy(work + WORK - p, packed, p);
            if (ucl_nrv2e_decompress_safe_8(work + WORK - p, p, work, &out_size, NULL) != UCL_E_OK ||
                out_size != n || memcmp(work, plain, n) != 0)
                continue;
        }
        plain_out->size = 0;
        put(plain_out, plain, n);
        file_out->size = 0;
        put(file_out, "TUCL", 4);
        put_length(file_out, (int)p);
        put(file_out, packed, p);
        return;
    }
    die("no block of the wanted size found");
}

int main(int argc, char **argv)
{
    if (argc != 2)
        die("usage: make_tucl_fixtures FOLDER");
    folder = argv[1];
    if (ucl_init() != UCL_E_OK)
        die("ucl_init failed");

    /* No blocks at all: an empty file. */
    write_file("empty.tucl", (const unsigned char *)"TUCL", 4);
    write_file("empty.plain", (const unsigned char *)"", 0);

    /* Three whole blocks and a partial one. */
    bytes_t plain = make_plain(3 * BLOCK + 1000);
    bytes_t packed = pack_all(&plain);
    write_file("multi.plain", plain.data, plain.size);
    write_file("multi.tucl", packed.data, packed.size);

    /* The file ends inside the next length field, after 1, 2 and 3 of its bytes. */
    for (int cut = 1; cut <= 3; ++cut) {
        char name[32];
        bytes_t b = {0, 0};
        put(&b, packed.data, packed.size);
        put(&b, "\x10\x00\x00", (size_t)cut);
        snprintf(name, sizeof name, "cut%d.tucl", cut);
        write_file(name, b.data, b.size);
        free(b.data);
    }

    /* The file ends inside a block: the length promises more than follows. */
    {
        bytes_t b = {0, 0};
        put(&b, packed.data, 4 + 4 + 40);
        write_file("short_block.tucl", b.data, b.size);
        free(b.data);
    }

    /* Compressed blocks of exactly the work buffer's size (accepted) and one byte more (refused
       by its length alone, although libucl could decompress it). */
    {
        bytes_t p = {0, 0}, f = {0, 0};
        exact_block(WORK, 1, &p, &f);
        write_file("block4864.plain", p.data, p.size);
        write_file("block4864.tucl", f.data, f.size);
        exact_block(WORK + 1, 0, &p, &f);
        write_file("block4865.tucl", f.data, f.size);
        free(p.data);
        free(f.data);
    }

    /* A block whose stored length counts one byte after the end of its stream. */
    {
        const unsigned char small[] = "Seite 1 Seite 2 Seite 3 Seite 4";
        unsigned char block[WORK * 2];
        ucl_uint p = compress_block(small, sizeof small - 1, block);
        block[p] = 0x55;
        if (check_block(block, p + 1, NULL, 0) != UCL_E_INPUT_NOT_CONSUMED)
            die("trailing byte not reported");
        bytes_t b = {0, 0};
        put(&b, "TUCL", 4);
        put_length(&b, (int)p + 1);
        put(&b, block, p + 1);
        write_file("trailing.tucl", b.data, b.size);
        free(b.data);
    }

    /* Broken blocks: one cut short by a byte (with its length adjusted), one of noise, one of
       zero length and one with a negative length. */
    {
        ucl_uint first = (ucl_uint)(packed.data[4] | packed.data[5] << 8);
        if (check_block(packed.data + 8, first - 1, NULL, 0) == UCL_E_OK)
            die("cut block decompresses");
        bytes_t b = {0, 0};
        put(&b, "TUCL", 4);
        put_length(&b, (int)first - 1);
        put(&b, packed.data + 8, first - 1);
        write_file("cut_stream.tucl", b.data, b.size);

        unsigned char noise[300];
        for (;;) {
            for (size_t i = 0; i < sizeof noise; ++i)
                noise[i] = (unsigned char)next_random();
            if (check_block(noise, sizeof noise, NULL, 0) != UCL_E_OK)
                break;
        }
        b.size = 0;
        put(&b, "TUCL", 4);
        put_length(&b, (int)sizeof noise);
        put(&b, noise, sizeof noise);
        write_file("noise.tucl", b.data, b.size);

        b.size = 0;
        put(&b, "TUCL", 4);
        put_length(&b, 0);
        write_file("zero_length.tucl", b.data, b.size);

        b.size = 0;
        put(&b, "TUCL", 4);
        put_length(&b, -1);
        put(&b, noise, sizeof noise);
        write_file("negative_length.tucl", b.data, b.size);
        free(b.data);
    }

    free(plain.data);
    free(packed.data);
    return 0;
}
