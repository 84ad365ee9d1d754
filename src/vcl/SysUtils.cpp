#include "SysUtils.h"

const char *Exception::what() const noexcept
{
    if (FUtf8.isEmpty())
        FUtf8 = FMessage.toUtf8();
    return FUtf8.constData();
}

void Abort()
{
    throw EAbort(QStringLiteral("Operation abgebrochen"));
}

static bool isIdentStart(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool IsValidIdent(const QString &ident)
{
    if (ident.isEmpty() || !isIdentStart(ident.at(0)))
        return false;
    for (QChar c : ident) {
        const ushort u = c.unicode();
        if (!isIdentStart(c) && !(u >= '0' && u <= '9'))
            return false;
    }
    return true;
}
