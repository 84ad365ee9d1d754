#pragma once
// The exception class family of the framework, and number and blank handling with the
// framework's rules shared by every reader of text values.
//
// The exception class family of the framework. Every loading and conversion error is one of
// these; the application's exception display shows Message(). Catch `Exception` to catch the
// family (as the original framework's `on E: Exception do`), never std::exception.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(QString message) : FMessage(std::move(message)) {}
    ~Exception() override = default;

    const QString &Message() const { return FMessage; }
    void SetMessage(const QString &message)
    {
        FMessage = message;
        FUtf8.clear();
    }
    // Name of the most derived exception class ("EReadError"), as shown in logs.
    virtual const char *ClassName() const { return "Exception"; }
    const char *what() const noexcept override;

private:
    QString FMessage;
    mutable QByteArray FUtf8;
};

#define KIV_DECLARE_EXCEPTION(Name, Base)                                 \
    class Name : public Base                                              \
    {                                                                     \
    public:                                                               \
        using Base::Base;                                                 \
        const char *ClassName() const override { return #Name; }          \
    };

// A silent exception: it ends an operation without any message being shown.
KIV_DECLARE_EXCEPTION(EAbort, Exception)
KIV_DECLARE_EXCEPTION(EConvertError, Exception)
KIV_DECLARE_EXCEPTION(EInOutError, Exception)
KIV_DECLARE_EXCEPTION(EListError, Exception)
KIV_DECLARE_EXCEPTION(EInvalidOperation, Exception)
KIV_DECLARE_EXCEPTION(EInvalidPointer, Exception)
KIV_DECLARE_EXCEPTION(EComponentError, Exception)
KIV_DECLARE_EXCEPTION(EPropertyError, Exception)
KIV_DECLARE_EXCEPTION(EPropertyConvertError, Exception)
KIV_DECLARE_EXCEPTION(EStreamError, Exception)
KIV_DECLARE_EXCEPTION(EFCreateError, EStreamError)
KIV_DECLARE_EXCEPTION(EFOpenError, EStreamError)
KIV_DECLARE_EXCEPTION(EFilerError, EStreamError)
KIV_DECLARE_EXCEPTION(EReadError, EFilerError)
KIV_DECLARE_EXCEPTION(EWriteError, EFilerError)
KIV_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
KIV_DECLARE_EXCEPTION(EInvalidImage, EFilerError)
KIV_DECLARE_EXCEPTION(EParserError, Exception)

// Throws EAbort.
[[noreturn]] void Abort();

// ASCII identifier test of the framework: a letter or "_", then letters, digits or "_".
bool IsValidIdent(const QString &ident);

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
