#pragma once

#include <QByteArray>
#include <QString>

#include "update/UpdateTypes.h"

namespace velnor::platform {
class UserDefaults;
}

namespace velnor::update {

// Update archives are signed with Ed25519 over the text
// "velnor-update-v1\n<app identifier>\nlinux\nstable\n<version>\n<lower-case hex SHA-256>".
// The public key is pinned in the build (VELNOR_UPDATE_PUBLIC_KEY, base64 of 32 bytes); the
// user-defaults key below overrides it when present. A key never comes from a server.
inline const QString kUpdatePublicKeyKey = QStringLiteral("velnor.update.publicKey");

// The text that is signed for `version` and `digest`.
QByteArray signedUpdateMessage(const QString& version, const QString& digest);

// The configured public key: 32 raw bytes, or empty when none (or none readable) is set.
QByteArray updatePublicKey(const platform::UserDefaults& defaults);

// True only when the offer carries a digest equal to `computedDigest` and a signature that
// verifies against `publicKey` (32 raw bytes).
bool verifyUpdateSignature(const UpdateInfo& offer, const QString& computedDigest,
                           const QByteArray& publicKey);
// The same against the configured key.
bool verifyUpdateSignature(const UpdateInfo& offer, const QString& computedDigest,
                           const platform::UserDefaults& defaults);

}  // namespace velnor::update
