#pragma once

#include "foundation/ui/TaskResult.h"

#include <QString>
#include <QUrl>

namespace plumbrook {

/**
 * The app's two base folders, Documents and the private temporary folder, and the fixed folders
 * under Documents. The store keeps file names only; paths are always rebuilt from here.
 *
 * Thread-safe: both folders are resolved when the shared instance is made.
 */
class FileUtility
{
public:
    static constexpr const char *imagesFolder = "images";
    static constexpr const char *thumbFolder = "thumb";
    static constexpr const char *annotationsFolder = "annotations";
    static constexpr const char *appImagesFolder = "appImages";
    static constexpr const char *databaseFolder = "database";
    static constexpr const char *annotationExtension = ".annot";
    /** In appImages: the company logo and the user's signature, as the settings store their names. */
    static constexpr const char *companyLogoFile = "company_logo.png";
    static constexpr const char *userSignatureFile = "user_signature.png";
    /**
     * In each of images, thumb and annotations: the identity of the store whose files the folder
     * holds (PersistenceController::newStoreIdentity()), then the names of the files that were
     * there when that store took the folder over, one a line; written by the launch cleanup.
     */
    static constexpr const char *storeIdentityFile = ".plumbrook-store";

    /** Folders rooted elsewhere than the app's (absolute paths, no trailing slash). */
    FileUtility(QString documents, QString temporary);

    /** The app's folders; only the app's wiring reaches for them. */
    static FileUtility &shared();

    /** The Documents folder (absolute path, no trailing slash). */
    const QString &userDocumentDirectory() const { return m_documents; }
    /** The Documents folder as a local file URL. */
    const QUrl &userDocumentUrl() const { return m_documentsUrl; }
    /** The app's private temporary folder. */
    const QString &temporaryDirectory() const { return m_temporary; }

    /** Documents/<folder>/<fileName>. `fileName` must be a plain file name. */
    QString documentPath(const char *folder, const QString &fileName) const;
    QUrl documentUrl(const char *folder, const QString &fileName) const;
    /** Documents/annotations/<baseName>.annot */
    QString annotationPath(const QString &baseName) const;

    /**
     * Makes sure the folder that will hold `filePath` exists. True when it exists (even as a
     * plain file: the caller's write then fails) or was created; false when creation failed.
     */
    static bool createParentDirectoryIfNeeded(const QString &filePath);

    /**
     * Copies `source` to `target`, replacing what is there only once the whole copy is written:
     * a failure leaves an existing target as it was and leaves no partial file behind. On a
     * failure `error`, when given, says why as the system put it ("Permission denied").
     */
    static bool copyFileReplacing(const QString &source, const QString &target, QString *error = nullptr);

    /**
     * Where "Save a Copy…" first offers to put a file named `fileName`: the user's Documents
     * folder, or the home folder when there is no Documents folder.
     */
    static QUrl suggestedCopyUrl(const QString &fileName);
    /** A path as a message shows it: what lies under the home folder as "~/…". */
    static QString displayPath(const QString &path);

    /** Removes a file or folder when something is there; missing is success. */
    static TaskResult<void> removeItemIfExists(const QString &path);

    /**
     * Whether a name read from the store may be joined into a path: not empty, no separator,
     * no "..". Anything else is treated as missing.
     */
    static bool isPlainFileName(const QString &name);

    /** A photograph's file name without its extension: the base of its annotation file. */
    static QString baseName(const QString &fileName);

private:
    QString m_documents;
    QString m_temporary;
    QUrl m_documentsUrl;
};

} // namespace plumbrook
