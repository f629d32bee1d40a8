// The main window's layout as designed for 96 DPI, expected at the DPI the
// window was made for: every edge scaled.
#pragma once
#include "mainform.h"

#include <string>

void ExpectDesignLayout(TForm1& f);
// The DPI the test runs at: KIVOTRA_EXPECT_DPI, 96 when not set.
int ExpectedDpi();

// Every character of text inside the edit, not scrolled.
bool ShowsWhole(TEdit& edit, const std::string& text);
// Inside the window and apart from each other.
void ExpectEveryControlWhole(TForm1& f);
// A larger window moves and stretches what follows its edges; the window
// shrinks no smaller than designed.
void ExpectResizingMovesTheListTheOutputRowAndTheButtons(TForm1& f);
