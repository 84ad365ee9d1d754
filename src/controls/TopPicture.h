#pragma once
// The program's picture: a picture of any supported format that draws itself into a rectangle
// in one of nine size styles (including a nine-slice frame) and can be tied to a file by name.
#include "controls/PictureLayout.h"
#include "objects/TopObjects.h"
#include "vcl/Picture.h"

class TTopPicture : public TPicture
{
    Q_OBJECT
    Q_PROPERTY(TopPictureTypes::TTopPictureSizeStyle SizeStyle READ SizeStyle WRITE SetSizeStyle)
    Q_CLASSINFO("default:SizeStyle", "pssNone")
    Q_PROPERTY(TPersistentRect *SizeFrame READ SizeFrame WRITE SetSizeFrame)
    Q_CLASSINFO("stored:SizeFrame", "IsSizeFrameStored")
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
public:
    explicit TTopPicture(QObject *parent = nullptr);
    // Gives the file name up (ReleaseFileName).
    ~TTopPicture() override;

    TTopPictureSizeStyle SizeStyle() const { return FSizeStyle; }
    void SetSizeStyle(TTopPictureSizeStyle value);
    // The centre region of the picture for pssSizeFrame, in picture pixels.
    TPersistentRect *SizeFrame() const { return FSizeFrame; }
    void SetSizeFrame(TPersistentRect *value) { FSizeFrame->Assign(value); }
    Q_INVOKABLE bool IsSizeFrameStored() const { return FSizeStyle == pssSizeFrame; }

    // The file the picture comes from. Setting it stores the name through StoreFileName and
    // loads the picture from the file ResolveFileName finds; without those hooks the name is
    // kept as given and read directly. While a name is set, the picture's data is not streamed.
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &value);

    // Draws the picture into Rect with its size style. Nothing for an empty picture.
    virtual void Draw(TCanvas *Canvas, const TRect &Rect);

    // From another TTopPicture: graphic, size style and size frame (not the file name); from any
    // other picture or graphic: the graphic.
    void Assign(TPersistent *Source) override;
    void DefineProperties(TFiler *Filer) override;

private:
    void DrawSizeFrame(TCanvas *Canvas, const TRect &Rect);

    TTopPictureSizeStyle FSizeStyle = pssNone;
    TPersistentRect *FSizeFrame;
    QString FFileName;
};
