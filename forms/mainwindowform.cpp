// The generated form is header-only; compiling it here checks it once, in its own target.
#include "forms/mainwindowform.h"
