#pragma once
// Base of the graphic classes that are a decoded picture plus the file it came from (JPEG,
// PNG, icon, GIF). The file is kept: saving an unchanged picture writes exactly what was read.
#include "Graphics.h"

class TImageGraphic : public TGraphic
{
    Q_OBJECT
public:
    explicit TImageGraphic(QObject *parent = nullptr);

    bool Empty() const override { return FImage.isNull(); }
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    // The size of these pictures comes from their data; setting it is ignored.
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    void Draw(TCanvas *canvas, const TRect &r) override;

    void LoadFromData(const QByteArray &data) override;
    QByteArray SaveToData() override;
    QImage ToImage() override { return FImage; }
    void Assign(TPersistent *Source) override;

    const QImage &Image() const { return FImage; }
    // Replaces the picture (encoded again when saved).
    void SetImage(const QImage &image);

protected:
    // Decodes file data into a picture in drawing format; null with a message when it cannot.
    virtual QImage Decode(const QByteArray &data, QString *error) = 0;
    virtual QByteArray Encode(const QImage &image) = 0;
    // Called after the picture changed by loading or assignment.
    virtual void PictureChanged() {}

    QImage FImage;
    QByteArray FData;
};
