#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures pass between the strip and the database as bytes in memory. The picture type is the
// extension the picture came with. This is the one list of the types a note takes:
//   JPEG  ".jpg", ".jpeg", ".jpe"
//   PNG   ".png"
//   GIF   ".gif"
//   BMP   ".bmp"
//   TIFF  ".tif", ".tiff"
namespace Pictures {

// Whether a file of this extension (dot included, any case) is a picture a note takes.
bool isPictureType(const QString &pictureType);

// The most pixels a picture may have: decoded, it must fit the image reader's allocation limit
// at four bytes a pixel. 0 when there is no limit.
qint64 maxPixels();
// Whether a picture of this size has more pixels than a note takes (never for an invalid size).
bool isTooLarge(QSize size);
// The size of a picture file, read from its header; invalid when it cannot be read.
QSize fileSize(const QString &path, const QString &pictureType);

// The size of the stored picture, read from its header; invalid when it cannot be read.
QSize pictureSize(const QByteArray &bytes, const QString &pictureType);
// Decodes the picture; with a valid scaledTo, at that size (JPEG decodes at reduced scale).
// A null image when the bytes do not decode; error then says why.
QImage decode(const QByteArray &bytes, const QString &pictureType, QSize scaledTo = QSize(),
              QString *error = nullptr);
// Decodes a picture file; a null image when it does not decode (error then says why). The
// reader's allocation limit keeps a picture too large for memory from being decoded at all.
QImage decodeFile(const QString &path, const QString &pictureType, QString *error);
// The bytes a picture row stores: JPEG and GIF as the file came, PNG, bitmap and TIFF written
// anew in their own format (from image, or decoded from fileBytes when image is null). Raises
// std::runtime_error when the picture cannot be written.
QByteArray encodeForStorage(const QByteArray &fileBytes, const QImage &image,
                            const QString &pictureType);

} // namespace Pictures
