#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

class Database;

/// The five calls of the drive, motor and alarm database library, as the program binds them. Each
/// returns a status: 0 success, any other value a failure whose meaning is the run-time error of
/// that number (statusText()).
class ZadbLibrary {
public:
    virtual ~ZadbLibrary() = default;
    /// Makes the working copy of the servo parameter database for a language.
    virtual qint32 ZadbCopy(qint16 language) = 0;
    /// Opens the working copy inside the library.
    virtual qint32 ZadbOpen() = 0;
    /// Creates the user-parameter table of the working copy for the amplifier, option module,
    /// motor capacity (watts) and axis.
    virtual qint32 ZadbUparaCreate(qint16 intLang, qint32 lngSModelId, qint32 lngSFirm, qint32 lngSYmod,
                                   qint32 lngPRate, qint32 lngOModelId, qint32 lngOFirm, qint32 lngOYmod,
                                   qint16 intAxis) = 0;
    /// Closes the working copy inside the library.
    virtual qint32 ZadbClose() = 0;
    /// Deletes the working copy.
    virtual qint32 ZadbRemove() = 0;
    /// Where the working copy is made (always a file named "tempVexInfo.mdb").
    virtual QString workingCopyPath() const;
};

/// Our database library: the working copy "tempVexInfo.mdb" lives in the user's writable data
/// folder (the program folder may be read-only once installed) and is made from "VexInfo.mdb" in the
/// program folder.
///
/// The user-parameter table (named by the first row of `tablemanager`) receives, in stored order,
/// the rows of `parameter_master` whose capacity range holds the motor capacity, without the two
/// range fields. The database holds one language, so every language code gets the same texts.
/// Only amplifier model 2 with option module model &H600 on axis 1 is described; firmware and
/// special-version selectors are accepted as given.
class Zadbase : public ZadbLibrary {
public:
    /// Failure statuses, numbered as the run-time errors whose texts describe them.
    enum Status : qint32 {
        Ok = 0,
        InvalidArgument = 5, ///< a model, axis or motor capacity the database does not describe
        NotOpen = 52,        ///< a call that needs the working copy open (or copied) came too early
        FileNotFound = 53,   ///< "VexInfo.mdb" or the working copy is missing
        AlreadyOpen = 55,
        AlreadyExists = 58, ///< the user-parameter table exists already
        InUse = 70,         ///< the working copy is open or cannot be replaced or deleted
        AccessError = 75,   ///< the copy could not be written or opened as a database
        PathNotFound = 76,  ///< the per-user folder cannot be made
    };

    Zadbase(QString sourcePath = defaultSourcePath(), QString workingCopyPath = defaultWorkingCopyPath());
    ~Zadbase() override;

    /// "VexInfo.mdb" in the program folder.
    static QString defaultSourcePath();
    /// "tempVexInfo.mdb" in this process's own folder (named by its process id) of the per-user
    /// application data folder. Making it removes the folders of copies of the program that have
    /// ended; removing it removes the folder.
    static QString defaultWorkingCopyPath();
    QString workingCopyPath() const override { return m_copy; }

    qint32 ZadbCopy(qint16 language) override;
    qint32 ZadbOpen() override;
    qint32 ZadbUparaCreate(qint16 intLang, qint32 lngSModelId, qint32 lngSFirm, qint32 lngSYmod,
                           qint32 lngPRate, qint32 lngOModelId, qint32 lngOFirm, qint32 lngOYmod,
                           qint16 intAxis) override;
    qint32 ZadbClose() override;
    qint32 ZadbRemove() override;

private:
    QString m_source;
    QString m_copy;
    std::unique_ptr<Database> m_db;
};

/// The library the program calls; tests may install another (nullptr restores ours).
ZadbLibrary& zadbase();
void setZadbase(ZadbLibrary* library);

/// The standard description of the run-time error `number` ("File not found" for 53), as the
/// library's failure boxes show it.
QString runtimeErrorText(long number);
