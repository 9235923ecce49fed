#pragma once
// The process-wide notifier through which pages report the start and end of every operation.
#include <QString>

#include <functional>
#include <optional>
#include <utility>

enum TChangeType { ctStart = 0, ctStop = 1 };

// A driver call's result as the result panel shows it.
struct TPageResult {
    int code = 0;
    QString description;
    QString input;
    QString output;
    int operatorNumber = 0;
};

class TPageNotifier {
public:
    using TPageNotifyEvent = std::function<void(TPageNotifier* sender, TChangeType changeType)>;

    const TPageNotifyEvent& OnChange() const { return FOnChange; }
    // One handler: setting it replaces the previous one.
    void setOnChange(TPageNotifyEvent handler) { FOnChange = std::move(handler); }
    void DoChange(TChangeType changeType)
    {
        if (FOnChange)
            FOnChange(this, changeType);
    }

    // Keeps a failed call's result for the end of the running operation, so that a follow-up
    // call (a feed, cut or finish after it) does not replace it in the result panel. The first
    // result kept stays; the end of the operation takes it.
    void KeepResult(const TPageResult& result)
    {
        if (!FKept)
            FKept = result;
    }
    std::optional<TPageResult> TakeKeptResult() { return std::exchange(FKept, std::nullopt); }

private:
    TPageNotifyEvent FOnChange;
    std::optional<TPageResult> FKept;
};

TPageNotifier& PageNotifier();
