#pragma once
// Registers the windows of users/ by name (WindowRegistry).
void RegisterUserWindows();
