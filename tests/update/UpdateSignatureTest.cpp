#include <gtest/gtest.h>
#include <sodium.h>

#include <QCryptographicHash>

#include "QtPrinters.h"
#include "platform/AppIdentity.h"
#include "platform/UserDefaults.h"
#include "update/UpdateSignature.h"

using namespace velnor;
using update::UpdateInfo;

namespace {

// A key pair made for this run; no private key lives in the repository.
struct KeyPair {
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, Qt::Uninitialized};
    KeyPair() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QByteArray sign(const QByteArray& message) const {
        QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             quint64(message.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return signature;
    }
};

QByteArray flipBit(QByteArray bytes, qsizetype index) {
    bytes[index] = char(bytes[index] ^ 0x01);
    return bytes;
}

TEST(UpdateSignature, OnlyASignatureOverThisArchiveAndVersionVerifies) {
    const KeyPair keys;
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash("archive bytes", QCryptographicHash::Sha256).toHex());
    const QString version = QStringLiteral("2.0.1");
    auto message = [&](const QString& identifier, const QString& v, const QString& d) {
        return "velnor-update-v1\n" + identifier.toUtf8() + "\nlinux\nstable\n" + v.toUtf8() +
               "\n" + d.toUtf8();
    };
    const QString id = platform::appIdentifier();
    const QByteArray good = keys.sign(message(id, version, digest));
    EXPECT_EQ(update::signedUpdateMessage(version, digest), message(id, version, digest));

    const QString otherDigest = QString::fromLatin1(
        QCryptographicHash::hash("other bytes", QCryptographicHash::Sha256).toHex());
    struct Case {
        const char* what;
        std::optional<QString> signature;
        QString offeredDigest;
        QString computedDigest;
        QByteArray key;
        bool valid;
    };
    const QString goodB64 = QString::fromLatin1(good.toBase64());
    const Case cases[] = {
        {"valid", goodB64, digest, digest, keys.publicKey, true},
        {"valid, the offer's digest in capitals", goodB64, digest.toUpper(), digest, keys.publicKey,
         true},
        {"one bit of the signature", QString::fromLatin1(flipBit(good, 10).toBase64()), digest,
         digest, keys.publicKey, false},
        {"signed for another digest",
         QString::fromLatin1(keys.sign(message(id, version, otherDigest)).toBase64()), digest,
         digest, keys.publicKey, false},
        {"signed for another version",
         QString::fromLatin1(keys.sign(message(id, "2.0.2", digest)).toBase64()), digest, digest,
         keys.publicKey, false},
        {"signed for another identifier",
         QString::fromLatin1(keys.sign(message(id + "x", version, digest)).toBase64()), digest,
         digest, keys.publicKey, false},
        {"the archive differs from the offer", goodB64, digest, otherDigest, keys.publicKey, false},
        {"no digest in the offer", goodB64, QString(), digest, keys.publicKey, false},
        {"no signature", std::nullopt, digest, digest, keys.publicKey, false},
        {"empty signature", QString(), digest, digest, keys.publicKey, false},
        {"not base64", QStringLiteral("!!not*base64!!"), digest, digest, keys.publicKey, false},
        {"too short", QString::fromLatin1(good.left(63).toBase64()), digest, digest, keys.publicKey,
         false},
        {"too long", QString::fromLatin1((good + "x").toBase64()), digest, digest, keys.publicKey,
         false},
        {"another key", goodB64, digest, digest, KeyPair().publicKey, false},
        {"a key with one bit flipped", goodB64, digest, digest, flipBit(keys.publicKey, 3), false},
        {"a short key", goodB64, digest, digest, keys.publicKey.left(31), false},
        {"no key", goodB64, digest, digest, QByteArray(), false},
        {"a digest that is not hex", goodB64, "zz" + digest.mid(2), "zz" + digest.mid(2),
         keys.publicKey, false},
    };
    for (const Case& c : cases) {
        UpdateInfo offer{.version = version, .sha256 = c.offeredDigest};
        offer.signature = c.signature;
        EXPECT_EQ(update::verifyUpdateSignature(offer, c.computedDigest, c.key), c.valid) << c.what;
    }
}

TEST(UpdateSignature, TheKeyComesFromTheBuildOrTheSettingsOnly) {
    const KeyPair keys;
    platform::MemoryUserDefaults defaults;
    // The build pins no key here: nothing verifies.
    EXPECT_TRUE(update::updatePublicKey(defaults).isEmpty());

    const QString digest = QString(64, QLatin1Char('a'));
    UpdateInfo offer{.version = "3.0", .sha256 = digest};
    offer.signature =
        QString::fromLatin1(keys.sign(update::signedUpdateMessage("3.0", digest)).toBase64());
    EXPECT_FALSE(update::verifyUpdateSignature(offer, digest, defaults));

    defaults.setValue(update::kUpdatePublicKeyKey, QString::fromLatin1(keys.publicKey.toBase64()));
    EXPECT_EQ(update::updatePublicKey(defaults), keys.publicKey);
    EXPECT_TRUE(update::verifyUpdateSignature(offer, digest, defaults));

    for (const char* garbage : {"", "not base64!", "AAAA", "QUJD\nREVG"}) {
        defaults.setValue(update::kUpdatePublicKeyKey, QString::fromLatin1(garbage));
        EXPECT_TRUE(update::updatePublicKey(defaults).isEmpty()) << garbage;
        EXPECT_FALSE(update::verifyUpdateSignature(offer, digest, defaults)) << garbage;
    }
}

}  // namespace
