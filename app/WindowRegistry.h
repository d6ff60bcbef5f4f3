#pragma once
// Every window of the program is reached by its name here: it exists once, is created on first
// use, and is forgotten when it is destroyed (a closed window is made anew next time).
// Folders later in the build order register their windows at start-up, so menus of the main
// window reach them without including them.
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace WindowRegistry {

using Factory = std::function<QWidget*()>;

// Registers how to make the window called `name` (e.g. "frmEntry"). A later registration wins.
void Register(const QString& name, Factory factory);
bool IsRegistered(const QString& name);
// The window, created on first use; nullptr when no such window is registered.
QWidget* Get(const QString& name);
// The window when it exists now, without creating it.
QWidget* Existing(const QString& name);
// Every window that exists now.
QList<QWidget*> AllExisting();

// Calls a public parameterless operation by name (Q_INVOKABLE, e.g. "Display", "PrintReport").
// False when the window has no such operation.
bool Invoke(QWidget* window, const char* operation);

// Calls the operation on every window that exists now and offers it: how a change of operator or
// of the books is told to the windows left open.
void InvokeEach(const char* operation);

// Calls a public parameterless operation returning a QVariant by name (Q_INVOKABLE, e.g. a
// window's "PrintSheet"). An invalid QVariant when there is no window or no such operation.
QVariant Ask(QWidget* window, const char* operation);

// Windows created by hand (not through a factory) can be placed here under their name.
void Adopt(const QString& name, QWidget* window);

}  // namespace WindowRegistry
