#pragma once

#include <QImage>
#include <QString>

namespace plumbrook {

/** The two pictures the settings keep under Documents/appImages, and how each is stored. */
enum class AppImage { companyLogo, signature };

namespace appimages {

/** "company_logo.png" or "user_signature.png": the fixed file names the settings record stores. */
QString fileName(AppImage which);

/**
 * The bytes written for `which`: the logo as JPEG at quality 1.0 (flattened on white first, as
 * JPEG has no transparency), the signature as PNG. Empty when the image cannot be encoded.
 */
QByteArray encode(AppImage which, const QImage &image);

/**
 * Encodes `image` and replaces the file at `path` atomically (written beside it, then renamed),
 * creating the folder when missing. A failure leaves the old file as it was. Any thread.
 */
bool write(AppImage which, const QImage &image, const QString &path);

} // namespace appimages
} // namespace plumbrook
