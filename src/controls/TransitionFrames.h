#pragma once
// The geometry of the transitions: which part of the picture a step reveals, how far the edge
// of the reveal has travelled, and the random pixel order of the dissolve. Kept apart from the
// control so that it can be checked step by step without painting.
#include <QImage>
#include <QObject>
#include <QRect>
#include <QVector>
#include <functional>

namespace TransitionImageTypes {
Q_NAMESPACE

enum class TransitionTypes {
    None,
    FadeRight,
    FadeLeft,
    FadeUp,
    FadeDown,
    FadeHorOut,
    FadeHorIn,
    FadeVerOut,
    FadeVerIn,
    FadeDiagOut,
    FadeDiagIn,
    FadeToRB,
    FadeToLB,
    FadeToRT,
    FadeToLT,
    FadeDissolve,
    ZoomDiagOut,
};
Q_ENUM_NS(TransitionTypes)

} // namespace TransitionImageTypes

using TransitionImageTypes::TransitionTypes;

namespace kiv {

// What one step of a transition shows of a control of the given size.
struct TTransitionFrame
{
    // The revealed areas (control coordinates): one, two for the kinds that open or close from
    // both sides, four for FadeDiagIn. Empty areas are left out.
    QVector<QRect> Areas;
    // How far the growing edge has moved from where it started.
    int OffsetX = 0;
    int OffsetY = 0;
    // ZoomDiagOut: the whole picture is shrunk into the single area instead of cut out.
    bool Zoom = false;
};

// The frame of step (0 < step < stepCount; stepCount > 0) of kind for a width x height control.
// FadeDissolve reveals random pixels (TDissolve) and has no areas.
TTransitionFrame TransitionFrame(TransitionTypes kind, int step, int stepCount, int width, int height);

// The dissolve: every pixel of the control in a shuffled order; each step copies the next
// (pixel count / step count) of them from the finished picture into the frame. Going back
// copies nothing: what was revealed stays until the run ends.
class TDissolve
{
public:
    // A random number below bound; the default draws from a generator seeded from the clock.
    using RandomFunc = std::function<quint32(quint32 bound)>;

    // Lists and shuffles the pixels of a width x height control: each position in turn is
    // swapped with a random position of the whole list.
    void Start(int width, int height, const RandomFunc &random = RandomFunc());
    bool Started() const { return FStarted; }
    void Clear();

    // Brings frame up to step: copies from composite the pixels of every step after the last
    // one done up to step. Both images are width x height in the same 32-bit format.
    void Advance(int step, int stepCount, const QImage &composite, QImage &frame);

    int LastStep() const { return FLastStep; }
    int PixelCount() const { return int(FPixels.size()); }
    // The pixel at position index of the order, as (column, row).
    QPoint PixelAt(int index) const;

private:
    QVector<quint32> FPixels; // row * width + column
    int FWidth = 0;
    int FLastStep = 0;
    bool FStarted = false;
};

} // namespace kiv
