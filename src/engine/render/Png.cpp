#include "engine/render/Png.h"

#include <stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

namespace engine
{
    namespace
    {
        void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value)
        {
            out.push_back(static_cast<uint8_t>(value >> 24));
            out.push_back(static_cast<uint8_t>(value >> 16));
            out.push_back(static_cast<uint8_t>(value >> 8));
            out.push_back(static_cast<uint8_t>(value));
        }

        /// Ends the chunk whose type starts at `typeStart` and whose data runs to the end of `out`:
        /// the length goes in front of the type, the checksum (of type and data) after the data.
        void CloseChunk(std::vector<uint8_t>& out, size_t typeStart)
        {
            const size_t dataLength = out.size() - typeStart - 4;
            const uint32_t crc = static_cast<uint32_t>(
                crc32(0L, out.data() + typeStart, static_cast<uInt>(out.size() - typeStart)));
            AppendBigEndian(out, crc);
            const uint32_t length = static_cast<uint32_t>(dataLength);
            const uint8_t lengthBytes[4] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                                            static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
            std::memcpy(out.data() + typeStart - 4, lengthBytes, 4);
        }

        size_t OpenChunk(std::vector<uint8_t>& out, const char (&type)[5])
        {
            AppendBigEndian(out, 0);   // the length, written when the chunk is closed
            const size_t typeStart = out.size();
            out.insert(out.end(), type, type + 4);
            return typeStart;
        }

        /// Writes file row `y` (counted from the top), led by its filter byte: none. Rendered pictures
        /// (flat colours, smooth gradients) repeat whole runs of pixels, which deflate's matches find
        /// on the raw rows; a predictor's residues only break them up and cost a pass over every byte.
        void CopyRow(const PixelBuffer& pixels, size_t y, uint8_t* out)
        {
            const size_t stride = static_cast<size_t>(pixels.Width) * 4;
            const auto height = static_cast<size_t>(pixels.Height);
            // The buffer holds rows bottom to top; the file wants the top row first.
            out[0] = 0;
            std::memcpy(out + 1, pixels.Rgba.data() + (height - 1 - y) * stride, stride);
        }

        /// One band of rows deflated on its own: a raw deflate piece that ends byte-aligned (a sync
        /// flush), or the stream's final block for the last band.
        struct Band
        {
            size_t FirstRow = 0;
            size_t RowCount = 0;
            std::unique_ptr<uint8_t[]> Out;
            size_t OutSize = 0;
            uLong Adler = 1;
            size_t FilteredSize = 0;
            bool Ok = false;
        };

        void DeflateBand(const PixelBuffer& pixels, bool last, Band& band)
        {
            const size_t rowBytes = static_cast<size_t>(pixels.Width) * 4 + 1;
            z_stream stream{};
            // Raw deflate (no zlib header): the bands are joined under one header and checksum.
            if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return;
            band.FilteredSize = rowBytes * band.RowCount;
            // The bound of one whole deflate plus room for the flush's empty stored block.
            const size_t capacity = deflateBound(&stream, static_cast<uLong>(band.FilteredSize)) + 16;
            band.Out.reset(new uint8_t[capacity]);
            stream.next_out = band.Out.get();
            stream.avail_out = static_cast<uInt>(capacity);
            // Rows are copied a few at a time so that what deflate reads is still in the cache.
            constexpr size_t c_RowsPerStep = 8;
            std::vector<uint8_t> filtered(rowBytes * c_RowsPerStep);
            bool ok = true;
            for (size_t done = 0; done < band.RowCount && ok;)
            {
                const size_t rows = std::min(c_RowsPerStep, band.RowCount - done);
                for (size_t r = 0; r < rows; ++r)
                    CopyRow(pixels, band.FirstRow + done + r, filtered.data() + r * rowBytes);
                done += rows;
                const size_t size = rows * rowBytes;
                band.Adler = adler32(band.Adler, filtered.data(), static_cast<uInt>(size));
                stream.next_in = filtered.data();
                stream.avail_in = static_cast<uInt>(size);
                const int flush = done < band.RowCount ? Z_NO_FLUSH : (last ? Z_FINISH : Z_SYNC_FLUSH);
                const int status = deflate(&stream, flush);
                ok = status != Z_STREAM_ERROR && status != Z_BUF_ERROR && stream.avail_in == 0 &&
                     (flush != Z_FINISH || status == Z_STREAM_END) && stream.avail_out > 0;
            }
            band.OutSize = stream.total_out;
            band.Ok = ok;
            deflateEnd(&stream);
        }

        int BandCount(int requested, size_t height)
        {
            // Bands smaller than this cost more in lost matches and threads than they save.
            constexpr size_t c_MinRowsPerBand = 64;
            constexpr unsigned c_MaxBands = 16;
            size_t bands = requested > 0 ? static_cast<size_t>(requested)
                                         : std::min<size_t>(std::max(1u, std::min(std::thread::hardware_concurrency(), c_MaxBands)),
                                                            std::max<size_t>(1, height / c_MinRowsPerBand));
            return static_cast<int>(std::clamp<size_t>(bands, 1, height));
        }
    }

    // The rows go unfiltered and are deflated at zlib's fastest level: on rendered pictures that is
    // both the quickest and the smallest of the fast choices (a third to a half smaller than Paeth
    // residues with run-length matching, in half the time). The rows are cut into bands deflated side
    // by side, each ending on a byte boundary, and joined into the one zlib stream PNG wants, under a
    // checksum combined from the bands' own.
    bool Png::Encode(const PixelBuffer& pixels, std::vector<uint8_t>& bytes, std::string& error, int bands)
    {
        bytes.clear();
        if (pixels.Width <= 0 || pixels.Height <= 0 ||
            pixels.Rgba.size() != static_cast<size_t>(pixels.Width) * static_cast<size_t>(pixels.Height) * 4)
        {
            error = "cannot encode an empty or malformed picture (" + std::to_string(pixels.Width) + " x " +
                    std::to_string(pixels.Height) + ")";
            return false;
        }
        const auto height = static_cast<size_t>(pixels.Height);
        const int count = BandCount(bands, height);

        std::vector<Band> parts(static_cast<size_t>(count));
        for (size_t i = 0; i < parts.size(); ++i)
        {
            parts[i].FirstRow = height * i / parts.size();
            parts[i].RowCount = height * (i + 1) / parts.size() - parts[i].FirstRow;
        }
        {
            std::vector<std::thread> workers;
            workers.reserve(parts.size() - 1);
            for (size_t i = 1; i < parts.size(); ++i)
                workers.emplace_back(DeflateBand, std::cref(pixels), i + 1 == parts.size(), std::ref(parts[i]));
            DeflateBand(pixels, parts.size() == 1, parts[0]);
            for (std::thread& worker : workers)
                worker.join();
        }
        size_t compressed = 0;
        uLong adler = 1;
        for (const Band& part : parts)
        {
            if (!part.Ok)
            {
                error = "PNG encoding failed";
                return false;
            }
            compressed += part.OutSize;
            adler = adler32_combine(adler, part.Adler, static_cast<z_off_t>(part.FilteredSize));
        }

        static const uint8_t c_Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        bytes.reserve(8 + 25 + 12 + 2 + compressed + 4 + 12);
        bytes.insert(bytes.end(), c_Signature, c_Signature + 8);
        size_t chunk = OpenChunk(bytes, "IHDR");
        AppendBigEndian(bytes, static_cast<uint32_t>(pixels.Width));
        AppendBigEndian(bytes, static_cast<uint32_t>(pixels.Height));
        const uint8_t header[5] = {8, 6, 0, 0, 0};   // 8 bits, RGBA, deflate, adaptive filters, no interlace
        bytes.insert(bytes.end(), header, header + 5);
        CloseChunk(bytes, chunk);

        chunk = OpenChunk(bytes, "IDAT");
        // zlib header: deflate with a 32 KiB window, fastest level (0x78 0x01 passes the check).
        bytes.push_back(0x78);
        bytes.push_back(0x01);
        for (const Band& part : parts)
            bytes.insert(bytes.end(), part.Out.get(), part.Out.get() + part.OutSize);
        AppendBigEndian(bytes, static_cast<uint32_t>(adler));
        CloseChunk(bytes, chunk);
        chunk = OpenChunk(bytes, "IEND");
        CloseChunk(bytes, chunk);
        return true;
    }

    bool Png::Write(const std::string& path, const PixelBuffer& pixels, std::string& error)
    {
        std::vector<uint8_t> bytes;
        if (!Encode(pixels, bytes, error))
        {
            error = path + ": " + error;
            return false;
        }
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
        {
            error = path + ": cannot open for writing";
            return false;
        }
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file)
        {
            error = path + ": write failed";
            return false;
        }
        return true;
    }

    bool Png::Read(const std::string& path, PixelBuffer& pixels, std::string& error)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
        {
            error = path + ": cannot open for reading";
            return false;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return Decode(bytes, path, pixels, error);
    }

    bool Png::Decode(const std::vector<uint8_t>& bytes, const std::string& source, PixelBuffer& pixels, std::string& error)
    {
        int width = 0, height = 0, channels = 0;
        stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
        if (!data)
        {
            error = source + ": not a readable PNG (" + std::string(stbi_failure_reason()) + ")";
            return false;
        }
        pixels.Resize(width, height);
        const size_t stride = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels.Rgba.data() + static_cast<size_t>(height - 1 - y) * stride, data + static_cast<size_t>(y) * stride, stride);
        stbi_image_free(data);
        return true;
    }
}
