#pragma once
// PNG pictures. Files name the class TPNGObject (older picture packs) or TPngImage (newer);
// both read, and a picture writes back the name it was read with.
#include "ImageGraphic.h"

class TPngImage : public TImageGraphic
{
    Q_OBJECT
public:
    explicit TPngImage(QObject *parent = nullptr);

    QString GraphicClassName() const override { return FStreamName; }
    void SetGraphicClassName(const QString &name) { FStreamName = name; }
    void Assign(TPersistent *Source) override;

protected:
    QImage Decode(const QByteArray &data, QString *error) override;
    QByteArray Encode(const QImage &image) override;

private:
    QString FStreamName = QStringLiteral("TPNGObject");
};
