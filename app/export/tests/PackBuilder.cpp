/*
 * Builds a pack as an OLE compound file through libgsf: an optional version stream at the root,
 * then a FILES storage holding one sub-storage of named streams for each entry. WritePack drives
 * this, with numbers going through U32 and wide text through Utf16 before Stream writes them. One
 * success flag runs through the steps: after a failure no more streams are added, but open objects
 * are still closed and released, children before parents.
 */
#include "PackBuilder.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-utils.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace exptest
{
namespace
{
bool Stream(GsfOutfile* dir, const char* name, const void* data, size_t size)
{
    GsfOutput* out = gsf_outfile_new_child(dir, name, FALSE);
    if (!out)
        return false;
    // Empty data skips the write, leaving a stream of length zero.
    bool ok = size == 0 || gsf_output_write(out, size, static_cast<const guint8*>(data));
    // The close stands first so that it runs even after a failed write.
    ok = gsf_output_close(out) && ok;
    g_object_unref(out);
    return ok;
}

// Stores the four bytes in the machine's own order.
bool U32(GsfOutfile* dir, const char* name, std::uint32_t v)
{
    return Stream(dir, name, &v, 4);
}

// Gives two bytes per character, low byte first, then a two-byte terminator; bits above the low 16
// are dropped.
std::vector<unsigned char> Utf16(const std::wstring& text)
{
    std::vector<unsigned char> out;
    for (wchar_t c : text)
    {
        out.push_back(static_cast<unsigned char>(c & 0xFF));
        out.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}
} // namespace

std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

bool WritePack(const std::string& hostPath, const PackLayout& layout)
{
    gsf_init();
    GError* error = nullptr;
    GsfOutput* output = gsf_output_stdio_new(hostPath.c_str(), &error);
    if (!output)
    {
        if (error)
            g_error_free(error);
        return false;
    }
    GsfOutfile* root = gsf_outfile_msole_new(output);
    bool ok = root != nullptr;
    if (ok && layout.version)
        ok = U32(root, "PAK_VERSION", *layout.version);
    GsfOutput* files = ok ? gsf_outfile_new_child(root, "FILES", TRUE) : nullptr;
    ok = ok && files;
    if (ok && layout.streamInFiles)
        ok = Stream(GSF_OUTFILE(files), "NOT_A_FILE", "x", 1);
    for (const PackEntryLayout& e : layout.entries)
    {
        // Also keeps a null FILES storage from being used below.
        if (!ok)
            break;
        GsfOutput* sub = gsf_outfile_new_child(GSF_OUTFILE(files), e.storage.c_str(), TRUE);
        if (!sub)
        {
            ok = false;
            break;
        }
        GsfOutfile* dir = GSF_OUTFILE(sub);
        // Only version 1 has one-byte names; a pack without a version gets the wide form.
        if (layout.version && *layout.version == 1)
        {
            std::string ansi;
            for (wchar_t c : e.name)
                ansi += static_cast<char>(c);
            ansi += '\0';
            ok = Stream(dir, "NAME", ansi.data(), ansi.size());
        }
        else
        {
            const auto name = Utf16(e.name);
            ok = Stream(dir, "NAME", name.data(), name.size());
        }
        std::vector<unsigned char> stored;
        if (e.compressed)
        {
            // With 10000 bytes and a blockSize of 4096 the blocks hold 4096, 4096 and 1808 bytes.
            // blockSize must not be 0, or the offset would never advance.
            for (size_t at = 0; at < e.data.size() || (at == 0 && e.data.empty() && false); at += e.blockSize)
            {
                const size_t n = std::min<size_t>(e.blockSize, e.data.size() - at);
                uLongf packedSize = compressBound(n);
                std::vector<unsigned char> packed(packedSize);
                compress(packed.data(), &packedSize, e.data.data() + at, n);
                std::uint32_t length = static_cast<std::uint32_t>(packedSize);
                // Only the length prefix changes; the packed bytes still follow in full.
                if (at == 0 && e.lyingLength)
                    length = *e.lyingLength;
                const auto* l = reinterpret_cast<const unsigned char*>(&length);
                stored.insert(stored.end(), l, l + 4);
                stored.insert(stored.end(), packed.begin(), packed.begin() + static_cast<long>(packedSize));
            }
        }
        else
            stored = e.data;
        // The cut comes before the sizes are written, so SIZE_C gives the shortened length while
        // SIZE keeps that of the full data.
        if (stored.size() > e.truncateDataTo)
            stored.resize(e.truncateDataTo);
        ok = ok && U32(dir, "SIZE", static_cast<std::uint32_t>(e.data.size()));
        ok = ok && U32(dir, "SIZE_C", e.sizeC ? *e.sizeC : static_cast<std::uint32_t>(stored.size()));
        ok = ok && U32(dir, "FLAGS_USER", e.kind);
        ok = ok && U32(dir, "TIME", e.time);
        if (!e.destination.empty())
        {
            const auto d = Utf16(e.destination);
            ok = ok && Stream(dir, "DESTINATION", d.data(), d.size());
        }
        if (e.writeFlags)
            ok = ok && U32(dir, "FLAGS", e.compressed ? 1 : 0);
        // sizeB alters only the recorded number; the blocks were already cut by blockSize.
        if (e.compressed)
            ok = ok && U32(dir, "SIZE_B", e.sizeB ? *e.sizeB : e.blockSize);
        ok = ok && Stream(dir, "DATA", stored.data(), stored.size());
        ok = gsf_output_close(sub) && ok;
        g_object_unref(sub);
    }
    if (files)
    {
        ok = gsf_output_close(files) && ok;
        g_object_unref(files);
    }
    if (root)
    {
        ok = gsf_output_close(GSF_OUTPUT(root)) && ok;
        g_object_unref(root);
    }
    // Guards against closing the output a second time.
    if (!gsf_output_is_closed(output))
        gsf_output_close(output);
    g_object_unref(output);
    return ok;
}
} // namespace exptest
