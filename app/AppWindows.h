#pragma once
// Registers the windows of app/ by name (WindowRegistry).
void RegisterAppWindows();
