#pragma once
// The picture control of a page: a TTransitionImage with a tutorial object. The page's step
// sequence plays its transition (IKivRunnable), the simulated cursor can travel with the edge
// of the transition, and exercises read and set its picture (IKivExerciseItem, tetPicture).
#include "controls/TransitionImage.h"
#include "objects/KivObjects.h"

#include <QPoint>

// A page frame with a simulated cursor, as the controls that move that cursor see it. The page
// frame implements it; a control finds the frame it lies in with CursorFrameOf.
class IKivCursorFrame
{
public:
    virtual ~IKivCursorFrame() = default;
    // The simulated cursor's position, in the frame's client coordinates.
    virtual QPoint SimulatedCursorPos() const = 0;
    virtual void SetSimulatedCursorPos(const QPoint &Pos) = 0;
};

// The nearest parent of Control that is such a frame, or null.
IKivCursorFrame *CursorFrameOf(const TControl *Control);

class TKivImage : public TTransitionImage, public IKivObjectHolder, public IKivRunnable, public IKivExerciseItem
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(TTopPicture *Picture READ Picture WRITE SetPicture)
    Q_CLASSINFO("stored:Picture", "IsPictureStored")
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName STORED false)
    Q_PROPERTY(bool MoveCursor READ MoveCursor WRITE SetMoveCursor)
    Q_PROPERTY(TopPictureTypes::TTopPictureSizeStyle SizeStyle READ SizeStyle WRITE SetSizeStyle STORED false)
public:
    explicit TKivImage(TComponent *AOwner = nullptr);
    ~TKivImage() override;

    // A picture, named by its hint (the long part describes it).
    TAccessibleInfo AccessibleInfo() const override;

    // IKivObjectHolder
    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    // The picture is stored unless the library item protects it.
    Q_INVOKABLE bool IsPictureStored() const;
    // The picture's file: writing stores the name and loads the picture from that file.
    QString FileName() const { return Picture()->FileName(); }
    void SetFileName(const QString &Value) { Picture()->SetFileName(Value); }
    // The simulated cursor follows the transition.
    bool MoveCursor() const { return FMoveCursor; }
    void SetMoveCursor(bool Value) { FMoveCursor = Value; }
    TTopPictureSizeStyle SizeStyle() const { return Picture()->SizeStyle(); }
    void SetSizeStyle(TTopPictureSizeStyle Value) { Picture()->SetSizeStyle(Value); }

    // Also switches on the animation of an animated picture.
    void SetPlaying(bool Value) override;

    // IKivRunnable: plays the transition; Done is called when it has finished. False (and
    // nothing started) without a transition.
    bool Start(const TKivDoneProc &Done) override;
    void Stop() override;

    // IKivExerciseItem: the picture, as its text in the component stream format.
    TKivExpertItemTypes GetItemTypes() override;
    void GetItemValue(TKivExpertItemType ItemType, QVariant &Value) override;
    // Clears the picture, then takes a graphic or picture object (QObject pointer) or the
    // stream text of a picture.
    void SetItemValue(TKivExpertItemType ItemType, const QVariant &Value) override;

    void Loaded() override;

protected:
    void Paint() override;
    void PictureChanged() override;

private:
    void FollowCursor();
    void ApplyAnimation();

    TKivObject *FKivObject;
    bool FMoveCursor = false;
    bool FCursorStartKnown = false;
    QPoint FCursorStart;
};
