// Shared by the fuzz targets; include it once per target.
#pragma once

// The font configuration and the stock graphics objects live as long as the
// process, on purpose: they are not leaks of an input.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:Stocks\nleak:DefaultBitmap\nleak:StockFont\n";
}
