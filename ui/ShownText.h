#pragma once
// A caption as the system draws it by the mnemonic rules: each single "&" is
// hidden and underlines the character after it, each "&&" shows one "&", and
// a last "&" has nothing to underline and shows.
#include "framework/String.h"

// hidAmpersand, when given, tells whether a single "&" was hidden.
CString ShownText(const CString& text, bool* hidAmpersand = nullptr);

// Words as a control's text that shows them as they are: each "&" doubled,
// so none of them is a mnemonic.
CString LiteralCaption(const CString& words);
