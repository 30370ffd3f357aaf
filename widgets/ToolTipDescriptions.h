#pragma once

// A control's tooltip is what a screen reader reads as its description, and many tooltips say
// the control's state ("FFT off", "Start data logging"). Qt tells a reader nothing when a tooltip
// changes, so a reader that keeps what it has read goes on saying the old text: with this rule
// every change of a tooltip that serves as the description is announced as a description change.
namespace ToolTipDescriptions {

// Installs the rule for the whole application once; later calls do nothing.
void install();

} // namespace ToolTipDescriptions
