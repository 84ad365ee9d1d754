#pragma once
// JPEG pictures (the framework's jpeg unit), decoded with libjpeg.
#include "ImageGraphic.h"

class TJPEGImage : public TImageGraphic
{
    Q_OBJECT
public:
    explicit TJPEGImage(QObject *parent = nullptr);

    // Used when a picture is encoded as JPEG (loaded ones keep their file).
    int CompressionQuality() const { return FCompressionQuality; }
    void SetCompressionQuality(int value) { FCompressionQuality = qBound(1, value, 100); }
    bool Grayscale() const { return FGrayscale; }
    void SetGrayscale(bool value) { FGrayscale = value; }
    bool ProgressiveEncoding() const { return FProgressive; }

    // A 32-bit size, then the JPEG file (as the original writes it).
    QByteArray WriteData() override;

protected:
    QImage Decode(const QByteArray &data, QString *error) override;
    QByteArray Encode(const QImage &image) override;

private:
    int FCompressionQuality = 90;
    bool FGrayscale = false;
    bool FProgressive = false;
};
