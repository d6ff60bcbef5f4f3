#pragma once
// Registers the windows of ledgers/ by name (WindowRegistry).
void RegisterLedgerWindows();
