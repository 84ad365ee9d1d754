#pragma once
// The picture container: holds one graphic of any registered format and tells its owner
// about changes. Its stream form is the binary property "Data": the graphic's class name as a
// short string, then the graphic's own data (for a bitmap a 32-bit size and the BMP file).
// Reading accepts the data of every version: with or without a size in front, and by its
// signature even when the class name in front names another format.
#include "Graphics.h"

class TIcon;
class TMetafile;

class TPicture : public TPersistent
{
    Q_OBJECT
public:
    explicit TPicture(QObject *parent = nullptr);
    ~TPicture() override;

    // The graphic, or null. Setting copies the graphic into one of its own.
    TGraphic *Graphic() const { return FGraphic; }
    void SetGraphic(TGraphic *value);
    // The graphic as a bitmap, icon or metafile; a graphic of another kind is replaced by an
    // empty one of the asked kind first (as in the original).
    TBitmap *Bitmap();
    void SetBitmap(TBitmap *value) { SetGraphic(value); }
    TIcon *Icon();
    TMetafile *Metafile();

    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }
    bool Empty() const { return !FGraphic || FGraphic->Empty(); }

    // Loads a file: the format comes from the file's signature, else from its extension;
    // EInvalidGraphic for an unknown format, the format's error for broken data.
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName);
    // Loads file data of any known format (found by its signature).
    void LoadFromData(const QByteArray &data);

    void Assign(TPersistent *Source) override;
    void DefineProperties(TFiler *Filer) override;
    // The "Data" property's value.
    void ReadData(const QByteArray &data);
    QByteArray WriteData() const;

    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent *Dest) override;
    virtual void Changed();

private:
    void replaceGraphic(TGraphic *graphic);
    template <class T>
    T *forceType();

    TGraphic *FGraphic = nullptr;
};

// True for no picture or an empty one.
inline bool IsPictureEmpty(const TPicture *picture)
{
    return !picture || picture->Empty();
}
