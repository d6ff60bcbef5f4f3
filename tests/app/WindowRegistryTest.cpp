// Windows are reached by name, made once, and made anew after they close.
#include "app/WindowRegistry.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace {

// PrintReport is found by name through the meta-object, which needs Q_OBJECT and, for a class
// defined in a .cpp file, the .moc include at the end.
class Probe : public QDialog {
    Q_OBJECT
public:
    int printed = 0;
    Q_INVOKABLE void PrintReport() { ++printed; }
};

}  // namespace

TEST(WindowRegistry, OneWindowPerNameUntilItClosesForGood) {
    int made = 0;
    WindowRegistry::Register("frmProbe", [&]() -> QWidget* {
        ++made;
        auto* w = new Probe;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    QWidget* first = WindowRegistry::Get("frmProbe");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WindowRegistry::Get("frmProbe"), first);
    EXPECT_EQ(made, 1);

    first->show();
    first->close();  // deleted only when the event loop runs again
    // The closed window is still allocated here, so the registry has to tell a closing window from
    // a usable one, not just wait for its destruction.
    QWidget* second = WindowRegistry::Get("frmProbe");
    EXPECT_NE(second, first);
    EXPECT_EQ(made, 2);
    delete second;
    // Existing only looks and makes nothing, so a deleted window gives null although its name is
    // still registered.
    EXPECT_EQ(WindowRegistry::Existing("frmProbe"), nullptr);
    EXPECT_EQ(WindowRegistry::Get("frmNothing"), nullptr);
}

TEST(WindowRegistry, OperationsAreCalledByName) {
    Probe probe;
    EXPECT_TRUE(WindowRegistry::Invoke(&probe, "PrintReport"));
    EXPECT_EQ(probe.printed, 1);
    // Probe has no Display, so an unknown operation is reported as false, as is a null window
    // below.
    EXPECT_FALSE(WindowRegistry::Invoke(&probe, "Display"));
    EXPECT_FALSE(WindowRegistry::Invoke(nullptr, "PrintReport"));
}

#include "WindowRegistryTest.moc"
