#pragma once
// Registers the product windows (new product, product list) with the command table.
void registerProductWindows();
