#pragma once
// A caption as the system draws it by the mnemonic rules: each single "&" is
// hidden and underlines the character after it, each "&&" shows one "&", and
// a last "&" has nothing to underline and shows.
#include "framework/String.h"

// hidAmpersand, when given, tells whether a single "&" was hidden.
CString ShownText(const CString& text, bool* hidAmpersand = nullptr);

// Words as the text of a control that a screen reader reads but nobody sees:
// Active Accessibility names a control by its text with the first "&" taken
// out, and only the first, so one "&" goes in front when the words hold any.
// That front "&" would make the words' first character a mnemonic: the
// control must be one the dialog manager never takes one from.
CString AccessibleCaption(const CString& words);
