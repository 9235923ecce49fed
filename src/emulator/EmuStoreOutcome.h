#pragma once
// What an opening of the registers' store, a reading of it or an upgrade step came to: done (for
// a reading, found), nothing there, or failed. A failure is either the system's (a statement
// that failed, with its SQLite code, or a reason in Russian: the file is left as it is and the
// next try may work) or proof that the file is no store this program can use (damage, with its
// kind: the file is put aside as it was found). Busy is never damaged.
#include <QString>

// What proved a file no store this program can use.
enum class TEmuDamage {
    Unreadable, // not a database, a part of it missing, or a record or version that fails its checks
    Foreign, // another program's database
    Newer, // a layout newer than this program's
    Older, // an older layout with no step up, a part of it missing, or a record its step cannot read
};

class TEmuOutcome {
public:
    enum class TKind {
        Done,
        Found = Done, // a reading's Done
        Missing,
        Failed,
    };

    TEmuOutcome() = default;
    static TEmuOutcome done() { return {}; }
    static TEmuOutcome nothing() { return TEmuOutcome(TKind::Missing); }
    // A statement failed: `code` its extended SQLite code, `what` the statement (for the log).
    static TEmuOutcome failure(int code, QString what = {})
    {
        TEmuOutcome outcome(TKind::Failed);
        outcome.FCode = code;
        outcome.FWhy = std::move(what);
        return outcome;
    }
    // Something other than a statement failed: `reason` says what, in Russian.
    static TEmuOutcome unavailable(QString reason) { return failure(0, std::move(reason)); }
    // Proof of damage: `why` what it is (for the log).
    static TEmuOutcome proof(QString why, TEmuDamage damage = TEmuDamage::Unreadable)
    {
        TEmuOutcome outcome(TKind::Failed);
        outcome.FProof = true;
        outcome.FDamage = damage;
        outcome.FWhy = std::move(why);
        return outcome;
    }

    TKind kind() const { return FKind; }
    bool ok() const { return FKind == TKind::Done; }
    bool missing() const { return FKind == TKind::Missing; }
    bool failed() const { return FKind == TKind::Failed; }
    // A failure that is proof of damage (damage() says which).
    bool damaged() const { return FProof; }
    TEmuDamage damage() const { return FDamage; }
    // A failed statement's extended SQLite code (0 for any other outcome).
    int code() const { return FCode; }
    // The failed statement, the reason of another failure, or the proof of damage.
    const QString& why() const { return FWhy; }

private:
    explicit TEmuOutcome(TKind kind) : FKind(kind) { }

    TKind FKind = TKind::Done;
    bool FProof = false;
    TEmuDamage FDamage = TEmuDamage::Unreadable;
    int FCode = 0;
    QString FWhy;
};
