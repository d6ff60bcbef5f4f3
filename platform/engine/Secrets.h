#pragma once
// Checking stored secrets ahead of need. The first connection of a process checks two secrets
// against their hashes, each a full hash; started early, side by side on worker threads, they
// run while the program makes its windows, and the connection's own checks find the verdicts
// (or wait for a check still running) instead of hashing one after the other.
#include <QString>
#include <QtGlobal>

namespace engine {

// Starts checking `secret` against `stored` on a worker thread. A later verifySecret of the
// same pair takes this verdict, waiting for it when needed; the pair is checked in full only
// once. Does nothing for a pair already verified or under way, or a `stored` not in the hashed
// form.
void precheckSecret(const QString& secret, const QString& stored);

// Reads the hash of the workgroup account `user` and the ledger's password hash and starts
// checking both (see precheckSecret). A file that is missing, damaged, foreign or locked is
// passed over without a word: the connection reports it when it opens. The reading is done
// before return, so no connection of this remains open.
void precheckConnection(const QString& workgroupFile, const QString& user, const QString& workgroupPassword,
                        const QString& ledgerFile, const QString& databasePassword);

// How many checks of this process have hashed in full (the others were answered from the
// record of verified pairs or from a check under way).
quint64 fullSecretChecks();

}  // namespace engine
