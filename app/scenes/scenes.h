// Every screen of the app, registered by name with the scene manager.
#pragma once

class App;

void registerScenes(App& app);
