/*
 * Converts between stored bytes and Qt strings, trying strict UTF-8 before the fallback.
 */
#include "gui/platform/TextCodec.h"

#include <QStringDecoder>

#include "core/util/Windows1252.h"

QString DecodeStoredText(const std::string& bytes)
{
    // Stateless makes a sequence cut off at the end an error: a lone byte E9 fails here and
    // becomes é below.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError()) {
        return text;
    }
    const std::string converted = Windows1252ToUtf8(bytes);
    return QString::fromUtf8(converted.data(), static_cast<qsizetype>(converted.size()));
}

std::string EncodeStoredText(const QString& text)
{
    return text.toStdString();
}
