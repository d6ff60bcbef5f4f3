// A core file may not draw: the guard must refuse this include.
#include <QWidget>
