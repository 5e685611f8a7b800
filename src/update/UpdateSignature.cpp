/*
 * Checks that a downloaded archive's digest carries a valid signature. The overload taking the
 * defaults looks up the configured key and passes it to the one taking raw bytes, which rebuilds
 * the signed text from the offer's version and the computed digest. Every failed step returns
 * false, so a missing key, digest or signature counts as a refusal.
 */
#include "update/UpdateSignature.h"

#include <sodium.h>

#include <QRegularExpression>

#include "platform/AppIdentity.h"
#include "platform/UserDefaults.h"

#ifndef VELNOR_UPDATE_PUBLIC_KEY
#define VELNOR_UPDATE_PUBLIC_KEY ""
#endif

namespace velnor::update {

namespace {

// sodium_init() returns 0 the first time and 1 when already initialised, so only a negative result
// is a failure.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;  // thread-safe once
    return ready;
}

// Characters outside the base64 alphabet fail the decoding instead of being skipped. Bad and blank
// text both come back empty, which the callers' length checks then reject.
QByteArray strictBase64(const QString& text) {
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.trimmed().isEmpty())
        return {};
    return *decoded;
}

bool isLowerHexDigest(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(text).hasMatch();
}

}  // namespace

QByteArray signedUpdateMessage(const QString& version, const QString& digest) {
    return QByteArrayLiteral("velnor-update-v1\n") + platform::appIdentifier().toUtf8() +
           QByteArrayLiteral("\nlinux\nstable\n") + version.toUtf8() + '\n' + digest.toUtf8();
}

// A stored value that does not decode to the key length gives an empty key; it does not fall back
// to the built-in one.
QByteArray updatePublicKey(const platform::UserDefaults& defaults) {
    const QString text = defaults.contains(kUpdatePublicKeyKey)
                             ? defaults.stringValue(kUpdatePublicKeyKey)
                             : QString::fromLatin1(VELNOR_UPDATE_PUBLIC_KEY);
    const QByteArray key = strictBase64(text);
    return key.size() == crypto_sign_PUBLICKEYBYTES ? key : QByteArray();
}

bool verifyUpdateSignature(const UpdateInfo& offer, const QString& computedDigest,
                           const QByteArray& publicKey) {
    if (!sodiumReady() || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // The offer's digest may be in upper case, but the computed one must already be lower case,
    // since it goes into the signed text unchanged.
    if (!isLowerHexDigest(computedDigest) || offer.sha256.toLower() != computedDigest)
        return false;
    if (!offer.signature)
        return false;
    const QByteArray signature = strictBase64(*offer.signature);
    // The verify call takes no signature length and reads crypto_sign_BYTES bytes, so a shorter
    // buffer must not reach it.
    if (signature.size() != crypto_sign_BYTES)
        return false;
    const QByteArray message = signedUpdateMessage(offer.version, computedDigest);
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()),
               reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

bool verifyUpdateSignature(const UpdateInfo& offer, const QString& computedDigest,
                           const platform::UserDefaults& defaults) {
    return verifyUpdateSignature(offer, computedDigest, updatePublicKey(defaults));
}

}  // namespace velnor::update
