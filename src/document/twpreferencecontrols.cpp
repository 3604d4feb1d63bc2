/*
 * Holds the one shared pointer; setShared replaces it without deleting what it pointed to.
 */
#include "document/twpreferencecontrols.h"

namespace {

TWPreferenceControls* sharedControls = nullptr;

} // namespace

TWPreferenceControls* TWPreferenceControls::shared()
{
    return sharedControls;
}

void TWPreferenceControls::setShared(TWPreferenceControls* controls)
{
    sharedControls = controls;
}
