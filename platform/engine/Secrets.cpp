// Salted password hashes (Argon2id through libsodium), the in-process record of verified pairs,
// and checks started ahead of need.
#include "platform/engine/Engine.h"
#include "platform/engine/Secrets.h"

#include <sodium.h>

#include <QByteArray>
#include <QRegularExpression>
#include <array>
#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

namespace {

std::atomic<HashCost> gCost{HashCost::Interactive};

// The length of the digest crypto_pwhash_str stores beside the salt.
constexpr int kHashBytes = 32;

constexpr int base64Length(int bytes) { return (bytes * 4 + 2) / 3; }

void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw NumberedError(engine_error::IoError, QStringLiteral("engine::sodium"),
                            QStringLiteral("密码散列库不能启动。"));
}

// A copy of secret text that is wiped when it goes.
struct SecretBytes {
    QByteArray bytes;
    explicit SecretBytes(const QString& text) : bytes(text.toUtf8()) {}
    ~SecretBytes() {
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), size_t(bytes.size()));
    }
};

// Every window opens a connection and every connection checks two secrets; a verified pair is
// remembered for the life of the process so that each check costs one hash of the full cost
// only once. The record holds a keyed digest of the pair under a random key of this process,
// never the secret itself.
using Digest = std::array<unsigned char, 32>;

std::atomic<quint64> gFullChecks{0};

bool fullCheck(const QByteArray& secret, const QByteArray& stored) {
    ++gFullChecks;
    return crypto_pwhash_str_verify(stored.constData(), secret.constData(),
                                    static_cast<unsigned long long>(secret.size())) == 0;
}

class VerifiedPairs {
public:
    ~VerifiedPairs() {
        // A check still running at exit uses this record until it ends.
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (std::thread& t : workers)
            t.join();
    }

    Digest digestOf(const QByteArray& secret, const QByteArray& stored) {
        std::call_once(keyOnce_, [this] { randombytes_buf(key_.data(), key_.size()); });
        crypto_generichash_state state;
        crypto_generichash_init(&state, key_.data(), key_.size(), 32);
        const quint64 len = quint64(secret.size());
        unsigned char lenBytes[8];
        for (int i = 0; i < 8; ++i)
            lenBytes[i] = static_cast<unsigned char>(len >> (8 * i));
        crypto_generichash_update(&state, lenBytes, sizeof lenBytes);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(secret.constData()),
                                  size_t(secret.size()));
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(stored.constData()),
                                  size_t(stored.size()));
        Digest d;
        crypto_generichash_final(&state, d.data(), d.size());
        sodium_memzero(&state, sizeof state);
        return d;
    }

    // The verdict on a pair when one is known or under way (waiting for it); nullopt otherwise.
    std::optional<bool> verdict(const Digest& d) {
        std::shared_future<bool> underWay;
        {
            std::lock_guard lock(mutex_);
            if (known_.count(d) != 0)
                return true;
            const auto it = underWay_.find(d);
            if (it == underWay_.end())
                return std::nullopt;
            underWay = it->second;
        }
        const bool ok = underWay.get();
        if (!ok) {
            // A refusal answers this one ask and is not remembered, as without a check ahead.
            std::lock_guard lock(mutex_);
            underWay_.erase(d);
        }
        return ok;
    }

    void add(const Digest& d) {
        std::lock_guard lock(mutex_);
        addLocked(d);
    }

    void startCheck(const Digest& d, std::unique_ptr<SecretBytes> secret, QByteArray stored) {
        std::lock_guard lock(mutex_);
        if (known_.count(d) != 0 || underWay_.count(d) != 0)
            return;
        std::promise<bool> promise;
        std::shared_future<bool> future = promise.get_future().share();
        try {
            workers_.emplace_back([this, d, secret = std::move(secret), stored = std::move(stored),
                                   promise = std::move(promise)]() mutable {
                const bool ok = fullCheck(secret->bytes, stored);
                secret.reset();
                if (ok) {
                    std::lock_guard lock(mutex_);
                    addLocked(d);
                    underWay_.erase(d);
                }
                promise.set_value(ok);
            });
        } catch (const std::system_error&) {
            return;  // no thread to spare: the check is made when it is needed
        }
        underWay_.emplace(d, std::move(future));
    }

private:
    void addLocked(const Digest& d) {
        if (known_.size() >= 4096)
            known_.clear();
        known_.insert(d);
    }

    std::once_flag keyOnce_;
    std::array<unsigned char, 32> key_{};
    std::mutex mutex_;
    std::set<Digest> known_;
    std::map<Digest, std::shared_future<bool>> underWay_;
    std::vector<std::thread> workers_;
};

VerifiedPairs& verifiedPairs() {
    static VerifiedPairs pairs;
    return pairs;
}

}  // namespace

void setHashCost(HashCost cost) { gCost = cost; }
HashCost hashCost() { return gCost; }

QString hashSecret(const QString& secret) {
    ensureSodium();
    const SecretBytes s(secret);
    const bool minimum = gCost == HashCost::Minimum;
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(
        out, s.bytes.constData(), static_cast<unsigned long long>(s.bytes.size()),
        minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
        minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE);
    if (rc != 0)
        throw NumberedError(engine_error::IoError, QStringLiteral("engine::hashSecret"),
                            QStringLiteral("内存不足，不能计算密码的散列值。"));
    return QString::fromLatin1(out);
}

// The scheme marker decides: a damaged value that carries it is a hash that verifies nothing,
// never a password kept as text.
bool isHashedSecret(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

QString secretHashFault(const QString& stored) {
    if (!isHashedSecret(stored))
        return QString();
    // $argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>, salt and hash of the lengths
    // crypto_pwhash_str writes, in unpadded Base64; \z, since $ would match before a final line feed.
    static const QRegularExpression form(
        QStringLiteral("^\\$argon2id?\\$v=19\\$m=([0-9]{1,10}),t=([0-9]{1,10}),p=([0-9]{1,10})\\$[A-Za-z0-9+/]{%1}\\$[A-Za-z0-9+/]{%2}\\z")
            .arg(base64Length(crypto_pwhash_SALTBYTES))
            .arg(base64Length(kHashBytes)));
    const QString wrongForm = QStringLiteral("口令散列的格式不是本程序写入的格式");
    const QRegularExpressionMatch m = form.match(stored);
    if (!m.hasMatch())
        return wrongForm;
    const qint64 memoryKiB = m.captured(1).toLongLong(), passes = m.captured(2).toLongLong(),
                 lanes = m.captured(3).toLongLong();
    constexpr qint64 kMostPasses = 2 * crypto_pwhash_OPSLIMIT_INTERACTIVE;
    constexpr qint64 kMostMemoryKiB = 2 * (crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024);
    if (lanes != 1)
        return QStringLiteral("口令散列的并行度为 %1，本程序只使用 1").arg(lanes);
    if (passes < 1 || passes > kMostPasses)
        return QStringLiteral("口令散列的迭代次数为 %1，超出本程序允许的 1 至 %2").arg(passes).arg(kMostPasses);
    if (memoryKiB < 8 || memoryKiB > kMostMemoryKiB)
        return QStringLiteral("口令散列的内存用量为 %1 KB，超出本程序允许的 8 至 %2 KB").arg(memoryKiB).arg(kMostMemoryKiB);
    // The last word is libsodium's own reading (-1: it cannot decode the text), so that no hash
    // passes here that verification would then refuse for every password.
    ensureSodium();
    if (crypto_pwhash_str_needs_rehash(stored.toLatin1().constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE) < 0)
        return wrongForm;
    return QString();
}

bool verifySecret(const QString& secret, const QString& stored) {
    if (!isHashedSecret(stored) || !secretHashFault(stored).isEmpty())
        return false;
    ensureSodium();
    const SecretBytes s(secret);
    const QByteArray h = stored.toLatin1();
    auto& pairs = verifiedPairs();
    const Digest d = pairs.digestOf(s.bytes, h);
    if (const auto known = pairs.verdict(d))
        return *known;
    const bool ok = fullCheck(s.bytes, h);
    if (ok)
        pairs.add(d);
    return ok;
}

void precheckSecret(const QString& secret, const QString& stored) {
    if (!isHashedSecret(stored) || !secretHashFault(stored).isEmpty())
        return;
    try {
        ensureSodium();
    } catch (const NumberedError&) {
        return;  // the check itself reports it
    }
    auto s = std::make_unique<SecretBytes>(secret);
    QByteArray h = stored.toLatin1();
    auto& pairs = verifiedPairs();
    const Digest d = pairs.digestOf(s->bytes, h);
    pairs.startCheck(d, std::move(s), std::move(h));
}

quint64 fullSecretChecks() { return gFullChecks; }

}  // namespace engine
