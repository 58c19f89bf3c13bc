// What the time-axis slider drives and reads of the chart: the time index
// (a real number whose whole part is the index of a timestamp), playback
// notifications, the timestamp titles and the four jumps. The slider keeps
// a plain pointer to this interface.
#pragma once

#include "NInherits.h"

class NArray;

N_DECLARE_CLASSNAME(MWTimeAxisDrivenDelegate);

class MWTimeAxisDrivenDelegate : public NMixin<MWTimeAxisDrivenDelegate, MWTimeAxisDrivenDelegate_className> {
public:
    // The slider settled on a whole index; `byUser` is true when a drag
    // ended or a button or jump chose it, false when it was set in code.
    virtual void timeAxisDrivenSetIndex(int index, bool byUser) = 0;
    // The slider moved to a fractional index; lastIndex is the time line's last.
    virtual void timeAxisDrivenSetDoubleIndex(double index, int lastIndex) = 0;
    // On the main thread: move the chart's data to the fractional index.
    virtual void timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(double index, int lastIndex) = 0;
    virtual double timeAxisDrivenIndex() = 0;
    // The time index truncated towards zero.
    virtual int timeAxisDrivenStartIndex() = 0;
    virtual void timeAxisDrivenSetStartIndex(int index) = 0;
    // The time index rounded up.
    virtual int timeAxisDrivenEndIndex() = 0;
    virtual void timeAxisDrivenSetEndIndex(int index) = 0;
    // The time index less its truncated value.
    virtual double timeAxisDrivenFraction() = 0;
    // The time index becomes the start index plus the fraction.
    virtual void timeAxisDrivenSetFraction(double fraction) = 0;
    virtual void timeAxisDrivenPlaybackStarted() = 0;
    virtual void timeAxisDrivenPlaybackStopped() = 0;
    // One NString per timestamp, or null without a time axis.
    virtual NSmartPtr<NArray> timeAxisDrivenTimestampTitles() = 0;
    // A jump to the first, last, previous or next tick begins.
    virtual void timeAxisDrivenGoToFirstTick() = 0;
    virtual void timeAxisDrivenGoToLastTick() = 0;
    virtual void timeAxisDrivenGoToPreviousTick() = 0;
    virtual void timeAxisDrivenGoToNextTick() = 0;
};
