/*
 * Adds to the transition image a tutorial object and a refresh from the library after loading and
 * before each paint. It also controls GIF animation, runs its transition as a step that can move
 * the simulated cursor, and gives exercises access to its picture. Start installs the finish and
 * step handlers and plays; after each step FollowCursor moves the cursor of the enclosing
 * IKivCursorFrame by the current offsets. SetItemValue clears the picture first, then accepts a
 * graphic, a picture, or stream text naming a registered class.
 */
#include "controls/KivImage.h"

#include "projectfiles/KivStream.h"
#include "common/ComponentTools.h"
#include "common/StartState.h"
#include "vcl/Forms.h"
#include "vcl/GIFImage.h"

KIV_REGISTER_CLASSES(TKivImage)

IKivCursorFrame *CursorFrameOf(const TControl *Control)
{
    // Starts at the control's parent, never the control itself; a null control gives null.
    for (TWinControl *p = Control ? Control->Parent() : nullptr; p; p = p->Parent())
        if (auto *frame = dynamic_cast<IKivCursorFrame *>(p))
            return frame;
    return nullptr;
}

TKivImage::TKivImage(TComponent *AOwner) : TTransitionImage(AOwner), FKivObject(TKivObject::CreateFor(this))
{
    SetBounds(Left(), Top(), 100, 100);
}

TKivImage::~TKivImage() = default;

bool TKivImage::IsPictureStored() const
{
    // A picture the library protects is not written to the stream.
    return !IsProtected(this, QStringLiteral("Picture"));
}

void TKivImage::Loaded()
{
    TTransitionImage::Loaded();
    // Runs after the base Loaded, so the streamed properties are already in place.
    UpdateFromLibrary(this);
}

void TKivImage::Paint()
{
    UpdateFromLibrary(this);
    TTransitionImage::Paint();
}

// ---------------------------------------------------------------------------------------------
// Animated pictures: in the player they animate; where no project runs (the authoring tool)
// only while the image is playing.

void TKivImage::SetPlaying(bool Value)
{
    // Only switching playing on touches the GIF; switching it off does not stop the animation
    // here.
    TTransitionImage::SetPlaying(Value);
    if (Value)
        if (auto *gif = qobject_cast<TGIFImage *>(Picture()->Graphic()))
            gif->SetAnimate(true);
}

void TKivImage::ApplyAnimation()
{
    // Stops the animation only when no project has started and the image is not playing; otherwise
    // the GIF keeps its own setting.
    if (auto *gif = qobject_cast<TGIFImage *>(Picture()->Graphic()); gif && !kiv::Started && !Playing())
        gif->SetAnimate(false);
}

void TKivImage::PictureChanged()
{
    // Runs before the base handler, so the new graphic's animation is settled before the change is
    // passed on.
    ApplyAnimation();
    TTransitionImage::PictureChanged();
}

// ---------------------------------------------------------------------------------------------

bool TKivImage::Start(const TKivDoneProc &Done)
{
    // Without a transition, nothing is touched: the handlers and playing state stay as they were.
    if (Transition() == TransitionTypes::None)
        return false;
    // Done is copied into the handler, and an empty Done is skipped when the transition finishes.
    OnFinished() = [Done](TObject *) {
        if (Done)
            Done();
    };
    OnAfterStep() = [this](TObject *) { FollowCursor(); };
    // Resetting this makes the first step of this run capture a fresh cursor start.
    FCursorStartKnown = false;
    StartPlaying();
    return true;
}

void TKivImage::Stop()
{
    StopPlaying();
}

// The cursor travels with the growing edge: from where it stood at the first step, moved by
// the current reveal offsets.
void TKivImage::FollowCursor()
{
    // With MoveCursor off, or no cursor frame above the image, the cursor is left alone.
    if (!FMoveCursor)
        return;
    IKivCursorFrame *frame = CursorFrameOf(this);
    if (!frame)
        return;
    // The start is captured once per run, and offsets are added to it rather than to the last
    // position, so they do not accumulate. For example, start (100,50) with offsets (30,0) puts
    // the cursor at (130,50).
    if (!FCursorStartKnown) {
        FCursorStart = frame->SimulatedCursorPos();
        FCursorStartKnown = true;
    }
    frame->SetSimulatedCursorPos(FCursorStart + QPoint(OffsetX(), OffsetY()));
}

// ---------------------------------------------------------------------------------------------

TKivExpertItemTypes TKivImage::GetItemTypes()
{
    return TKivExpertItemTypes{tetPicture};
}

void TKivImage::GetItemValue(TKivExpertItemType ItemType, QVariant &Value)
{
    // The value is cleared first, so other item types and an empty picture both yield an invalid
    // QVariant.
    Value = QVariant();
    if (ItemType == tetPicture && !IsPictureEmpty(Picture()))
        Value = ComponentToText(Picture());
}

namespace {

// The class named in the first line of a text form ("object Name: TClass"), or empty.
QString TextFormClassName(const QString &Text)
{
    // For "object Image1: TPicture" the first line is split after the colon, leaving " TPicture".
    // Its first non-empty space-separated word is "TPicture".
    const QString firstLine = Text.section(u'\n', 0, 0).trimmed();
    const qsizetype colon = firstLine.indexOf(u':');
    if (colon < 0)
        return QString();
    return firstLine.mid(colon + 1).section(u' ', 0, 0, QString::SectionSkipEmpty).trimmed();
}

} // namespace

void TKivImage::SetItemValue(TKivExpertItemType ItemType, const QVariant &Value)
{
    if (ItemType != tetPicture)
        return;
    // Clearing happens before any check, so a value that cannot be used leaves the picture empty.
    Picture()->Assign(nullptr);
    if (Value.isNull() || !Value.isValid())
        return;
    // Objects travel as object pointers inside the variant, never as numbers.
    if (Value.canConvert<QObject *>() && Value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        // A QObject that is neither a graphic nor a picture leaves the picture cleared.
        QObject *object = Value.value<QObject *>();
        if (auto *graphic = qobject_cast<TGraphic *>(object))
            Picture()->SetGraphic(graphic);
        else if (auto *picture = qobject_cast<TPicture *>(object))
            Picture()->Assign(picture);
        return;
    }
    if (Value.typeId() != QMetaType::QString)
        return;
    const QString text = Value.toString();
    // Only text starting with "object" whose class is registered is parsed; anything else leaves
    // the picture empty.
    if (!text.trimmed().startsWith(QLatin1String("object"), Qt::CaseInsensitive) || !GetClass(TextFormClassName(text)))
        return;
    try {
        // A stream error is reported against the image instead of propagating to the caller.
        ComponentFromText(text, Picture());
    } catch (const Exception &e) {
        ReportError(this, e.Message());
    }
}

TAccessibleInfo TKivImage::AccessibleInfo() const
{
    TAccessibleInfo info;
    info.Role = QAccessible::Graphic;
    info.Name = GetShortHint(Hint());
    const QString longHint = GetLongHint(Hint());
    // The long hint becomes a description only when it differs from the short one.
    if (longHint != info.Name)
        info.Description = longHint;
    return info;
}

#include "moc_KivImage.cpp"
