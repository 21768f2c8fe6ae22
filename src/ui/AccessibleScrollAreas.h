#pragma once

// Scroll areas answer the accessibility bus with a child list that is checked on every read. A screen
// reader asks for the number of children and then for each child by index in separate requests; a scroll
// bar that hides in between used to make the toolkit read past the end of the list and end the program.
namespace AccessibleScrollAreas {

// Call once after the application object exists, so these interfaces take precedence over the toolkit's.
void install();

} // namespace AccessibleScrollAreas
