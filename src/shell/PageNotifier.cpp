/*
 * Holds one notifier for the process, built on first call and shared by all callers.
 */
#include "PageNotifier.h"

TPageNotifier& PageNotifier()
{
    static TPageNotifier notifier;
    return notifier;
}
