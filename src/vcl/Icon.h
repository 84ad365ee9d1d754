#pragma once
// Icons (.ico and .cur files): the image for the standard 32 x 32 size is shown.
#include "ImageGraphic.h"

class TIcon : public TImageGraphic
{
    Q_OBJECT
public:
    explicit TIcon(QObject *parent = nullptr);

protected:
    QImage Decode(const QByteArray &data, QString *error) override;
    QByteArray Encode(const QImage &image) override;
};
