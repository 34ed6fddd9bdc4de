// Every screen of the app, registered by name with the scene manager.
#pragma once

#include "shell/services.h"

void registerScenes(const shell::Services& services);
