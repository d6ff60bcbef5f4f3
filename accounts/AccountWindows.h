#pragma once
// Registers the windows of accounts/ by name (WindowRegistry).
void RegisterAccountWindows();
