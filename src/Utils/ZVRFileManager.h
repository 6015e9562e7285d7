#pragma once

#include <QString>

class QObject;

// The places of book files under the caches folder:
//   books/<id>/               a book's folder
//   books/<id>/<id>.zip       the downloaded archive (holds the two edition archives)
//   books/<id>/<id>Image      the cover
//   books/<id>/<id>/          the unpacked book: the edition archives and the unpacked
//                             editions "UnzippedChineseEpub" and "UnzippedEnglishEpub"
//   temp/<id>.zip.temp        a partial download, with "<id>.zip.temp.validator" (the answer's
//                             validator) and "<id>.zip.temp.owner" (the server book and type it
//                             belongs to) beside it
// Ids are local book ids written in decimal. Stateless; safe on any thread.
class ZVRFileManager {
public:
    // The folder of the resources built into the program (":").
    static QString getBundlePath();
    static QString getCachesDir();
    // Creates the folder with all missing parents; logs a failure and returns the path anyway.
    static QString createOrGetDirWithName(const QString &path);
    // The built-in property list `name` (":/config/<name>.plist").
    static QString getBundlePlistPathByName(const QString &name);
    // The book's folder, created when missing.
    static QString getBookSavePath(qint64 bookId);
    // The folder of partial downloads, created when missing.
    static QString getBookTempSavePath();
    // `fileName` in the book's folder; nothing is created.
    static QString getBookCoverFilePath(qint64 bookId, const QString &fileName);
    // Deletes the book's folder with everything in it; true when it is gone.
    static bool removeBookFiles(qint64 bookId);
    // The book's partial download "temp/<id>.zip.temp" (the folder is created when missing).
    static QString getBookTempPartFilePath(qint64 bookId);
    // Deletes the book's partial download with its validator and owner; true only when a
    // partial file was deleted.
    static bool removeBookTempPartFile(qint64 bookId);
    // Makes the partial download of the local id the one of `owner` (the server book and its
    // type, "<server id>:<type>"). Local ids come back after a deletion: a partial that another
    // book left, or one whose owner is not known, is deleted first, so no book is ever resumed
    // on another's bytes. False when the owner could not be written (the partial is then
    // deleted too, and the download starts from the beginning).
    static bool claimBookTempPartFile(qint64 bookId, const QString &owner);
    // The size of the book's partial download in megabytes; 0 when missing or unreadable.
    static float getTempBookFileSize(qint64 bookId);

    // Unpacks the book's archive into its folder "<id>" and each edition archive in it (names
    // ending "zh.epub" or "en.epub") into "UnzippedChineseEpub" or "UnzippedEnglishEpub".
    // The archives are outside input and are unpacked safely (see ZVRZipArchive). True only
    // when at least one edition was found and every edition found came out whole; on failure
    // the folder "<id>" is removed, so nothing half-unpacked is left. `progress` is not used.
    static bool unzipBook(qint64 bookId, QObject *progress = nullptr);

    static QString chineseEditionFolderName() { return QStringLiteral("UnzippedChineseEpub"); }
    static QString englishEditionFolderName() { return QStringLiteral("UnzippedEnglishEpub"); }
};
