#pragma once
// Which graphic class reads which data: detection by signature, the file extensions the
// picture container knows, and `PictureClassFor`, the extension test the whole program uses
// to decide whether a file is a picture.
#include "Graphics.h"

#include <QByteArrayView>
#include <QString>

using TGraphicClass = const QMetaObject *;

enum class TGraphicFormat { Unknown, Bitmap, Jpeg, Gif, Png, Icon, Metafile };

// The format whose signature the data starts with.
TGraphicFormat DetectGraphicFormat(QByteArrayView data);

// The graphic data inside a picture's "Data" property, which some versions write with a 32-bit
// size in front and others without: the graphic's file data either way.
QByteArray GraphicPayload(const QByteArray &data);

// The class for a format, for a class name as files write it (any registered alias, without
// regard to case) and for a file extension (with or without the dot); null when none.
TGraphicClass GraphicClassForFormat(TGraphicFormat format);
TGraphicClass GraphicClassByName(const QString &className);
TGraphicClass GraphicClassForExtension(const QString &extension);
// A new, empty graphic of the class.
TGraphic *NewGraphic(TGraphicClass graphicClass);

// Registers another extension for a graphic class (as the original's RegisterFileFormat).
void RegisterFileFormat(const QString &extension, const QString &description, TGraphicClass graphicClass);

// Graphic class by file name: ".gif" GIF, ".bmp" bitmap, ".jpg" and ".jpeg" JPEG, ".png" PNG,
// anything else none. A name without extension is compared as a whole, so "gif" works too.
TGraphicClass PictureClassFor(const QString &fileName);
