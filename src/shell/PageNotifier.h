#pragma once
// The process-wide notifier through which pages report the start and end of every operation.
#include <functional>

enum TChangeType { ctStart = 0, ctStop = 1 };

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

private:
    TPageNotifyEvent FOnChange;
};

TPageNotifier& PageNotifier();
