#pragma once
// The common voucher summaries (table zyb), in the order they were last stored.
#include "platform/engine/Engine.h"

#include <QStringList>

namespace Summaries {

// Every summary, a Null one as empty text. Raises NumberedError when the table cannot be read.
QStringList LoadSummaries(engine::Database db);

// Replaces the whole table with `summaries`, in their order, each as FieldText keeps it (a
// summary is one line of a voucher), in one transaction: a failure
// raises NumberedError with the table as it was.
void SaveSummaries(engine::Database db, const QStringList& summaries);

}  // namespace Summaries
