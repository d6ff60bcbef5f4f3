// What a core file may include: the engine, Qt Core and the standard library.
#include "platform/engine/Engine.h"

#include <QString>
#include <vector>
