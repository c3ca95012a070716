#pragma once

// A ring that fills to `value` of `maxValue` (an outside kit): a progress arc over an empty track,
// each with its line width, colour and stroke colour. The arc covers `progressAngle` percent of the
// circle and starts turned by `progressRotationAngle` percent of a turn. The ring can write its value
// in its middle; views added to it draw over it. In a plain snapshot it shows as a bar filled by the
// same share as the ring; in a terminal as a ring of cells in its colours.

#include <UIKit/UIView.h>

enum class CircularProgressRingCap { Butt = 0, Round = 1, Square = 2 };

class CircularProgressRing : public UIView {
public:
    using UIView::UIView;

    double value() const { return m_value; }
    void setValue(double value) { m_value = value; }
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double maxValue) { m_maxValue = maxValue; }
    // Percent of the whole circle that a full ring covers.
    double progressAngle() const { return m_progressAngle; }
    void setProgressAngle(double angle) { m_progressAngle = angle; }
    // Percent of a turn by which the start of the arc is turned.
    double progressRotationAngle() const { return m_progressRotationAngle; }
    void setProgressRotationAngle(double angle) { m_progressRotationAngle = angle; }
    void setProgressCapType(CircularProgressRingCap cap) { m_progressCapType = cap; }

    double progressLineWidth() const { return m_progressLineWidth; }
    void setProgressLineWidth(double width) { m_progressLineWidth = width; }
    void setProgressColor(UIColor color) { m_progressColor = color; }
    void setProgressStrokeColor(UIColor color) { m_progressStrokeColor = color; }
    double emptyLineWidth() const { return m_emptyLineWidth; }
    void setEmptyLineWidth(double width) { m_emptyLineWidth = width; }
    void setEmptyLineColor(UIColor color) { m_emptyLineColor = color; }
    void setEmptyLineStrokeColor(UIColor color) { m_emptyLineStrokeColor = color; }

    bool showValueString() const { return m_showValueString; }
    void setShowValueString(bool shows) { m_showValueString = shows; }
    void setFontColor(UIColor color) { m_fontColor = color; }

    // The filled share of the ring, 0...1 (a value outside 0...maxValue fills nothing or everything).
    double filledFraction() const;

    // "(█████████░) 90%": the ring as a bar with the filled share.
    std::string snapshotText() const override;
    std::optional<UIColor> snapshotTint() const override { return m_progressColor; }
    // The ring of kPictureRows rows (twice as many columns, a cell being about twice as high as wide):
    // the arc's share in full blocks, the rest of the track in light shade, the value in its middle.
    std::vector<std::string> snapshotPicture(size_t lineWidth) const override;

    static constexpr size_t kSnapshotCells = 30;
    static constexpr size_t kPictureRows = 7;

private:
    double m_value { 0 };
    double m_maxValue { 100 };
    double m_progressAngle { 80 };
    double m_progressRotationAngle { 0 };
    CircularProgressRingCap m_progressCapType { CircularProgressRingCap::Round };
    double m_progressLineWidth { 10 };
    UIColor m_progressColor { UIColor::whiteColor() };
    UIColor m_progressStrokeColor { UIColor::whiteColor() };
    double m_emptyLineWidth { 5 };
    UIColor m_emptyLineColor { UIColor::lightGrayColor() };
    UIColor m_emptyLineStrokeColor { UIColor::lightGrayColor() };
    bool m_showValueString { true };
    UIColor m_fontColor { UIColor::blackColor() };
};
