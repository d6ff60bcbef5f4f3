#pragma once
// Registers the windows of printing/ by name (WindowRegistry).
void RegisterPrintingWindows();
