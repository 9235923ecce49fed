#pragma once
// Notifications about the sale of marked goods and their archive file: a fixed header naming
// the program, the register and the fiscal storage, one TLV record per notification, and a
// CRC-32 of the whole file.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

// One notification as read from the fiscal storage.
class TNotification {
public:
    TNotification(qint32 number, QByteArray data) : FNumber(number), FData(std::move(data)) { }
    qint32 Number() const { return FNumber; }
    const QByteArray& Data() const { return FData; }
    // CRC-16/CCITT-FALSE over the data without its third and fourth byte.
    quint16 GetCRC() const;
    // The check value stored in the third and fourth byte (little-endian); 0 for short data.
    quint16 StoredCRC() const;
    // The archive record: tag 201, the data length and the data.
    QByteArray GetData() const;

private:
    qint32 FNumber;
    QByteArray FData;
};

// The notifications in insertion order.
class TNotifications {
public:
    int Count() const { return int(FItems.size()); }
    const TNotification& Items(int index) const { return FItems.at(size_t(index)); }
    void InsertItem(TNotification item) { FItems.push_back(std::move(item)); }
    void Clear() { FItems.clear(); }

private:
    std::vector<TNotification> FItems;
};

class TFNNotificationArchive {
public:
    // Offsets of the header fields and of the first record.
    static constexpr int TitleSize = 66;
    static constexpr int ProgNameSize = 256;
    static constexpr int RNMSize = 20;
    static constexpr int FNSerialSize = 16;
    static constexpr int CRCOffset = TitleSize + ProgNameSize + RNMSize + FNSerialSize + 1 + 3 * 4;
    static constexpr int HeaderSize = CRCOffset + 4;

    // rnm and fnSerial are written as they are stored; progName in code page 866.
    TFNNotificationArchive(QString progName, QByteArray rnm, QByteArray fnSerial, quint32 ffdVersion);

    const TNotifications& Notifications() const { return FNotifications; }
    // Appends the notification, then checks its stored check value ("Notification N:
    // Invalid CRC"); data too long for a record is refused before it is appended.
    void Add(qint32 number, const QByteArray& data);
    // Writes the archive file (an existing file is overwritten); refuses an empty archive.
    void SaveToFile(const QString& fileName) const;

private:
    QByteArray Header() const;

    QString FProgName;
    QByteArray FRNM;
    QByteArray FFNSerial;
    quint32 FFFDVersion;
    TNotifications FNotifications;
};

// The n (1..8) lowest bytes of value, least significant first; raises for other n.
QByteArray Int2ValueTLV(quint64 value, int n);
