// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window program loads libcurl when its client is made, not when the program
// starts (see libcurl_on_demand.cpp).

// Loads libcurl if it is not loaded yet. Throws, naming the library and why, when it
// cannot be loaded.
void load_libcurl();
