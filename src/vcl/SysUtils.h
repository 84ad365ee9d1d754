#pragma once
// Number and blank handling with the framework's rules, shared by every reader of text values.
#include <QString>
#include <QStringView>

namespace kiv {

// The framework's integer conversion: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x" or "0x" (up to 32 bits, wrapping like the framework does);
// nothing may follow. Any other text, or a decimal value out of range, gives the default.
int StrToIntDef(QStringView text, int defaultValue);

// Sets *ok and returns the value (0 when not a number).
int StrToInt(QStringView text, bool *ok);

// Removes leading and trailing characters up to and including the blank (control characters too).
QString Trim(QStringView text);

} // namespace kiv
