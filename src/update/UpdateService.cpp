/*
 * Asks the configured server which build is on offer, turns its JSON reply into an offer, and
 * tracks the updater's phase, saved settings and timed check loop. A check starts in startCheck;
 * the network and time-out handlers mark flags on the shared Check and abort the reply, and
 * finishCheck turns those flags, the HTTP status and the body into one outcome. Loop waits and the
 * loop's own requests carry a generation number, so a wait left over from a stopped loop finds a
 * mismatch and does nothing. The setters signal only on a real change, which lets the check code
 * call them freely.
 */
#include "update/UpdateService.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThread>
#include <QUrlQuery>

#include <cmath>
#include <utility>

#include "platform/UserDefaults.h"
#include "update/VendorServer.h"

namespace velnor::update {

// ---- Value types ----

UpdateInfo::Direction UpdateInfo::directionFromText(const QString& text) {
    if (text == QLatin1String("rollback"))
        return Direction::rollback;
    if (text == QLatin1String("current"))
        return Direction::current;
    // Other text ends here, including the empty string offerFrom passes when the reply names no
    // direction. The match is case-sensitive, so "Rollback" also reads as an upgrade.
    return Direction::upgrade;
}

// The value is kept unclamped: downloadAndInstall passes -1.0 for a download whose size is not
// known.
UpdatePhase UpdatePhase::downloading(double progress) {
    UpdatePhase p(Kind::downloading);
    p.progress_ = progress;
    return p;
}

UpdatePhase UpdatePhase::readyToOpen(const QUrl& file) {
    UpdatePhase p(Kind::readyToOpen);
    p.file_ = file;
    return p;
}

UpdatePhase UpdatePhase::failed(const QString& message) {
    UpdatePhase p(Kind::failed);
    // Shown as one sentence: a system's error description ("Connection refused") after a lead
    // gets the full stop it lacks.
    p.message_ = message.trimmed();
    // Trimming comes first so that the character tested is a visible one: "Try again? " becomes
    // "Try again?" and gets no full stop, while "Timed out" becomes "Timed out.". An empty message
    // stays empty, since back() must not be called on it.
    static const QString kEnds = QStringLiteral(".!?\u2026");
    if (!p.message_.isEmpty() && !kEnds.contains(p.message_.back()))
        p.message_ += u'.';
    return p;
}

bool UpdatePhase::isBusy() const {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. downloadAndInstall and startCheck have gates of their own, which a new
    // kind must be weighed against too.
    switch (kind_) {
        case Kind::checking:
        case Kind::downloading:
        case Kind::verifying:
        case Kind::installing:
        case Kind::restarting:
            return true;
        case Kind::idle:
        case Kind::readyToOpen:
        case Kind::failed:
            return false;
    }
    return false;
}

bool UpdatePhase::operator==(const UpdatePhase& other) const {
    if (kind_ != other.kind_)
        return false;
    // Only the value that belongs to the kind is compared. setPhase relies on this: downloading at
    // 0.2 and at 0.3 are different phases and signal twice, while setting idle over idle signals
    // nothing.
    switch (kind_) {
        case Kind::downloading:
            return progress_ == other.progress_;
        case Kind::readyToOpen:
            return file_ == other.file_;
        case Kind::failed:
            return message_ == other.message_;
        default:
            return true;
    }
}

// ---- The check in flight ----

struct UpdateService::Check {
    // Becomes null by itself when the reply is destroyed, so each use tests it before calling
    // abort().
    QPointer<QNetworkReply> reply;
    bool userInitiated = false;
    quint64 loopGeneration = 0;  // the loop that asked, 0 for a direct request
    // Holds at most kLargestReply + 1 bytes; the one extra byte is what proves a reply too large.
    QByteArray body;
    platform::Scheduler::Handle totalTimer = 0;
    // The flags are set before abort() is called, because abort() can emit finished at once and
    // finishCheck then reads them to pick the message.
    bool cancelled = false;
    bool timedOut = false;
    bool tooLarge = false;
    bool redirectRefused = false;
    bool tooManyRedirects = false;
};

namespace {

// Whether a stored Bool can be read: a value whose reading depends on the default cannot.
bool readableBool(const platform::UserDefaults& defaults, const QString& key) {
    // A readable value gives the same answer to both calls, an unreadable one follows the default
    // and gives true, then false. The constructor asks contains() first, so a key that was never
    // saved is not listed as unreadable.
    return defaults.boolValue(key, true) == defaults.boolValue(key, false);
}

// Accepts a date-time, or a number of seconds as recordCheck writes it. Both end as a valid UTC
// time or as none, and the constructor then lists the key as unreadable.
std::optional<QDateTime> storedDate(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime t = value.toDateTime();
        return t.isValid() ? std::optional(t.toUTC()) : std::nullopt;
    }
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    const QDateTime t = platform::dateFromReferenceSeconds(seconds);
    return t.isValid() ? std::optional(t) : std::nullopt;
}

}  // namespace

UpdateService::UpdateService(platform::UserDefaults& defaults, platform::Clock& clock,
                             platform::Scheduler& scheduler, QObject* parent)
    : QObject(parent), defaults_(defaults), clock_(clock), scheduler_(scheduler) {
    // The fields are filled directly, with no signal and no write. A value that cannot be read
    // leaves the field at its default (automatic checks on, nothing put off, never checked) and
    // its key goes into unreadable_, so that writeSetting can keep the old value aside.
    if (defaults_.contains(kAutoCheckKey)) {
        if (readableBool(defaults_, kAutoCheckKey))
            autoCheckEnabled_ = defaults_.boolValue(kAutoCheckKey, true);
        else
            unreadable_ << kAutoCheckKey;
    }
    if (defaults_.contains(kDismissedKey)) {
        const QVariant v = defaults_.value(kDismissedKey);
        // Qt counts a string list as convertible to a string, so containers are ruled out by type
        // before toString() is used.
        if (v.canConvert<QString>() && v.typeId() != QMetaType::QStringList &&
            v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QVariantMap)
            dismissedVersion_ = v.toString();
        else
            unreadable_ << kDismissedKey;
    }
    if (defaults_.contains(kLastCheckedKey)) {
        lastChecked_ = storedDate(defaults_.value(kLastCheckedKey));
        if (!lastChecked_)
            unreadable_ << kLastCheckedKey;
    }
}

UpdateService::~UpdateService() {
    run_.reset();  // a download in flight is stopped and its file removed
    // Unpacking or a swap cannot be cut short: it ends before the service does.
    for (QThread* worker : workers_) {
        // Disconnecting first keeps a completion handler from running on a service that is being
        // destroyed. wait() then blocks until the thread has returned, because a QThread must not
        // be deleted while it runs.
        worker->disconnect(this);
        worker->wait();
        delete worker;
    }
    scheduler_.cancel(loopWait_);
    if (check_) {
        scheduler_.cancel(check_->totalTimer);
        if (QNetworkReply* reply = check_->reply) {
            // Without the disconnect, abort() would emit finished and run finishCheck in the
            // middle of destruction, with its signals and perhaps a new wait.
            reply->disconnect(this);
            reply->abort();
        }
    }
}

// ---- Properties ----

void UpdateService::setAvailable(const std::optional<UpdateInfo>& available) {
    if (available_ == available)
        return;
    available_ = available;
    emit availableChanged();
}

void UpdateService::setPhase(const Phase& phase) {
    if (phase_ == phase)
        return;
    phase_ = phase;
    emit phaseChanged();
}

void UpdateService::setLastChecked(const std::optional<QDateTime>& when) {
    if (lastChecked_ == when)
        return;
    lastChecked_ = when;
    emit lastCheckedChanged();
}

void UpdateService::writeSetting(const QString& key, const QVariant& value) {
    // removeAll returns how many entries it removed, so the old value is set aside once, just
    // before the first write to its key; later writes go straight to setValue.
    if (unreadable_.removeAll(key) > 0)
        defaults_.setAside(key);
    defaults_.setValue(key, value);
}

void UpdateService::setAutoCheckEnabled(bool enabled) {
    if (autoCheckEnabled_ == enabled)
        return;
    // Must be set before startAutoCheck runs, which starts no loop while this field is false.
    autoCheckEnabled_ = enabled;
    emit autoCheckEnabledChanged();
    writeSetting(kAutoCheckKey, enabled);
    if (enabled)
        startAutoCheck();
    else
        stopLoop();
}

bool UpdateService::shouldShowBanner() const {
    // Versions are compared for equality, not order: putting off 1.4 hides 1.4 alone, and an offer
    // of 1.5, or a rollback to 1.3, shows the banner again.
    return available_ && (!dismissedVersion_ || *dismissedVersion_ != available_->version);
}

void UpdateService::dismissBanner() {
    if (!available_)
        return;
    // A copy, because a receiver of the signal below could replace available_ before the version
    // is saved.
    const QString version = available_->version;
    if (dismissedVersion_ != version) {
        dismissedVersion_ = version;
        emit dismissedVersionChanged();
    }
    writeSetting(kDismissedKey, version);
}

void UpdateService::reportDownloadProgress(double progress) {
    // A progress report that arrives after the phase has moved on is dropped; otherwise it would
    // pull verifying or installing back to downloading.
    if (phase_.kind() == Phase::Kind::downloading)
        setPhase(Phase::downloading(progress));
}

bool UpdateService::downloadAndInstall() {
    if (!available_)
        return false;
    // A failed run can be tried again and a file that is ready to open can be fetched anew, but a
    // running check or installation refuses the call.
    switch (phase_.kind()) {
        case Phase::Kind::idle:
        case Phase::Kind::failed:
        case Phase::Kind::readyToOpen:
            break;
        default:
            return false;
    }
    // Copied because the signals below may lead a receiver to change available_. The phase changes
    // before installRequested is emitted, so a second call made from a receiver finds downloading
    // and returns false.
    const UpdateInfo offer = *available_;
    // An absent, zero or negative size starts at -1.0, since no share can be worked out from it; a
    // size of 5000 starts at 0.0.
    setPhase(Phase::downloading(offer.sizeBytes && *offer.sizeBytes > 0 ? 0.0 : -1.0));
    emit installRequested(offer);
    startRun(offer);
    return true;
}

// ---- Automatic-check loop ----

void UpdateService::startAutoCheck() {
    // Ending the old loop first keeps at most one running. Generations count up from 1, so a live
    // loop never has 0, the value that means no loop.
    stopLoop();
    if (!autoCheckEnabled_)
        return;
    const quint64 generation = nextGeneration_++;
    loopGeneration_ = generation;
    waitThenCheck(generation, clock_.monotonic() + kFirstCheckDelay);
}

void UpdateService::stopLoop() {
    scheduler_.cancel(loopWait_);
    loopWait_ = 0;
    // The number is kept and the field cleared before the abort, because finishCheck may run
    // inside abort() and starts the next wait only while the generations still match. A check the
    // user asked for carries 0 and is left running.
    const quint64 generation = loopGeneration_;
    loopGeneration_ = 0;
    // The loop's own request ends with it, as an automatic check that was cancelled.
    if (generation != 0 && check_ && check_->loopGeneration == generation) {
        check_->cancelled = true;
        if (QNetworkReply* reply = check_->reply)
            reply->abort();
    }
}

void UpdateService::waitThenCheck(quint64 generation, std::chrono::nanoseconds due) {
    if (generation != loopGeneration_)
        return;
    // Time left is measured anew on each pass, not summed from the slices. With 21,600 s to go the
    // loop wakes about every 60 s, and after a long sleep the first wake finds nothing left and
    // checks at once.
    const auto left = due - clock_.monotonic();
    if (left <= std::chrono::nanoseconds::zero()) {
        loopCheck(generation);
        return;
    }
    // Rounding up matters near the end: 0.4 ms left becomes a wait of 1 ms, where rounding down
    // would give 0 ms and wake the loop again before it is due.
    const auto wait = std::min<std::chrono::milliseconds>(
        std::chrono::ceil<std::chrono::milliseconds>(left), kLongestWait);
    loopWait_ = scheduler_.after(wait, this, [this, generation, due] {
        loopWait_ = 0;
        waitThenCheck(generation, due);
    });
}

void UpdateService::loopCheck(quint64 generation) {
    if (generation != loopGeneration_)
        return;
    // A refused check, for example during a download or without a usable address, never reaches
    // finishCheck. The next wait has to start here or the loop would stop for good.
    if (!startCheck(false, true))
        waitThenCheck(generation, clock_.monotonic() + kCheckInterval);
    // Otherwise the next wait starts when the check ends.
}

// ---- The check ----

QString UpdateService::currentVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

QUrl UpdateService::checkURL() const {
    const VendorServer server = VendorServer::configured(defaults_);
    if (server.baseUrl.isEmpty())
        return {};
    QUrl url = server.endpoint(kCheckPath);
    QUrlQuery query;
    // Encoded by hand because QUrlQuery leaves "+" as it is, and many servers read that as a
    // space: "1.2+5" is sent as "1.2%2B5".
    query.addQueryItem(QStringLiteral("version"),
                       QString::fromLatin1(QUrl::toPercentEncoding(currentVersion())));
    query.addQueryItem(QStringLiteral("platform"), QStringLiteral("linux"));
    query.addQueryItem(QStringLiteral("channel"), QStringLiteral("stable"));
    url.setQuery(query);
    return url.isValid() ? url : QUrl();
}

QUrl UpdateService::fallbackDownloadURL() const {
    const VendorServer server = VendorServer::configured(defaults_);
    if (server.baseUrl.isEmpty())
        return {};
    QUrl url = server.endpoint(kDownloadPath);
    url.setQuery(QStringLiteral("channel=stable"));
    // An endpoint that cannot be formed falls back to the base address. The result is empty only
    // when no base address is configured or that address is itself empty, so offerFrom can pass it
    // on as it is.
    return url.isValid() ? url : server.baseUrl;
}

QNetworkAccessManager& UpdateService::network() {
    if (!network_) {
        // No disk cache is set, and the default cookie jar lives in memory only.
        network_ = std::make_unique<QNetworkAccessManager>();
    }
    return *network_;
}

void UpdateService::checkForUpdates(bool userInitiated) {
    startCheck(userInitiated, false);
}

bool UpdateService::startCheck(bool userInitiated, bool fromLoop) {
    // The gate, the address and the change to checking happen in one step.
    switch (phase_.kind()) {
        case Phase::Kind::idle:
        case Phase::Kind::failed:
            break;
        // An automatic check must not replace this phase, which holds the path of the file waiting
        // for the user; a check the user asks for may.
        case Phase::Kind::readyToOpen:
            if (!userInitiated)
                return false;
            break;
        default:
            return false;
    }
    const QUrl url = checkURL();
    if (url.isEmpty()) {
        // An automatic check with no address leaves the phase untouched, so the user sees no error
        // for something they did not ask for.
        if (userInitiated)
            setPhase(Phase::failed(kInvalidAddressMessage));
        return false;
    }
    setPhase(Phase::checking());

    QNetworkRequest request(url);
    // This limit restarts whenever data arrives, so a server sending a few bytes at a time could
    // hold the check open without end. The timer set up below therefore caps the whole request, by
    // default 30 s against 15 s of silence.
    request.setTransferTimeout(int(limits_.silence.count()));
    request.setMaximumRedirectsAllowed(5);
    // Under this policy Qt follows a redirect only once redirectAllowed is emitted, so the handler
    // below sees each new address before it is contacted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);

    check_ = std::make_unique<Check>();
    check_->userInitiated = userInitiated;
    check_->loopGeneration = fromLoop ? loopGeneration_ : 0;
    QNetworkReply* reply = network().get(request);
    check_->reply = reply;
    // The reply's handlers hold this raw pointer. That works because finishCheck disconnects them
    // before it frees the Check.
    Check* check = check_.get();

    connect(reply, &QNetworkReply::redirected, this, [reply, check, from = url](const QUrl& to) {
        // Compared with the first address of the check: one begun over https refuses a hop to any
        // other scheme, wherever in the chain it comes.
        const bool downgrade =
            from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https");
        if (!downgrade && VendorServer::isAllowedTransferAddress(to)) {
            emit reply->redirectAllowed();
            return;
        }
        // The flag goes first and abort() last: finishCheck may run inside abort() and free the
        // Check, so nothing may touch `check` afterwards. The two handlers below keep the same
        // order.
        check->redirectRefused = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, check] {
        // Reads one byte past the limit at most. A body of exactly 1,048,576 bytes passes, and
        // byte 1,048,577 marks it too large without holding more in memory.
        check->body += reply->read(kLargestReply + 1 - check->body.size());
        if (check->body.size() > kLargestReply) {
            check->tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this] { finishCheck(); });
    check_->totalTimer = scheduler_.after(limits_.total, this, [this, check] {
        // The comparison uses only the pointer's value, so it is valid even if the Check this
        // timer was set for is gone.
        if (check_.get() != check)
            return;
        check->totalTimer = 0;
        check->timedOut = true;
        if (check->reply)
            check->reply->abort();
    });
    return true;
}

// Must be called while check_ still exists, as it decides who hears of the failure: a user's own
// check shows the message after the prefix, an automatic or cancelled one returns quietly to idle.
// The offer and the time of the last check stay as they were.
void UpdateService::failCheck(const QString& description) {
    if (check_ && check_->userInitiated && !check_->cancelled)
        setPhase(Phase::failed(kCheckFailedPrefix + description));
    else
        setPhase(Phase::idle());
}

void UpdateService::finishCheck() {
    if (!check_ || !check_->reply)
        return;
    QNetworkReply* reply = check_->reply;
    reply->disconnect(this);
    // Deleted later because this method usually runs inside the reply's own finished signal.
    reply->deleteLater();
    scheduler_.cancel(check_->totalTimer);
    // Picks up bytes that arrived after the last readyRead. An aborted reply is closed and no
    // longer readable, so it is skipped.
    if (!check_->tooLarge && reply->isReadable())
        check_->body += reply->read(kLargestReply + 1 - check_->body.size());
    if (check_->body.size() > kLargestReply)
        check_->tooLarge = true;

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (reply->error() == QNetworkReply::TooManyRedirectsError) {
        // This case is tested first because the last answer of such a chain may itself be a 3xx
        // with a Location, which the next branch would report as a forbidden address.
        check_->redirectRefused = false;
        check_->tooManyRedirects = true;
    } else if (reply->error() == QNetworkReply::InsecureRedirectError ||
               (status >= 300 && status < 400 && reply->hasRawHeader("Location"))) {
        // A redirect Qt itself refused (another scheme, a file).
        check_->redirectRefused = true;
    }

    // The flags are weighed before the status, since an aborted request may already have one: a
    // reply that stalls halfway through its body has status 200 but must be reported as timed out,
    // not decoded.
    if (check_->cancelled) {
        failCheck(QStringLiteral("The request was cancelled."));
    } else if (check_->timedOut) {
        failCheck(QStringLiteral("The request timed out."));
    } else if (check_->tooManyRedirects) {
        failCheck(QStringLiteral("The server redirected the request too many times."));
    } else if (check_->redirectRefused) {
        failCheck(
            QStringLiteral("The server redirected the request to an address that is not "
                           "allowed."));
    } else if (check_->tooLarge) {
        failCheck(QStringLiteral("The server's reply could not be read: it is larger than 1 MiB."));
    } else if (status == 0) {
        switch (reply->error()) {
            case QNetworkReply::NoError:
            case QNetworkReply::ProtocolFailure:
            case QNetworkReply::ProtocolUnknownError:
            case QNetworkReply::UnknownContentError:
            case QNetworkReply::RemoteHostClosedError:
                // Also what Qt makes of an answer that is not HTTP.
                failCheck(
                    QStringLiteral("The server closed the connection without an HTTP answer."));
                break;
            case QNetworkReply::OperationCanceledError:
            case QNetworkReply::TimeoutError:
                // Only the transfer time-out cancels a request this service did not abort itself.
                failCheck(QStringLiteral("The request timed out."));
                break;
            default:
                failCheck(reply->errorString());
                break;
        }
    } else if (status == 200) {
        QString error;
        std::optional<CheckResponse> response;
        // A connection can break after the 200 arrived. The body is then incomplete, so the
        // network error is reported instead of a misleading JSON error.
        if (reply->error() != QNetworkReply::NoError)
            error = reply->error() == QNetworkReply::OperationCanceledError
                        ? QStringLiteral("The request timed out.")
                        : reply->errorString();
        else
            response = decodeCheckResponse(check_->body, &error);
        if (response) {
            // The offer and the time are in place before the phase returns to idle, so whoever
            // reacts to the phase sees the new results. A reply without an update gives no offer
            // here and so clears an earlier one.
            setAvailable(offerFrom(*response));
            recordCheck();
            setPhase(Phase::idle());
        } else {
            failCheck(error);
        }
    } else if (status == 204) {
        setAvailable(std::nullopt);
        recordCheck();
        setPhase(Phase::idle());
    } else {
        // A server error is not an answer: it is never taken for "nothing on offer".
        failCheck(QStringLiteral("The server answered with HTTP status %1.").arg(status));
    }

    // Copied out because the Check is freed before checkFinished is emitted. The comparison comes
    // after the signal, as a receiver may have stopped or restarted the loop; a direct check has 0
    // and leaves the loop's timing alone.
    const quint64 generation = check_->loopGeneration;
    check_.reset();
    emit checkFinished();
    if (generation != 0 && generation == loopGeneration_)
        waitThenCheck(generation, clock_.monotonic() + kCheckInterval);
}

// Called only for a decoded 200 or a 204, so a failed check does not move the time shown. The
// number saved is the form storedDate reads back at the next start.
void UpdateService::recordCheck() {
    const QDateTime now = clock_.now();
    setLastChecked(now);
    writeSetting(kLastCheckedKey, platform::secondsSinceReferenceDate(now));
}

// ---- Reply decoding ----

namespace {

enum class Field { absent, ok, wrongType };

// An optional string: absent or null reads as none.
Field optionalString(const QJsonObject& o, const char* key, std::optional<QString>& out) {
    // `out` is written only on ok; with an absent key it keeps its former value, which callers
    // that reuse a variable must allow for.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return Field::absent;
    if (!v.isString())
        return Field::wrongType;
    out = v.toString();
    return Field::ok;
}

// A whole number within 64 bits, written as an integer.
bool integer64(const QJsonValue& v, qint64& out) {
    const QVariant variant = v.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        out = variant.toLongLong();
        return true;
    }
    if (variant.typeId() != QMetaType::Double)
        return false;
    // A double passes when it is whole and in range: 5000.0 gives 5000, 12.5 is refused. The upper
    // bound is exclusive because 2^63 is exact as a double but one more than a qint64 can hold,
    // while -2^63 just fits.
    const double d = variant.toDouble();
    // Written with a fraction or exponent, or beyond 64 bits: not an integer.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 ||
        d >= 9223372036854775808.0)
        return false;
    out = qint64(d);
    return true;
}

}  // namespace

std::optional<UpdateService::CheckResponse> UpdateService::decodeCheckResponse(
    const QByteArray& body, QString* error) {
    // Every refusal goes through here, so one bad field rejects the whole reply and a half-filled
    // response never gets out. `error` may be null when the caller wants no description.
    auto fail = [error](const QString& why) -> std::optional<CheckResponse> {
        if (error)
            *error = QStringLiteral("The server's reply could not be read: %1.").arg(why);
        return std::nullopt;
    };
    if (body.size() > kLargestReply)
        return fail(QStringLiteral("it is larger than 1 MiB"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("it is not valid JSON"));
    if (!document.isObject())
        return fail(QStringLiteral("it is not a JSON object"));
    const QJsonObject top = document.object();
    const auto wrongType = [&](const QString& key) {
        return fail(QStringLiteral("\"%1\" has the wrong type").arg(key));
    };
    const auto missing = [&](const QString& key) {
        return fail(QStringLiteral("\"%1\" is missing").arg(key));
    };

    CheckResponse response;
    // These two values are checked for type and then dropped.
    std::optional<QString> ignored;
    if (optionalString(top, "app", ignored) == Field::wrongType)
        return wrongType(QStringLiteral("app"));
    if (optionalString(top, "channel", ignored) == Field::wrongType)
        return wrongType(QStringLiteral("channel"));
    const QJsonValue updateAvailable = top.value(QLatin1String("update_available"));
    if (updateAvailable.isUndefined() || updateAvailable.isNull())
        return missing(QStringLiteral("update_available"));
    if (!updateAvailable.isBool())
        return wrongType(QStringLiteral("update_available"));
    response.updateAvailable = updateAvailable.toBool();
    if (optionalString(top, "direction", response.direction) == Field::wrongType)
        return wrongType(QStringLiteral("direction"));

    const QJsonValue latest = top.value(QLatin1String("latest"));
    // A missing or null "latest" is accepted even when an update is announced; offerFrom then
    // makes no offer.
    if (!latest.isUndefined() && !latest.isNull()) {
        if (!latest.isObject())
            return wrongType(QStringLiteral("latest"));
        const QJsonObject l = latest.toObject();
        UpdateInfo info;
        const QJsonValue version = l.value(QLatin1String("version"));
        if (version.isUndefined() || version.isNull())
            return missing(QStringLiteral("latest.version"));
        if (!version.isString())
            return wrongType(QStringLiteral("latest.version"));
        info.version = version.toString();
        std::optional<QString> text;
        if (optionalString(l, "notes", text) == Field::wrongType)
            return wrongType(QStringLiteral("latest.notes"));
        info.notes = text.value_or(QString());
        if (optionalString(l, "min_os", info.minOS) == Field::wrongType)
            return wrongType(QStringLiteral("latest.min_os"));
        const QJsonValue size = l.value(QLatin1String("size_bytes"));
        if (!size.isUndefined() && !size.isNull()) {
            qint64 bytes = 0;
            if (!size.isDouble() || !integer64(size, bytes))
                return wrongType(QStringLiteral("latest.size_bytes"));
            info.sizeBytes = bytes;
        }
        // optionalString leaves `text` alone when a key is absent, so without this reset the notes
        // would be taken for the sha256 of a reply that has none. The same holds for the reset
        // before the date.
        text.reset();
        if (optionalString(l, "sha256", text) == Field::wrongType)
            return wrongType(QStringLiteral("latest.sha256"));
        info.sha256 = text.value_or(QString());
        text.reset();
        if (optionalString(l, "published_at", text) == Field::wrongType)
            return wrongType(QStringLiteral("latest.published_at"));
        // Text that is not a full date-time leaves publishedAt empty and the reply stays valid;
        // only a value of the wrong type rejects it.
        if (text)
            info.publishedAt = parseInternetDate(*text);
        if (optionalString(l, "signature", info.signature) == Field::wrongType)
            return wrongType(QStringLiteral("latest.signature"));
        response.latest = info;
    }
    if (optionalString(top, "download_url", response.downloadURL) == Field::wrongType)
        return wrongType(QStringLiteral("download_url"));
    return response;
}

std::optional<UpdateInfo> UpdateService::offerFrom(const CheckResponse& response) const {
    if (!response.updateAvailable || !response.latest)
        return std::nullopt;
    UpdateInfo offer = *response.latest;
    offer.direction = UpdateInfo::directionFromText(response.direction.value_or(QString()));
    QUrl url;
    // StrictMode keeps Qt from repairing a malformed address: it comes out empty and the fallback
    // below is used.
    if (response.downloadURL && !response.downloadURL->isEmpty())
        url = QUrl(*response.downloadURL, QUrl::StrictMode);
    // Only addresses the updater may fetch from; anything else takes the server's own.
    if (url.isEmpty() || !VendorServer::isAllowedTransferAddress(url))
        url = fallbackDownloadURL();
    offer.downloadURL = url;
    return offer;
}

std::optional<QDateTime> UpdateService::parseInternetDate(const QString& text) {
    // Qt's reader also takes a bare date or a local time: the form is checked first.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    // The pattern checks shape only, so a month of 13 gets past it and is caught by isValid()
    // below. A time of 10:00:00+02:00 comes back as 08:00:00 UTC.
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t.toUTC();
}

}  // namespace velnor::update
