#pragma once

// Checkable buttons that are one-of-a-set (auto-exclusive) answer the accessibility bus as radio buttons,
// whatever their kind: the toolkit announces a tool button or push button of that sort as a check box.
// Pressing or toggling one through the bus checks it as a click would. The kind is fixed when the bus first
// asks for the button, which its text may already do: make it checkable and auto-exclusive before that.
namespace AccessibleRadioButtons {

// Call once after the application object exists.
void install();

} // namespace AccessibleRadioButtons
