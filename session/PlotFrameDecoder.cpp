/*
 * Decodes one binary plot frame into a DecodedPlotFrame, or into a BinaryPlotDecodeError that
 * text() turns into a message. decodeBinaryPlotFrame first checks the mode byte, then reads the
 * header: mode, flags, version, a pane id from version 2 on, the series count and the viewport
 * end. Each series follows as a route length and UTF-8 route, stream id, column index, sample
 * rate, point count and 16-byte points. Every read goes through a Cursor that is asked need()
 * before it moves, and any bytes left after the last series are an error of their own.
 */
#include "session/PlotFrameDecoder.h"

#include <QStringDecoder>

#include <bit>
#include <cstring>

namespace {

using Kind = BinaryPlotDecodeError::Kind;

// A bounds-checked little-endian cursor. need(k) compares k with what remains, so no
// offset arithmetic can overflow whatever the counts in the frame say.
class Cursor {
public:
    Cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The subtraction cannot wrap as long as every read and skip is preceded by a need() for at
    // least its size, because that keeps pos_ at or below size_.
    bool need(std::size_t k) const { return size_ - pos_ >= k; }
    std::size_t remaining() const { return size_ - pos_; }
    std::size_t position() const { return pos_; }
    void skip(std::size_t k) { pos_ += k; }
    const std::uint8_t* here() const { return data_ + pos_; }

    // The caller must have checked need(sizeof(T)). memcpy reads values that sit at any alignment,
    // and the swap turns the frame's little-endian bytes into host order on a big-endian machine.
    template <typename T> T read() {
        T value{};
        std::memcpy(&value, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1)
            value = byteswap(value);
        return value;
    }

private:
    // Reverses the byte order: for a 4-byte value it swaps bytes 0 and 3, then 1 and 2.
    template <typename T> static T byteswap(T value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// mode and trailingCount stay 0 because only invalidMode and trailingBytes fill them, and those
// two build their errors directly.
PlotFrameDecodeResult fail(Kind kind) {
    PlotFrameDecodeResult result;
    result.error = BinaryPlotDecodeError{kind, 0, 0};
    return result;
}

// Returns none when the bytes are not valid UTF-8, which the decoder reports as invalidString. The
// Stateless flag means that no partial sequence is carried into a later call.
std::optional<QString> decodeUtf8(const std::uint8_t* bytes, std::size_t length) {
    // Keep a leading byte order mark as a character: the route is taken verbatim.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(bytes, qsizetype(length)));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A point is two little-endian doubles, x then y.
constexpr std::size_t pointBytes = 16;
// 2 + 1 + 4 + 8 + 4 = 19 bytes, so a series without route text or points takes at least this much.
constexpr std::size_t seriesFixedBytes = 19; // route length, stream, column, rate, count

} // namespace

QString BinaryPlotDecodeError::text() const {
    switch (kind) {
    case Kind::invalidMode:
        return QStringLiteral("Invalid binary plot mode ") + QString::number(mode);
    case Kind::trailingBytes:
        return QStringLiteral("Binary plot frame has ") + QString::number(trailingCount) +
               QStringLiteral(" trailing byte(s)");
    case Kind::truncated:
        return QStringLiteral("Unexpected end of binary plot frame");
    case Kind::invalidString:
        return QStringLiteral("Invalid UTF-8 string in binary plot frame");
    }
    // Reached only if kind holds a value outside the four named ones.
    return {};
}

// Dereferences each series' points, which the decoder fills through makePlotPoints.
std::size_t DecodedPlotFrame::pointCount() const {
    std::size_t total = 0;
    for (const PlotSeries& s : series)
        total += s.points->size();
    return total;
}

// Route "/a", stream 2 and column 5 give "/a stream 2 column 5".
QString fallbackPlotLabel(const ColumnKey& key) {
    return key.route + QStringLiteral(" stream ") + QString::number(key.streamId) +
           QStringLiteral(" column ") + QString::number(key.columnIndex);
}

PlotFrameDecodeResult decodeBinaryPlotFrame(const std::uint8_t* data, std::size_t size,
                                            const PlotSeriesNamer& namer) {
    // An empty buffer or a null pointer counts as a truncated frame.
    if (size == 0 || data == nullptr)
        return fail(Kind::truncated);
    // Only modes 0 and 1 are accepted. The byte is checked before any length, so a frame starting
    // with 7 reports invalidMode with mode 7 even when it is too short.
    if (data[0] > 1) {
        PlotFrameDecodeResult result;
        result.error = BinaryPlotDecodeError{Kind::invalidMode, data[0], 0};
        return result;
    }
    Cursor in(data, size);
    // The first four bytes are mode, flags and a 16-bit version.
    if (!in.need(4))
        return fail(Kind::truncated);
    DecodedPlotFrame frame;
    frame.mode = static_cast<PlotMode>(in.read<std::uint8_t>());
    const std::uint8_t flags = in.read<std::uint8_t>();
    const std::uint16_t version = in.read<std::uint16_t>();

    std::uint32_t seriesCount = 0;
    // Versions 0 and 1 need 12 more bytes (series count and viewport end), giving a 16-byte header
    // for pane 0. Later versions need 16 more because a 32-bit pane id comes first, giving 20
    // bytes.
    if (version <= 1) {
        if (!in.need(12))
            return fail(Kind::truncated);
        frame.paneId = 0;
    } else {
        if (!in.need(16))
            return fail(Kind::truncated);
        frame.paneId = in.read<std::uint32_t>();
    }
    seriesCount = in.read<std::uint32_t>();
    const double viewportEnd = in.read<double>();
    // The viewport end is always consumed but kept only when flag bit 0 is set.
    if (flags & 0x01)
        frame.viewportEnd = viewportEnd;

    // Reserve only what the remaining bytes could hold at the smallest series size.
    frame.series.reserve(std::min<std::size_t>(seriesCount, in.remaining() / seriesFixedBytes));
    // For example, 100 bytes left and a claimed count of four billion reserve only 5 entries. The
    // loop then fails as truncated once the bytes run out.
    for (std::uint32_t s = 0; s < seriesCount; ++s) {
        if (!in.need(2))
            return fail(Kind::truncated);
        const std::uint16_t routeLength = in.read<std::uint16_t>();
        if (!in.need(routeLength))
            return fail(Kind::truncated);
        std::optional<QString> route = decodeUtf8(in.here(), routeLength);
        if (!route)
            return fail(Kind::invalidString);
        in.skip(routeLength);
        // The 17 fixed bytes after the route length: stream, column, rate and count.
        if (!in.need(seriesFixedBytes - 2))
            return fail(Kind::truncated);
        PlotSeries series;
        series.key.route = std::move(*route);
        series.key.streamId = in.read<std::uint8_t>();
        series.key.columnIndex = in.read<std::uint32_t>();
        series.sampleRate = in.read<double>();
        const std::uint32_t count = in.read<std::uint32_t>();
        // The check divides rather than multiplying count by 16, so it cannot overflow. With 40
        // bytes left, up to 2 points pass, and a count of 3 fails.
        if (in.remaining() / pointBytes < count)
            return fail(Kind::truncated);
        std::vector<PlotPoint> points(count);
        static_assert(sizeof(PlotPoint) == pointBytes);
        // On a little-endian host the points are copied in one block. The copy is skipped for zero
        // points because an empty vector's data() may be null. On a big-endian host each double is
        // read and swapped.
        if constexpr (std::endian::native == std::endian::little) {
            if (count > 0)
                std::memcpy(points.data(), in.here(), std::size_t(count) * pointBytes);
            in.skip(std::size_t(count) * pointBytes);
        } else {
            for (PlotPoint& p : points) {
                p.x = in.read<double>();
                p.y = in.read<double>();
            }
        }
        series.points = makePlotPoints(std::move(points));
        // Without a namer the units stay empty.
        if (namer) {
            auto [label, units] = namer(series.key);
            series.label = std::move(label);
            series.units = std::move(units);
        } else {
            series.label = fallbackPlotLabel(series.key);
        }
        frame.series.push_back(std::move(series));
    }
    // For example, 3 bytes left over give "Binary plot frame has 3 trailing byte(s)", and no frame
    // is returned.
    if (in.remaining() > 0) {
        PlotFrameDecodeResult result;
        result.error = BinaryPlotDecodeError{Kind::trailingBytes, 0, in.remaining()};
        return result;
    }
    PlotFrameDecodeResult result;
    result.frame = std::move(frame);
    return result;
}
