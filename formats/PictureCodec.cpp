/*
 * Maps a picture's extension to a Qt image format name and drives QImageReader and QImageWriter
 * over files or in-memory buffers to read sizes, decode and re-encode pictures. Every function
 * goes through formatOf, so adding a type there changes what all of them accept. Decoding failures
 * reach callers as a null image plus the reader's reason; encoding failures raise
 * std::runtime_error.
 */
#include "PictureCodec.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <stdexcept>

namespace {

// The image format that a picture type names; empty for a type we do not know.
QByteArray formatOf(const QString &pictureType)
{
    // Lower-casing first makes ".JPG" and ".Jpeg" match. An unknown type yields an empty format,
    // which leaves the reader to detect the format from the content.
    const QString type = pictureType.toLower();
    if (type == QLatin1String(".jpg") || type == QLatin1String(".jpeg") ||
        type == QLatin1String(".jpe"))
        return "jpeg";
    if (type == QLatin1String(".png"))
        return "png";
    if (type == QLatin1String(".gif"))
        return "gif";
    if (type == QLatin1String(".bmp"))
        return "bmp";
    if (type == QLatin1String(".tif") || type == QLatin1String(".tiff"))
        return "tiff";
    return QByteArray();
}

// The picture a reader gives, or a null image with the reader's reason in *error.
QImage readImage(QImageReader &reader, QString *error)
{
    QImage image;
    if (!reader.read(&image)) {
        if (error)
            *error = reader.errorString();
        return QImage();
    }
    return image;
}

} // namespace

bool Pictures::isPictureType(const QString &pictureType)
{
    return !formatOf(pictureType).isEmpty();
}

qint64 Pictures::maxPixels()
{
    constexpr qint64 BytesPerPixel = 4;
    // The allocation limit is in megabytes; a negative value is clamped to 0, meaning no limit.
    // For example, 256 MB gives 256 * 1024 * 1024 / 4 = 67,108,864 pixels.
    return qint64(qMax(0, QImageReader::allocationLimit())) * 1024 * 1024 / BytesPerPixel;
}

bool Pictures::isTooLarge(QSize size)
{
    const qint64 most = maxPixels();
    // The product is taken in 64 bits, so 65535 x 65535 cannot overflow int. A limit of 0 never
    // reports a picture as too large.
    return most > 0 && size.isValid() && qint64(size.width()) * size.height() > most;
}

QSize Pictures::fileSize(const QString &path, const QString &pictureType)
{
    return QImageReader(path, formatOf(pictureType)).size();
}

QSize Pictures::pictureSize(const QByteArray &bytes, const QString &pictureType)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formatOf(pictureType));
    // Only the header is read here, not the pixels.
    return reader.size();
}

QImage Pictures::decode(const QByteArray &bytes, const QString &pictureType, QSize scaledTo,
                        QString *error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formatOf(pictureType));
    // A size with a zero or negative side leaves the picture at full size.
    if (scaledTo.isValid() && !scaledTo.isEmpty()) {
        reader.setScaledSize(scaledTo);
        // Smooth scaling after the reduced decode, at next to no cost.
        reader.setQuality(100);
    }
    return readImage(reader, error);
}

QImage Pictures::decodeFile(const QString &path, const QString &pictureType, QString *error)
{
    QImageReader reader(path, formatOf(pictureType));
    return readImage(reader, error);
}

QByteArray Pictures::encodeForStorage(const QByteArray &fileBytes, const QImage &image,
                                      const QString &pictureType)
{
    const QByteArray format = formatOf(pictureType);
    // There is no GIF writer, and a JPEG written again would lose quality: both keep the file.
    if (format == "jpeg" || format == "gif")
        return fileBytes;
    // Reached only for PNG, BMP and TIFF, or an unknown type.
    if (format.isEmpty())
        throw std::runtime_error("Unknown picture type: " + pictureType.toStdString());
    QString error;
    // A caller that already holds the decoded image saves a second decode.
    const QImage picture = image.isNull() ? decode(fileBytes, pictureType, QSize(), &error) : image;
    if (picture.isNull())
        throw std::runtime_error("The picture cannot be read: " + error.toStdString());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture)) {
        throw std::runtime_error("The picture cannot be written as " + format.toStdString() + ": " +
                                 writer.errorString().toStdString());
    }
    return bytes;
}
