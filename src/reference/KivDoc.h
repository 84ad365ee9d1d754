#pragma once
// The page component that shows a document's preview, prints it or saves it as PDF. The
// document itself lives on a hidden document form; placeholders in it ask the component for
// their values, which come from the tutorial like "{=...}" values in texts.
#include "reference/TopDocument.h"

#include "controls/TopControls.h"
#include "objects/KivObjects.h"

#include <QDateTime>

namespace KivDocTypes {
Q_NAMESPACE
enum TKivDocZoom { dzDefault, dzAutoSize, dzFitPage, dzFitWidth, dzFitHeight };
Q_ENUM_NS(TKivDocZoom)
} // namespace KivDocTypes
using KivDocTypes::TKivDocZoom;
using enum KivDocTypes::TKivDocZoom;

class TKivDoc : public TTopComponentControl, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool Preview READ Preview WRITE SetPreview)
    Q_PROPERTY(KivDocTypes::TKivDocZoom Zoom READ Zoom WRITE SetZoom)
    Q_CLASSINFO("default:Preview", "True")
    Q_CLASSINFO("default:Zoom", "nodefault")
public:
    explicit TKivDoc(TComponent *AOwner = nullptr);
    ~TKivDoc() override;

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override;

    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Value);
    bool Preview() const { return FPreview; }
    void SetPreview(bool Value);
    TKivDocZoom Zoom() const { return FZoom; }
    void SetZoom(TKivDocZoom Value);
    TTopDocForm *DocForm() const { return FDocForm; }

    // Makes sure the current file is loaded: read again only when its modification time
    // changed. False without a file name; false after "Dokument ... nicht gefunden!" when the
    // file is missing.
    bool LoadDocument();
    // Prints after the printer dialog; false when cancelled or nothing is loaded.
    bool PrintDocument();
    // Saves the document as PDF (".pdf" added to a name without extension). A relative name
    // lies in the learner-data folder, an existing file is replaced only when the learner
    // agrees, and in a course from a web server the learner is asked first. Without a name,
    // or with one that leaves the learner-data folder, the learner chooses in a save dialog.
    // False when the learner cancels or refuses.
    bool SaveAsPdf(const QString &FileName);

    // What scripts call.
    Q_INVOKABLE bool Print() { return PrintDocument(); }
    Q_INVOKABLE bool SaveToPDF(const QString &FileName = QString()) { return SaveAsPdf(FileName); }
    // The value of a placeholder: the tutorial's value of that expression for this component.
    QString GetDocValue(const QString &Name);

    // Where the document of size DocSize is drawn in a control of ControlSize by the zoom mode.
    static QSize ZoomedSize(TKivDocZoom Zoom, QSize DocSize, QSize ControlSize);

protected:
    void Paint() override;

private:
    enum class TLoadResult { NoFile, Missing, Loaded };
    // LoadDocument without the report.
    TLoadResult EnsureLoaded();
    QString MissingText() const;
    // The preview reports a missing file once per file and run, after the paint: a box inside
    // painting would run a nested event loop that paints again.
    void ReportMissingAfterPaint();
    QString PdfTarget(const QString &FileName);

    TKivObject *FKivObject;
    TTopDocForm *FDocForm;
    QString FFileName;
    bool FPreview = true;
    TKivDocZoom FZoom = dzFitPage;
    QString FLoadedFile;
    QDateTime FLoadedTime;
};
