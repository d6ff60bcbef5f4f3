// A core file takes its context as arguments: the guard must refuse the program's globals.
#include "app/modMain.h"
