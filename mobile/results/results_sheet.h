#pragma once

// The state of one results frame (bottom sheet or side panel): its sizes, the "Results ready"
// badge and what it does when a run starts or ends. The QML frame lays it out and runs the
// animations it asks for.

#include "results_maths.h"
#include "platform/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class Counter;

class ResultsSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool badge READ badge NOTIFY badgeChanged)
    // The height available to the frame; the QML sets it at every layout.
    Q_PROPERTY(double frameHeight READ frameHeight WRITE setFrameHeight NOTIFY sizesChanged)
    Q_PROPERTY(double frameWidth READ frameWidth WRITE setFrameWidth NOTIFY sizesChanged)
    Q_PROPERTY(bool sidePanel READ sidePanel NOTIFY sizesChanged)
    // The side panel's width: the saved width kept inside what the frame allows.
    Q_PROPERTY(double panelWidth READ panelWidth NOTIFY sizesChanged)
    Q_PROPERTY(double collapsedSize READ collapsedSize NOTIFY sizesChanged)
    // The sheet's size as a fraction of the frame's height; -1 while no sheet is on screen.
    Q_PROPERTY(double sheetSize READ sheetSize WRITE setSheetSize NOTIFY sheetSizeChanged)
    Q_PROPERTY(double scrim READ scrim NOTIFY sheetSizeChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    enum Curve { EaseOutCubic, EaseOut, Bounce };
    Q_ENUM(Curve)

    explicit ResultsSheetState(QObject* parent = nullptr);
    ~ResultsSheetState() override;

    bool badge() const { return badge_; }
    double frameHeight() const { return frameHeight_; }
    void setFrameHeight(double height);
    double frameWidth() const { return frameWidth_; }
    void setFrameWidth(double width);
    bool sidePanel() const { return results::isSidePanel(frameWidth_); }
    double collapsedSize() const { return results::collapsedSize(frameHeight_); }
    double sheetSize() const { return sheetSize_; }
    void setSheetSize(double size);
    double scrim() const;
    bool loading() const;
    bool collapsed() const { return sheetSize_ >= 0 && sheetSize_ < 0.53; }

    double panelWidth() const;
    // The divider moved by dx (to the left is negative, and widens the panel).
    Q_INVOKABLE void dragDivider(double dx);
    // A tap on the sheet's header.
    Q_INVOKABLE void step();
    // A turn of the wheel over the sheet while its column does not scroll.
    Q_INVOKABLE void wheel(double delta);
    // A tap on the veil.
    Q_INVOKABLE void collapse();
    // The fully open column pulled down past its top: back to 55 %.
    Q_INVOKABLE void pullDown();
    // The announcement's rise is over: back down, when the sheet is still there.
    Q_INVOKABLE void announceRisen();

    // Every notification of the Counter: a run started or ended.
    void onCounter();

signals:
    void badgeChanged();
    void sizesChanged();
    void sheetSizeChanged();
    void loadingChanged();
    // Animate the sheet to a size (a fraction of the frame's height).
    void animateTo(double size, int ms, Curve curve);

private:
    void setBadge(bool on);
    void announceResults();

    QPointer<Counter> counter_;
    results::RunWatch watch_;
    bool badge_ = false;
    double frameHeight_ = 0;
    double frameWidth_ = 0;
    double sheetSize_ = -1;
    Timer badgeTimer_{[this] { setBadge(false); }};
    static inline double savedPanelWidth_ = results::kPanelStart;
};

// The room the studio leaves under its content, by the width it has.
class ResultsFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE double bottomRoom(double width) const { return results::bottomRoom(width); }
};

} // namespace kestrow
