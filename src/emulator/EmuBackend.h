#pragma once
// The emulated driver object: the IFendrixBackend of one TFendrix. It holds the property
// store (member defaults overlaid with the stored connection settings), the object's id,
// its link to a device and the per-object driver-side state.
#include "driver/FendrixBackend.h"
#include "emulator/EmuConfig.h"
#include "emulator/EmuDevice.h"

#include <memory>
#include <mutex>
#include <vector>

class TEmuWorld;

// Base of the per-object driver-side state of a family (composite tag builder, cursors),
// constructed from the object on first use.
struct TEmuObjectState {
    virtual ~TEmuObjectState() = default;
};

class TEmuBackend final : public IFendrixBackend {
public:
    // `dialog`: the private object of a settings dialog, journaled as such.
    explicit TEmuBackend(bool dialog = false);
    ~TEmuBackend() override;

    QVariant getProperty(TFendrixMember member) override;
    void setProperty(TFendrixMember member, const QVariant& value) override;
    int invoke(TFendrixMember member) override;
    void lock() override { FLock.lock(); }
    void unlock() override { FLock.unlock(); }
    // The world's virtual serial ports, decoys included.
    QList<TFendrixSerialPort> serialPorts() const override;

    int id() const { return FId; }
    bool isDialog() const { return FDialog; }

    // The store as the emulator sees it: no journal, no live reads or write hooks.
    QVariant value(TFendrixMember member) const;
    void store(TFendrixMember member, const QVariant& value);
    // Journal sequence number of the caller's last write of a member (0: never written).
    quint64 writeMark(TFendrixMember member) const;

    // The connection properties (ConnectionType, ComNumber, BaudRate, ComputerName, TCPPort,
    // Timeout) as settings, and back: as the caller's writes (journaled) or as outputs.
    TEmuConnectionSettings connectionSettings() const;
    void setConnectionSettings(const TEmuConnectionSettings& settings, bool asCaller);

    // The link: the device reached, connecting when needed, and what a driver learns from
    // the device when it connects (the families' connect hooks). Null with the result code
    // when nothing answers at the object's connection settings.
    std::shared_ptr<TEmuDevice> connect(int& code);
    void disconnect();
    bool connected() const;
    // The device the object is linked to, or else the one its settings reach (no connecting).
    std::shared_ptr<TEmuDevice> target() const;

    template <typename S> S& state()
    {
        std::lock_guard guard(FLock);
        return FStates.get<S>(*this);
    }

private:
    // The settings that choose the link.
    TEmuConnectionSettings linkKey() const;
    std::shared_ptr<TEmuDevice> resolve(const TEmuConnectionSettings& key) const;
    std::shared_ptr<TEmuDevice> currentLink() const;
    // The link without learning; a new link leaves the learning pending.
    std::shared_ptr<TEmuDevice> link(int& code);
    // Runs the connect hooks once after a new link.
    void learn(TEmuDevice& device);
    void onConnected(TEmuDevice& device, const TEmuConnectionSettings& key);
    int runMethod(TFendrixMember member);
    // The call's answer and frame as the properties show them (with the lock held).
    void fillFrame(int result, const QString& description, int password, const QByteArray& input,
        const QByteArray& answer, bool registerAnswer);

    std::shared_ptr<TEmuWorld> FWorld;
    const int FId;
    const bool FDialog;
    mutable std::recursive_mutex FLock;
    std::vector<QVariant> FStore;
    std::vector<quint64> FWriteMarks;
    std::shared_ptr<TEmuDevice> FLink;
    quint64 FLinkGeneration = 0;
    TEmuConnectionSettings FLinkKey;
    bool FLearnPending = false;
    TEmuStateStore<TEmuObjectState> FStates;
};

// A new emulated driver object: the backend factory that the programs install at start.
std::unique_ptr<IFendrixBackend> CreateEmulatorBackend();

// The emulator backend of a driver object, or null when the object has another backend.
TEmuBackend* EmuBackendOf(const class TFendrix& driver);
// The id of a driver object in the journal (-1 when it is not emulated).
int EmuObjectId(const class TFendrix& driver);
