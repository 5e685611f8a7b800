/*
 * Keeps zones and records in memory behind the callback interface of the record store. Each
 * operation logs its call at once and passes the rest of its work as a reply to answer(), which
 * runs it now or queues it for release(). Forced errors and stored data are therefore looked at
 * when the reply runs, not when the call was made, and a held save changes nothing until then.
 * Replies capture `this`, so the store must still exist when they run.
 */
#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <deque>
#include <vector>

#include "platform/RecordStore.h"

namespace velnor::test {

// An in-memory record store. Answers come at once, or, with `hold` set, only when the test
// calls release(); `errors` forces an answer code per operation; every call is logged.
class FakeRecordStore final : public platform::RecordStore {
    Q_OBJECT
public:
    struct Call {
        QString operation;  // "accountStatus", "saveRecord", …
        QString zone;
        QString name;
        std::optional<platform::Record> record;
    };

    void accountStatus(QObject* context,
                       std::function<void(platform::AccountStatus, int)> done) override {
        log("accountStatus");
        answer(context, [this, done] { done(status, errorFor("accountStatus")); });
    }
    void userRecordName(QObject* context, std::function<void(QString, int)> done) override {
        log("userRecordName");
        answer(context, [this, done] {
            const int e = errorFor("userRecordName");
            // Made on the first success and then kept, so later calls and readAccountIdentifier()
            // see the same name. A forced error leaves it empty.
            if (!e && accountID.isEmpty())
                accountID = QStringLiteral("00000000-0000-0000-0000-00000000A11C");
            done(e ? QString() : accountID, e);
        });
    }
    void readAccountIdentifier(QObject* context,
                               std::function<void(platform::FolderAccounts, int)> done) override {
        log("readAccountIdentifier");
        answer(context, [this, done] {
            const int e = errorFor("readAccountIdentifier");
            platform::FolderAccounts accounts;
            // With no account name yet, the answer is an empty FolderAccounts with code 0; unlike
            // userRecordName(), this makes none.
            if (!e && !accountID.isEmpty()) {
                accounts.agreed = accountID;
                accounts.met = metAccounts.isEmpty() ? QStringList{accountID} : metAccounts;
            }
            done(accounts, e);
        });
    }
    QString containerIdentifier() const override { return container; }
    void saveZone(const QString& zone, QObject* context, std::function<void(int)> done) override {
        log("saveZone", zone);
        answer(context, [this, zone, done] {
            const int e = errorFor("saveZone");
            if (!e)
                zones.insert(zone);
            done(e);
        });
    }
    void fetchRecord(const QString& zone, const QString& name, QObject* context,
                     std::function<void(std::optional<platform::Record>, int)> done) override {
        log("fetchRecord", zone, name);
        answer(context, [this, zone, name, done] {
            int e = errorFor("fetchRecord");
            // A forced error comes first, then a missing zone, then a missing record: in an
            // unknown zone the answer is kZoneNotFound, though the record is missing too.
            if (!e && !zones.contains(zone))
                e = platform::recorderror::kZoneNotFound;
            const auto it = records.constFind(zone + '/' + name);
            if (!e && it == records.cend())
                e = platform::recorderror::kUnknownItem;
            // The iterator is read only when `e` is 0, which the check above allows only for a
            // record that was found.
            done(e ? std::nullopt : std::optional<platform::Record>(*it), e);
        });
    }
    void saveRecord(const QString& zone, const platform::Record& record, QObject* context,
                    std::function<void(int)> done) override {
        log("saveRecord", zone, record.name(), record);
        answer(context, [this, zone, record, done] {
            int e = errorFor("saveRecord");
            if (!e && !zones.contains(zone))
                e = platform::recorderror::kZoneNotFound;
            // A record of the same name in the zone is replaced; no conflict is reported.
            if (!e)
                records.insert(zone + '/' + record.name(), record);
            done(e);
        });
    }
    void deleteRecord(const QString& zone, const QString& name, QObject* context,
                      std::function<void(int)> done) override {
        log("deleteRecord", zone, name);
        answer(context, [this, zone, name, done] {
            int e = errorFor("deleteRecord");
            // The forced error is tested first, so the record stays when the deletion is made to
            // fail. Nothing checks the zone, so an unknown one also answers kUnknownItem.
            if (!e && records.remove(zone + '/' + name) == 0)
                e = platform::recorderror::kUnknownItem;
            done(e);
        });
    }

    // Runs the held answers, oldest first (answers for gone contexts are dropped).
    void release() {
        while (!held.empty()) {
            // Taken off the queue before it runs, because a reply may call the store again. With
            // `hold` still set, that new answer joins the end and runs in this same loop.
            auto next = std::move(held.front());
            held.pop_front();
            next();
        }
    }
    void announceAccountChange() { emit accountChanged(); }
    void watchZone(const QString& zone) override { watchedZones.insert(zone); }
    void announceZoneChange(const QString& zone) { emit zoneChanged(zone); }

    bool hold = false;
    platform::AccountStatus status = platform::AccountStatus::Available;
    QString accountID;  // empty: none yet (userRecordName makes one)
    // Every account the folder holds when accounts met there; empty: just `accountID`.
    QStringList metAccounts;
    QSet<QString> watchedZones;
    QString container;
    QSet<QString> zones;
    QHash<QString, platform::Record> records;  // by "zone/name"
    // The keys are the names given to log(), such as "saveZone". An absent key means 0, success,
    // and an entry applies to every later answer until the test removes it.
    QHash<QString, int> errors;                // forced answer code by operation
    std::vector<Call> calls;
    std::deque<std::function<void()>> held;

private:
    void log(const QString& operation, const QString& zone = {}, const QString& name = {},
             std::optional<platform::Record> record = std::nullopt) {
        calls.push_back(Call{operation, zone, name, std::move(record)});
    }
    int errorFor(const QString& operation) const { return errors.value(operation, 0); }
    void answer(QObject* context, std::function<void()> reply) {
        QPointer<QObject> guard(context);
        // The whole reply is skipped when the context is null or gone, including its change to the
        // store: a held save whose context has been destroyed stores nothing, though its call
        // stays in the log.
        auto guarded = [guard, reply = std::move(reply)] {
            if (guard)
                reply();
        };
        if (hold)
            held.push_back(std::move(guarded));
        else
            guarded();
    }
};

}  // namespace velnor::test
