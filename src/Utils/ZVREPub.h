#pragma once

#include <QList>
#include <QString>

#include <memory>

class ZVRChapter;

// One language edition of an opened book (an EPUB 2 file lying in the book's unpacked folder),
// turned into its chapters in spine order. Construction unpacks the edition next to itself,
// writes the reader's style sheet into it, reads the container, package and navigation files
// and builds one chapter per usable spine entry. Everything runs on the caller's thread.
//
// The edition is outside input: its archive entries are extracted safely, its XML files are read
// without network access or external entities, and package hrefs that resolve outside the
// unpacked edition are refused (their spine entries are skipped).
class ZVREPub {
public:
    ZVREPub() = default;
    // Stores the values and parses the edition before returning; read epubValid and spineArray.
    ZVREPub(const QString &epubPath, int languageType, int bookId);
    static std::shared_ptr<ZVREPub> initWithEPubPath(const QString &epubPath, int languageType,
                                                     int bookId);

    QList<std::shared_ptr<ZVRChapter>> spineArray;
    QString epubFilePath;
    bool epubValid = false; // the container and a non-empty spine were found
    int language = 0;       // 1 Chinese, 2 English
    int bookId = 0;

    void parseEpub();
    // Unpacks the edition into its unpacked folder. False when it is no archive or extraction
    // failed (the user is told in the second case).
    bool unzipAndSaveFileNamed(const QString &path);
    // Writes the style sheet and reads the container: the package file's path, or a null text.
    QString parseManifestFile();
    // Builds the chapter list from the package file.
    void parseOPF(const QString &opfPath);

    // A new, empty edition reader whose spineArray holds copies of this one's chapters.
    std::shared_ptr<ZVREPub> copy() const;

    // D: the folder the edition file lies in.
    QString applicationLibraryDirectory() const;
    // D/"UnzippedChineseEpub" for language 1, D/"UnzippedEnglishEpub" otherwise.
    QString unpackedFolder() const;
    QString styleSheetPath() const;
    // The folder the chapters' relative links resolve against (always ".../OEBPS/").
    QString chapterBaseFolder() const;

    // The style sheet for a page height, a font size and a paragraph indent in em.
    static QString styleSheetText(float pageHeight, int fontSize, int indentEm);

    // Resolves a package href against the package folder: "#fragment" dropped, percent-decoding
    // undone, the path normalised. A null text when the href is empty, absolute, carries a
    // scheme or lands outside `root`.
    static QString resolveHref(const QString &packageBase, const QString &href,
                               const QString &root);
};
