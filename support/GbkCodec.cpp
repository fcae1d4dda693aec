#include "support/GbkCodec.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace vantorel {

namespace {

// One conversion descriptor per call: iconv_t is not safe to share between
// threads and the conversions here are small.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts input; on an invalid or unconvertible sequence, appends the
    // replacement and skips `skip` input bytes.
    QByteArray convert(const QByteArray& input, const QByteArray& replacement, size_t skip) {
        QByteArray out;
        out.reserve(input.size() * 2 + 16);
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = size_t(input.size());
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, qsizetype(outPtr - buffer));
            if (rc == size_t(-1)) {
                if (errno == E2BIG)
                    continue;
                // EILSEQ or EINVAL (truncated sequence at the end).
                out.append(replacement);
                const size_t step = std::min(skip, inLeft);
                in += step;
                inLeft -= step;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t cd_;
};

} // namespace

QString fromGbk(const QByteArray& bytes) {
    Iconv cv("UTF-8", "GBK");
    return QString::fromUtf8(cv.convert(bytes, QByteArray("\xEF\xBF\xBD"), 1));
}

QByteArray toGbk(const QString& text) {
    Iconv cv("GBK", "UTF-16LE");
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return cv.convert(utf16, QByteArray("?"), 2);
}

} // namespace vantorel
