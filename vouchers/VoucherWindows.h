#pragma once
// Registers the windows of vouchers/ by name (WindowRegistry).
void RegisterVoucherWindows();
