#pragma once

#include "report/ReportPictures.h"
#include "report/record/ReportDataModel.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace plumbrook::test {

/** A Documents folder and a temporary folder of their own, and helpers to fill them. */
class ReportFolders
{
public:
    ReportFolders()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("Documents/images"));
        QDir(m_root.path()).mkpath(QStringLiteral("Documents/annotations"));
        QDir(m_root.path()).mkpath(QStringLiteral("Documents/appImages"));
        QDir(m_root.path()).mkpath(QStringLiteral("tmp"));
    }

    report::PictureFolders folders() const { return {documents(), temporary()}; }
    QString documents() const { return m_root.path() + QStringLiteral("/Documents"); }
    QString temporary() const { return m_root.path() + QStringLiteral("/tmp"); }

    /** Writes a gradient picture (so it compresses like a photograph) and returns its path. */
    static bool writePicture(const QString &path, int width, int height, QColor tint = QColor(40, 120, 200))
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = qRgb((tint.red() + x * 255 / std::max(1, width)) % 256, (tint.green() + y * 255 / std::max(1, height)) % 256,
                               tint.blue());
        }
        return image.save(path, nullptr, 85);
    }

    /** A photograph under Documents/images; its report image record. */
    ReportIssueImage addPhoto(int width, int height, std::optional<QString> id = std::nullopt, QColor tint = QColor(40, 120, 200))
    {
        const QString fileName = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpeg");
        const QString path = documents() + QStringLiteral("/images/") + fileName;
        EXPECT_TRUE(writePicture(path, width, height, tint));
        ReportIssueImage image;
        image.id = id ? id : std::optional(QUuid::createUuid().toString(QUuid::WithoutBraces));
        image.issueId = QStringLiteral("ISSUE");
        image.location = QUrl::fromLocalFile(path);
        image.createdAt = report::referenceDate();
        return image;
    }

    /** A photograph record whose file does not exist. */
    ReportIssueImage missingPhoto() const
    {
        ReportIssueImage image;
        image.id = QStringLiteral("MISSING");
        image.location = QUrl::fromLocalFile(documents() + QStringLiteral("/images/not-there.jpeg"));
        image.createdAt = report::referenceDate();
        return image;
    }

private:
    QTemporaryDir m_root;
};

/** Runs a poppler tool and returns its standard output; fails the test when it cannot run. */
inline QString poppler(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

/** The text of one page (1-based) of a PDF, white space (line breaks included) folded to single spaces. */
inline QString pageText(const QString &pdf, int page)
{
    return poppler(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                  QString::number(page), pdf, QStringLiteral("-")})
        .simplified();
}

} // namespace plumbrook::test
