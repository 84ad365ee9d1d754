#pragma once
// Windows metafiles (enhanced .emf and placeable .wmf). They are kept and written back as
// read and report their size; there is no renderer for their drawing records here, so they
// draw nothing.
#include "Graphics.h"

#include <QByteArrayView>

bool looksLikeMetafile(QByteArrayView data);

class TMetafile : public TGraphic
{
    Q_OBJECT
public:
    explicit TMetafile(QObject *parent = nullptr);

    bool Empty() const override { return FData.isEmpty(); }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    bool Enhanced() const { return FEnhanced; }
    void Draw(TCanvas *canvas, const TRect &r) override;

    void LoadFromData(const QByteArray &data) override;
    QByteArray SaveToData() override { return FData; }
    // A 32-bit length that counts itself, then the metafile (as the original writes it).
    QByteArray WriteData() override;
    void Assign(TPersistent *Source) override;

private:
    QByteArray FData;
    int FWidth = 0;
    int FHeight = 0;
    bool FEnhanced = false;
};
