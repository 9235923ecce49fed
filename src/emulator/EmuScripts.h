#pragma once
// Scripted results of the emulated driver: per method (optionally for one device or one
// driver object) a queue of next answers, an "always" answer and a delay. The queue is used
// first, then "always", then normal running. A scripted code skips the method's handler.
#include "driver/FendrixMembers.h"

#include <QHash>
#include <QList>
#include <QQueue>

#include <atomic>
#include <mutex>
#include <optional>

struct TEmuAnswer {
    bool pass = false; // run the method normally
    int code = 0;
    QString description; // empty: the code's own description; the error's message when raised
    bool raise = false; // the call raises an error instead of returning a result

    static TEmuAnswer Code(int code, QString description = {}) { return {false, code, std::move(description)}; }
    static TEmuAnswer Pass() { return {true, 0, {}}; }
    // The call fails as an automation call can: it raises an error with the message, and its
    // journal entry stays unfinished ("Name→?").
    static TEmuAnswer Raise(QString message) { return {false, 0, std::move(message), true}; }
};

// Which calls a script applies to: -1 means any.
struct TEmuScope {
    int device = -1;
    int object = -1;
};

// What the scripts decide for one call.
struct TEmuScriptTake {
    int delayMs = 0;
    std::optional<TEmuAnswer> answer; // none or "pass": run normally
};

class TEmuScripts {
public:
    // Appends answers to the method's queue.
    void next(TFendrixMember method, const QList<TEmuAnswer>& answers, TEmuScope scope = {});
    // Appends `count` answers of one code ("the next five PrintStringWithFont answer 80").
    void next(TFendrixMember method, int code, int count = 1, TEmuScope scope = {});
    // Appends `count` normal runs.
    void pass(TFendrixMember method, int count, TEmuScope scope = {});
    void always(TFendrixMember method, TEmuAnswer answer, TEmuScope scope = {});
    void always(TFendrixMember method, int code, TEmuScope scope = {})
    {
        always(method, TEmuAnswer::Code(code), scope);
    }
    // Every call of the method waits this long (through the clock, holding no device lock).
    void delay(TFendrixMember method, int ms, TEmuScope scope = {});
    void clear(TFendrixMember method);
    void clear();
    // Answers still queued for the method in that scope.
    int pending(TFendrixMember method, TEmuScope scope = {}) const;

    // For the backend: true when any script is set; consumes the answer of one call.
    bool active() const { return FAny; }
    TEmuScriptTake take(TFendrixMember method, int object, int device);

private:
    struct TScript {
        TEmuScope scope;
        QQueue<TEmuAnswer> queue;
        std::optional<TEmuAnswer> always;
        int delayMs = 0;
    };
    TScript& script(TFendrixMember method, TEmuScope scope);
    static int specificity(const TEmuScope& scope);

    mutable std::mutex FLock;
    QHash<int, QList<TScript>> FScripts;
    std::atomic<bool> FAny {false};
};
