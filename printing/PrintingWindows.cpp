#include "printing/PrintingWindows.h"

#include "app/WindowRegistry.h"
#include "printing/GridPreviewWindow.h"
#include "printing/frmViewEntry.h"

void RegisterPrintingWindows() {
    // Modal, each print a fresh window: they delete themselves on closing and the registry forgets
    // them, so the next print loads anew at page 1 and zoom 1.
    WindowRegistry::Register(QStringLiteral("frmViewAll"), []() -> QWidget* { return new frmViewAll; });
    WindowRegistry::Register(QStringLiteral("frmViewPart"), []() -> QWidget* { return new frmViewPart; });
    WindowRegistry::Register(QStringLiteral("frmViewPrint"), []() -> QWidget* { return new frmViewPrint; });
    WindowRegistry::Register(QStringLiteral("frmViewEntry"), []() -> QWidget* { return new frmViewEntry; });
}
