#include "resources/pelorianresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerCollection()
{
    Q_INIT_RESOURCE(pelorian);
}

void initPelorianResources()
{
    static const bool registered = (registerCollection(), true);
    Q_UNUSED(registered);
}
